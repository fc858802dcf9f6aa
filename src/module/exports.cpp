// The ten exports: a thin shell over the reader's operations on the
// module's one reader, which lives in static storage, so the ten allocate
// nothing. A host of the ten reads one file at a time, from one thread at a
// time; the reader objects (reader_objects.cpp) give it more.
#include "export_list.h"
#include "exports.h"
#include "reader/reader.h"

namespace {
constinit lintrow::ReaderState Reader{};
}  // namespace

lintrow::ReaderState& lintrow::module_reader() { return Reader; }

extern "C" {

LINTROW_API int LINTROW_CALL PrepareFile(const char* path) { return lintrow::prepare_file(Reader, path); }
LINTROW_API void LINTROW_CALL SetDelim(const char* delimiter) { lintrow::set_delim(Reader, delimiter); }
LINTROW_API int LINTROW_CALL CloseFile(void) { return lintrow::close_file(Reader); }
LINTROW_API int LINTROW_CALL Fields(void) { return lintrow::fields(Reader); }
LINTROW_API int LINTROW_CALL Pos(void) { return lintrow::position(Reader); }
LINTROW_API int LINTROW_CALL NextLine(void) { return lintrow::next_line(Reader); }
LINTROW_API int LINTROW_CALL GetLine(StringSlot slot, int maxlen) { return lintrow::get_line(Reader, slot, maxlen); }
LINTROW_API int LINTROW_CALL CurrentRecord(StringSlot slot, int maxlen) {
    return lintrow::current_record(Reader, slot, maxlen);
}
LINTROW_API int LINTROW_CALL GetField(int index, StringSlot slot, int maxlen) {
    return lintrow::get_field(Reader, index, slot, maxlen);
}
LINTROW_API int LINTROW_CALL SkipToLine(const char* prefix1, const char* prefix2, StringSlot slot, int maxlen) {
    return lintrow::skip_to_line(Reader, prefix1, prefix2, slot, maxlen);
}

}  // extern "C"

// Every name of the list is defined above or in reader_objects.cpp: a name
// listed but not defined fails to compile here rather than to link later.
#define LINTROW_DECLARED(name, bytes) static_cast<void>(&::name);
[[maybe_unused]] static void every_listed_export_is_declared() { LINTROW_EXPORTS(LINTROW_DECLARED) }
#undef LINTROW_DECLARED
