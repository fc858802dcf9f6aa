// Differential fuzzer: decodes its input into files, read faults and a
// sequence of calls of all ten functions with arbitrary arguments, runs the
// sequence on the library and on the reference model, and stops at the first
// difference in a result, Fields(), Pos() or any byte of the caller's buffer
// (guard bytes on both sides included), or in a reader object's views of its
// line and fields. The calls go to four readers at once: the module's, one
// of the fuzzer's own, and two reader objects reading the files from memory
// (the scanner with no file system between) or through a callback. Every
// scan path the CPU runs is checked.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <string>
#include <vector>

#include "Lintrow.h"
#include "model/reference_reader.h"
#include "model/twin_check.h"
#include "module/exports.h"
#include "reader/reader.h"
#include "support/api.h"
#include "support/fake_platform.h"

namespace {

using lintrow::test::GuardedBuffer;
using lintrow::model::ReferenceReader;
using lintrow::model::ScriptedFiles;
using lintrow::test::Api;

class Decoder {
public:
    Decoder(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return offset_ >= size_; }
    std::uint8_t byte() { return offset_ < size_ ? data_[offset_++] : 0; }
    std::uint16_t u16() { return static_cast<std::uint16_t>(byte() | byte() << 8); }
    std::string bytes(std::size_t count) {
        std::string out;
        while (count-- > 0 && !empty()) out += static_cast<char>(byte());
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

// Text lines with fields and CR LF endings, cut to `count` bytes.
std::string filler(std::size_t count, std::uint8_t seed) {
    static const std::string kPattern = "12,alpha,3.5,,x\r\nbeta;gamma,\r\n\"q\",7\n";
    std::string out = kPattern.substr(seed % kPattern.size());
    while (out.size() < count) out += kPattern;
    out.resize(count);
    return out;
}

// Three fills and a little more reach every boundary worth reaching; more
// would only slow the fuzzer down.
constexpr std::size_t kMaxFileSize = 3 * READ_BUFFER_SIZE + 4096;

// Most pieces are small, which keeps most runs fast; a piece whose kind has
// the high bit set may be as long as 65535 bytes, to reach fill boundaries.
std::size_t piece_size(std::uint8_t kind, std::uint16_t size) { return (kind & 0x80) != 0 ? size : size % 1024u; }

std::string build_file(Decoder& in) {
    std::string content;
    const int pieces = in.byte() % 8;
    for (int i = 0; i < pieces; ++i) {
        const std::uint8_t kind = in.byte();
        switch (kind % 4) {
            case 0: content += in.bytes(in.byte()); break;
            case 1: {
                const std::size_t count = piece_size(kind, in.u16());
                content.append(count, static_cast<char>(in.byte()));
                break;
            }
            case 2: content += filler(piece_size(kind, in.u16()) + 1, kind); break;
            default: {
                static const char* const kSpecial[] = {"\r\n", "\n", "\r", ",", "\0", "\n\n", "\r\r\n", ";"};
                const char* special = kSpecial[(kind / 4) % 8];
                content += (kind / 4) % 8 == 4 ? std::string(1, '\0') : std::string(special);
            }
        }
    }
    if (content.size() > kMaxFileSize) content.resize(kMaxFileSize);
    return content;
}

const char* pick_path(std::uint8_t choice) {
    static const char* const kPaths[] = {"file0", "file1", "missing", nullptr, "", "file0"};
    return kPaths[choice % 6];
}

const char* pick_text(std::uint8_t choice, const std::string& sample) {
    static const char* const kTexts[] = {",", ";", "", nullptr, "\n", "\r", "#", "12", "beta", "\"q\"", ",;", "alpha,3"};
    if (choice % 16 < 12) return kTexts[choice % 16];
    return sample.c_str();
}

int pick_maxlen(std::uint8_t choice) {
    static const int kMaxlens[] = {INT_MIN, -1, 0, 1, 2, 3, 7, 15, 100, 1023, 1024, 1025, INT_MAX};
    return choice < 13 ? kMaxlens[choice] : choice - 13;
}

int pick_index(std::uint8_t choice) {
    static const int kIndexes[] = {INT_MIN, -1, 0, 1024, 1025, 1026, INT_MAX};
    return choice < 7 ? kIndexes[choice] : choice - 7;
}

char** pick_slot(std::uint8_t choice, GuardedBuffer& buffer, char*& null_pointer) {
    null_pointer = nullptr;
    switch (choice % 8) {
        case 0: return nullptr;
        case 1: return &null_pointer;
        default: return buffer.slot();
    }
}

// The module's ten exports, and the same ten over a reader state of the
// fuzzer's own: two readers of one process.
const Api kModule = lintrow::test::linked_api();
// The second reader: the tests' own, put into its zero state by FakePlatform.
int LINTROW_CALL own_close() { return lintrow::close_file(lintrow::test::fake_reader()); }
int LINTROW_CALL own_record(StringSlot slot, int maxlen) { return lintrow::current_record(lintrow::test::fake_reader(), slot, maxlen); }
int LINTROW_CALL own_fields() { return lintrow::fields(lintrow::test::fake_reader()); }
int LINTROW_CALL own_field(int index, StringSlot slot, int maxlen) {
    return lintrow::get_field(lintrow::test::fake_reader(), index, slot, maxlen);
}
int LINTROW_CALL own_get_line(StringSlot slot, int maxlen) { return lintrow::get_line(lintrow::test::fake_reader(), slot, maxlen); }
int LINTROW_CALL own_next_line() { return lintrow::next_line(lintrow::test::fake_reader()); }
int LINTROW_CALL own_pos() { return lintrow::position(lintrow::test::fake_reader()); }
int LINTROW_CALL own_prepare(const char* path) { return lintrow::prepare_file(lintrow::test::fake_reader(), path); }
void LINTROW_CALL own_delim(const char* delimiter) { lintrow::set_delim(lintrow::test::fake_reader(), delimiter); }
int LINTROW_CALL own_skip(const char* prefix1, const char* prefix2, StringSlot slot, int maxlen) {
    return lintrow::skip_to_line(lintrow::test::fake_reader(), prefix1, prefix2, slot, maxlen);
}
Api own_reader_api() {
    Api api{};
    api.CloseFile = own_close;
    api.CurrentRecord = own_record;
    api.Fields = own_fields;
    api.GetField = own_field;
    api.GetLine = own_get_line;
    api.NextLine = own_next_line;
    api.Pos = own_pos;
    api.PrepareFile = own_prepare;
    api.SetDelim = own_delim;
    api.SkipToLine = own_skip;
    return api;
}
const Api kOwnReader = own_reader_api();

// One reader of the library beside its own model, each with its own copy
// of the files. The reader is one the ten work on, or a reader object
// (`object`) that reads the files' bytes from memory or through a callback
// over the same scripted files, and whose line and fields are also read as
// views and compared with the model's copies.
struct Twin {
    const Api& library;
    ScriptedFiles library_files;
    ScriptedFiles model_files;
    ReferenceReader model{model_files};
    lintrow::test::ScriptedOpener opener{library_files};
    LintrowReader* object = nullptr;
    bool from_memory = false;
    // Each open's context, kept: reopening closes the previous one through its own.
    std::deque<lintrow::test::ScriptedOpener::Opened> opened;
    // `reader` is the state behind `api`: it opens paths among this twin's files.
    Twin(const Api& api, lintrow::ReaderState& reader, const ScriptedFiles& files, std::int32_t first_handle)
        : library(api), library_files(files), model_files(files) {
        library_files.number_handles_from(first_handle);
        model_files.number_handles_from(first_handle);
        opener.give_to(reader);
    }
    // A reader object: from memory when the files have no faults to script.
    Twin(const Api& api, LintrowReader* reader, const ScriptedFiles& files, std::int32_t first_handle)
        : library(api), library_files(files), model_files(files), object(reader) {
        library_files.number_handles_from(first_handle);
        model_files.number_handles_from(first_handle);
        from_memory = files.chunk == 0 && files.failing_reads.empty() && !files.live && !files.claims_more;
    }
};

int LINTROW_CALL read_scripted(void* context, unsigned char* into, int size) {
    const auto& opened = *static_cast<lintrow::test::ScriptedOpener::Opened*>(context);
    return opened.files->read(opened.handle, into, size);
}
int LINTROW_CALL close_scripted(void* context) {
    const auto& opened = *static_cast<lintrow::test::ScriptedOpener::Opened*>(context);
    return opened.files->close(opened.handle);
}

// Opens `path` on a reader object and on its model: 0 and the model's
// handle, or both -1. A path the files lack opens on neither (a memory or
// callback source has no path to miss), so the call is skipped.
bool open_object(Twin& twin, const char* path, long& library_result, long& model_result) {
    if (path == nullptr || twin.library_files.files.count(path) == 0) return false;
    const std::string& content = twin.library_files.files.at(path);
    if (twin.from_memory) {
        library_result = twin.library.lintrow_open_memory(twin.object, content.data(), content.size());
    } else {
        auto& opened = twin.opened.emplace_back(
            lintrow::test::ScriptedOpener::Opened{&twin.library_files, twin.library_files.open(path)});
        library_result = twin.library.lintrow_open_callback(twin.object, read_scripted, close_scripted, &opened,
                                                            twin.library_files.live ? LINTROW_LIVE : LINTROW_REGULAR);
    }
    model_result = twin.model.PrepareFile(path) == -1 ? -1 : 0;
    return true;
}

[[noreturn]] void diverged(int step, const std::string& what) {
    std::fprintf(stderr, "divergence at call %d: %s\n", step, what.c_str());
    std::abort();
}

// The files and read faults at the head of an input, decoded once for all
// scan paths; `calls` is left at the first call.
ScriptedFiles decode_files(Decoder& in) {
    ScriptedFiles files;
    const std::uint8_t reads = in.byte();
    files.chunk = std::size_t{reads % 4 == 0 ? in.u16() % 5000 : 0u};
    // A quarter of the inputs read from live sources, where a short read is
    // only what has arrived so far.
    files.live = (reads & 0xC0) == 0xC0;
    const std::uint16_t failures = in.u16();
    for (int bit = 0; bit < 16; ++bit) {
        if ((failures >> bit & 1) != 0) files.failing_reads.insert(bit + 1);
    }
    files.files["file0"] = build_file(in);
    files.files["file1"] = build_file(in);
    return files;
}

// lintrow_read_lines on a reader object against the model scanning line by
// line under the same rules: the same pieces, each line's LF (none after a
// full piece), the position after each line, and where it stops.
std::string bulk_difference(Twin& twin, int size, int max_lines) {
    std::vector<char> text(static_cast<std::size_t>(size));
    std::vector<long long> ends(static_cast<std::size_t>(max_lines));
    int used = -1;
    const int lines = twin.library.lintrow_read_lines(twin.object, text.data(), size, &used, ends.data(), max_lines);
    char copy[MAX_LINE_LENGTH + 1];
    char* slot = copy;
    int written = 0;
    int expected_lines = 0;
    while (expected_lines < max_lines && size - written >= MAX_LINE_LENGTH + 1) {
        const int before = twin.model.Pos();
        const int length = twin.model.NextLine();
        if (length == 0 && twin.model.Pos() == before) break;
        twin.model.CurrentRecord(&slot, MAX_LINE_LENGTH);
        const std::size_t visible = std::strlen(copy);
        if (written + length > used || std::memcmp(text.data() + written, copy, visible) != 0 ||
            (visible < static_cast<std::size_t>(length) && text[static_cast<std::size_t>(written) + visible] != '\0')) {
            return "read_lines text differs from the model's line " + std::to_string(expected_lines);
        }
        written += length;
        if (length == MAX_LINE_LENGTH) continue;
        if (written >= used || text[static_cast<std::size_t>(written)] != '\n') return "read_lines lacks an LF";
        ++written;
        if (static_cast<std::uint32_t>(ends[static_cast<std::size_t>(expected_lines)]) !=
            static_cast<std::uint32_t>(twin.model.Pos())) {
            return "read_lines end " + std::to_string(expected_lines) + " differs from the model's Pos()";
        }
        ++expected_lines;
    }
    if (lines != expected_lines || used != written) {
        return "read_lines gave " + std::to_string(lines) + " lines in " + std::to_string(used) + " bytes, the model " +
               std::to_string(expected_lines) + " in " + std::to_string(written);
    }
    return {};
}

// Runs the calls on the module's reader, or with `several` on it, on a
// reader state of the fuzzer's own and on two reader objects (one in the
// heap, one in the fuzzer's storage), each call going to the one its first
// byte picks: each must give exactly what the model gives for its calls
// alone.
void run(const ScriptedFiles& files, Decoder in, bool several) {
    lintrow::test::FakePlatform platform;
    // The module's reader opens among this run's files only while it lasts:
    // zero again after it, so that nothing it keeps points into this frame.
    struct ModuleReaderScope {
        ModuleReaderScope() { lintrow::module_reader() = lintrow::ReaderState{}; }
        ~ModuleReaderScope() { lintrow::module_reader() = lintrow::ReaderState{}; }
    } module_reader_scope;
    const Api& objects = kModule;  // the reader objects linked in
    Twin module(kModule, lintrow::module_reader(), files, 3);
    Twin own(kOwnReader, lintrow::test::fake_reader(), files, 1003);
    LintrowReader* const heap_reader = objects.lintrow_create_reader();
    static std::vector<unsigned char> storage(objects.lintrow_reader_size() + 1);
    // Storage one byte off any alignment: the reader must place itself.
    LintrowReader* const stored_reader = objects.lintrow_init_reader(storage.data() + 1, storage.size() - 1);
    if (heap_reader == nullptr || stored_reader == nullptr) diverged(0, "no reader object made");
    Twin heap(kModule, heap_reader, files, 2003);
    Twin stored(kModule, stored_reader, files, 3003);
    Twin* const twins[] = {&module, &own, &heap, &stored};

    GuardedBuffer library_buffer;
    GuardedBuffer model_buffer;
    for (int step = 1; !in.empty(); ++step) {
        const std::uint8_t op = in.byte();
        const std::uint8_t a = in.byte();
        const std::uint8_t b = in.byte();
        const std::uint8_t c = in.byte();
        const std::string sample = in.bytes(in.byte() % 6);
        Twin& twin = several ? *twins[op >> 6] : module;
        const Api& lib = twin.library;
        LintrowReader* const object = twin.object;
        ReferenceReader& model = twin.model;
        library_buffer.reset();
        model_buffer.reset();
        char* library_null = nullptr;
        char* model_null = nullptr;
        char** library_slot = pick_slot(c, library_buffer, library_null);
        char** model_slot = pick_slot(c, model_buffer, model_null);
        long library_result = 0;
        long model_result = 0;
        switch (op % 11) {
            case 0:
                if (object != nullptr) {
                    if (!open_object(twin, pick_path(a), library_result, model_result)) continue;
                    break;
                }
                library_result = lib.PrepareFile(pick_path(a));
                model_result = model.PrepareFile(pick_path(a));
                break;
            case 1:
                if (object != nullptr) lib.lintrow_set_delim(object, pick_text(a, sample));
                else lib.SetDelim(pick_text(a, sample));
                model.SetDelim(pick_text(a, sample));
                break;
            case 2:
                library_result = object != nullptr ? lib.lintrow_close(object) : lib.CloseFile();
                model_result = model.CloseFile();
                break;
            case 3:
                library_result = object != nullptr ? lib.lintrow_next_line(object) : lib.NextLine();
                model_result = model.NextLine();
                break;
            case 4:
                library_result = object != nullptr ? lib.lintrow_get_line(object, library_slot, pick_maxlen(b))
                                                   : lib.GetLine(library_slot, pick_maxlen(b));
                model_result = model.GetLine(model_slot, pick_maxlen(b));
                break;
            case 5:
                library_result = object != nullptr ? lib.lintrow_current_record(object, library_slot, pick_maxlen(b))
                                                   : lib.CurrentRecord(library_slot, pick_maxlen(b));
                model_result = model.CurrentRecord(model_slot, pick_maxlen(b));
                break;
            case 6:
                library_result = object != nullptr
                                     ? lib.lintrow_get_field(object, pick_index(a), library_slot, pick_maxlen(b))
                                     : lib.GetField(pick_index(a), library_slot, pick_maxlen(b));
                model_result = model.GetField(pick_index(a), model_slot, pick_maxlen(b));
                break;
            case 7:
                library_result =
                    object != nullptr
                        ? lib.lintrow_skip_to_line(object, pick_text(a, sample), pick_text(b, sample), library_slot,
                                                   pick_maxlen(c / 8))
                        : lib.SkipToLine(pick_text(a, sample), pick_text(b, sample), library_slot, pick_maxlen(c / 8));
                model_result = model.SkipToLine(pick_text(a, sample), pick_text(b, sample), model_slot, pick_maxlen(c / 8));
                break;
            case 8:
                for (int i = 0; i <= a; ++i) {
                    library_result += object != nullptr ? lib.lintrow_next_line(object) : lib.NextLine();
                    model_result += model.NextLine();
                }
                break;
            case 10:
                if (object != nullptr) {
                    const std::string bulk = bulk_difference(twin, 1025 + 9 * a, 1 + b % 6);
                    if (!bulk.empty()) diverged(step, "reader object: " + bulk);
                    break;
                }
                [[fallthrough]];
            default:
                // Fields and Pos are compared after every call anyway.
                for (int i = 0; i <= a % 4; ++i) {
                    library_result = object != nullptr ? lib.lintrow_get_field(object, b % 12, library_slot, 1024)
                                                       : lib.GetField(b % 12, library_slot, 1024);
                    model_result = model.GetField(b % 12, model_slot, 1024);
                }
                break;
        }
        const lintrow::model::Counters counters =
            object != nullptr ? lintrow::model::Counters{lib.lintrow_fields(object),
                                                         static_cast<int>(lib.lintrow_position(object))}
                              : lintrow::model::Counters{lib.Fields(), lib.Pos()};
        std::string different =
            difference(library_result, counters, model_result, model, library_buffer, model_buffer);
        if (different.empty() && object != nullptr) different = lintrow::model::view_difference(object, model);
        const char* const which = &twin == &module ? "" : &twin == &own ? "own reader: " : "reader object: ";
        if (!different.empty()) diverged(step, which + different);
        if (twin.library_files.misuse) diverged(step, std::string(which) + "closed or unknown handle used");
        // A memory source reads no file: the model's reads have no twin.
        if (!twin.from_memory && twin.library_files.read_calls() != twin.model_files.read_calls()) {
            diverged(step, which + ("read calls: library " + std::to_string(twin.library_files.read_calls()) +
                                    ", model " + std::to_string(twin.model_files.read_calls())));
        }
    }
    objects.lintrow_destroy_reader(heap_reader);
    objects.lintrow_destroy_reader(stored_reader);
}

}  // namespace

// Replaying a corpus, each input runs on one reader on every scan path and
// then on all four readers. Fuzzing (LINTROW_FUZZ_ONE_RUN), each input runs
// once, on all four readers, on the scan path its length picks: four times
// the inputs a second, and every path is still reached across them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Decoder in(data, size);
    const ScriptedFiles files = decode_files(in);
#if defined(LINTROW_FUZZ_ONE_RUN)
    constexpr std::size_t kPaths = std::size(lintrow::kScanPaths);
    for (std::size_t tried = 0; tried < kPaths; ++tried) {
        if (lintrow::use_scan_path(lintrow::kScanPaths[(size + tried) % kPaths].path)) break;
    }
#else
    for (const lintrow::NamedScanPath& named : lintrow::kScanPaths) {
        if (lintrow::use_scan_path(named.path)) run(files, in, false);
    }
    lintrow::use_scan_path(lintrow::ScanPath::Best);
#endif
    run(files, in, true);
    return 0;
}
