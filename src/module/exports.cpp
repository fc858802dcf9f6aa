// The ten exports: the C surface of the module, each a thin shell over the
// reader's operation on the module's one instance. A host of the module
// reads one file at a time, from one thread at a time.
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
