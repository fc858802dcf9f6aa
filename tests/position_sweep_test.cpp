// Every special byte at every offset of a 64-byte block, on every scan path
// this CPU runs, against the reference model. A vector kernel that mishandles
// one lane, or the edge of a block or of a fill, delivers some line wrong;
// each result, Fields(), Pos() and every byte of every copy (the NUL fill
// after an embedded NUL, and guard bytes on both sides) must match.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Lintrow.h"
#include "model/reference_reader.h"
#include "model/twin_check.h"
#include "reader/scanner.h"
#include "support/fake_platform.h"

namespace lintrow::test {
namespace {

constexpr int kBlock = 64;
constexpr int kFill = READ_BUFFER_SIZE;

// A file, and the offsets near which every call is compared (elsewhere only
// the scans, which keeps the sweep fast under emulation).
struct SweepFile {
    std::string name;
    std::string content;
    std::vector<int> marks;
};

// Short lines with fields, left in place by the scanner: the background into
// which the special bytes go. Line lengths vary so that line ends fall at
// every offset of a block.
std::string background(int size) {
    std::string text;
    for (int line = 0; static_cast<int>(text.size()) < size; ++line) {
        for (int field = 0; field <= line % 5; ++field) text += std::string(1 + (line + field) % 7, 'a' + field) + ',';
        text += "z\n";
    }
    text.resize(static_cast<std::size_t>(size));
    return text;
}

// The offsets at which each byte class goes: offset `offset` of the first
// block of a fill, of its last block, and of the first block of the next
// fill (so that the line around it straddles the fill boundary).
std::vector<int> block_positions(int offset) { return {offset, kFill - kBlock + offset, kFill + offset}; }

std::vector<SweepFile> sweep_files() {
    struct ByteClass {
        const char* name;
        std::string bytes;
    };
    // CR LF at offset 63 splits across two blocks; 0x80 and above must be
    // ordinary beside the rest.
    const ByteClass classes[] = {{"LF", "\n"},   {"CR", "\r"},     {"CR LF", "\r\n"},     {"NUL", std::string(1, '\0')},
                                 {"delimiter", ","}, {"high byte", "\x80"}, {"high bytes", "\xff\xa5"}};
    std::vector<SweepFile> files;
    for (const ByteClass& byte_class : classes) {
        for (int offset = 0; offset < kBlock; ++offset) {
            SweepFile file{std::string(byte_class.name) + " at offset " + std::to_string(offset), background(kFill + 2 * kBlock), {}};
            for (const int at : block_positions(offset)) {
                file.content.replace(static_cast<std::size_t>(at), byte_class.bytes.size(), byte_class.bytes);
                file.marks.push_back(at);
            }
            files.push_back(file);
        }
    }
    // Lines of 1,023, 1,024 and 1,025 characters whose line feed falls at
    // each offset, in the first fill, in its last block and just past it:
    // left in place, ended by CR LF, or holding a NUL.
    const char* const endings[] = {"LF", "CR LF", "NUL inside"};
    for (const int length : {1023, 1024, 1025}) {
        for (const char* ending : endings) {
            for (int offset = 0; offset < kBlock; ++offset) {
                SweepFile file{std::to_string(length) + " characters, " + ending + ", LF at offset " + std::to_string(offset),
                               background(kFill + 2 * kBlock), {}};
                for (const int line_feed : {20 * kBlock + offset, kFill - kBlock + offset, kFill + offset}) {
                    std::string line = background(length);
                    for (char& c : line) c = c == '\n' ? ';' : c;
                    if (std::strcmp(ending, "CR LF") == 0) line += '\r';
                    if (std::strcmp(ending, "NUL inside") == 0) line[static_cast<std::size_t>(length) / 2] = '\0';
                    const int start = line_feed - static_cast<int>(line.size());
                    file.content.replace(static_cast<std::size_t>(start - 1), 1, "\n");
                    file.content.replace(static_cast<std::size_t>(start), line.size(), line);
                    file.content[static_cast<std::size_t>(line_feed)] = '\n';
                    file.marks.push_back(start);
                    file.marks.push_back(line_feed);
                }
                files.push_back(file);
            }
        }
    }
    return files;
}

// Runs the same calls on the library and the model over one file and
// reports the first difference.
class Twin {
public:
    explicit Twin(const SweepFile& file) : file_(file), model_(files_) {
        fake_.files.files["f"] = file.content;
        files_.files["f"] = file.content;
        const bool library_opened = PrepareFile("f") != HFILE_ERROR;
        const bool model_opened = model_.PrepareFile("f") != HFILE_ERROR;
        EXPECT_TRUE(library_opened && model_opened);
        SetDelim(",");
        model_.SetDelim(",");
    }
    ~Twin() {
        CloseFile();
        model_.CloseFile();
    }

    // Reads to the end; false at the first difference.
    bool agree() {
        static const int kMaxlens[] = {MAX_LINE_LENGTH, 100, 1, 0};
        for (int line = 0;; ++line) {
            const int before = Pos();
            const bool near = is_near(before);
            const int maxlen = kMaxlens[line % 4];
            int library_result = 0;
            int model_result = 0;
            char** library_slot = library_.reset();
            char** model_slot = model_buffer_.reset();
            if (near) {
                library_result = GetLine(library_slot, maxlen);
                model_result = model_.GetLine(model_slot, maxlen);
            } else {
                library_result = NextLine();
                model_result = model_.NextLine();
            }
            if (!same(near ? "GetLine" : "NextLine", library_result, model_result)) return false;
            if (library_result == 0 && Pos() == before) return true;  // the end, on both
            if (!near) continue;
            for (int index = 0; index <= Fields() + 1; ++index) {
                if (!same("GetField", GetField(index, library_.reset(), int{MAX_LINE_LENGTH}),
                          model_.GetField(index, model_buffer_.reset(), MAX_LINE_LENGTH))) {
                    return false;
                }
            }
            if (!same("CurrentRecord", CurrentRecord(library_.reset(), maxlen + 3),
                      model_.CurrentRecord(model_buffer_.reset(), maxlen + 3))) {
                return false;
            }
        }
    }

private:
    // A line, or a piece of one, that holds a mark starts at most a piece
    // (and a few CRs) before it.
    bool is_near(int position) const {
        for (const int mark : file_.marks) {
            if (position >= mark - MAX_LINE_LENGTH - kBlock && position <= mark + kBlock) return true;
        }
        return false;
    }

    // Compares a call's result, then Fields(), Pos() and the whole buffer.
    bool same(const char* call, int library_result, int model_result) {
        const std::string different = model::difference(library_result, {Fields(), Pos()}, model_result, model_, library_, model_buffer_);
        if (different.empty()) return true;
        ADD_FAILURE() << scan_path_name(scan_path()) << ", " << file_.name << ": " << call << " after Pos() "
                      << model_.Pos() << ": " << different;
        return false;
    }

    const SweepFile& file_;
    FakePlatform fake_;
    model::ScriptedFiles files_;
    model::ReferenceReader model_;
    GuardedBuffer library_{};
    GuardedBuffer model_buffer_{};
};

TEST(PositionSweep, EverySpecialByteAtEveryBlockOffsetOnEveryScanPath) {
    const std::vector<SweepFile> files = sweep_files();
    int paths = 0;
    for (const NamedScanPath& named : kScanPaths) {
        if (!use_scan_path(named.path)) continue;
        ++paths;
        int failures = 0;
        for (const SweepFile& file : files) {
            Twin twin(file);
            if (!twin.agree() && ++failures == 5) break;  // enough to see the pattern
        }
    }
    use_scan_path(ScanPath::Best);
    EXPECT_GE(paths, 1);
}

}  // namespace
}  // namespace lintrow::test
