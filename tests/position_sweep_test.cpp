// Every special byte at every offset of a 64-byte block, on every scan path
// this CPU runs, against the reference model. A vector kernel that mishandles
// one lane, or the edge of a block or of a fill, delivers some line wrong;
// each result, Fields(), Pos() and every byte of every copy (the NUL fill
// after an embedded NUL, and guard bytes on both sides) must match, and so
// must a reader object's views, reading the same bytes from memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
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

// A file, and the offsets near which every call is compared (elsewhere only
// the scans, which keeps the sweep fast under emulation).
struct SweepFile {
    std::string name;
    std::string content;
    std::vector<int> marks;
};

// The files tests/support/block_edges.py wrote at build time: each byte
// class at each block offset, in a fill's first and last block and past
// its end, and long lines whose line feed falls at each offset.
std::vector<SweepFile> sweep_files() {
    std::vector<SweepFile> files;
    std::ifstream index(std::string(LINTROW_SWEEP_DIR) + "/index.txt");
    std::string entry;
    while (std::getline(index, entry)) {
        std::istringstream fields(entry);
        std::string file_name, marks;
        SweepFile file;
        std::getline(fields, file_name, '\t');
        std::getline(fields, file.name, '\t');
        std::getline(fields, marks);
        std::ifstream content(std::string(LINTROW_SWEEP_DIR) + "/" + file_name, std::ios::binary);
        file.content.assign(std::istreambuf_iterator<char>(content), std::istreambuf_iterator<char>());
        std::istringstream mark_list(marks);
        for (std::string mark; std::getline(mark_list, mark, ',');) file.marks.push_back(std::stoi(mark));
        files.push_back(std::move(file));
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
        lintrow_open_memory(object_, file.content.data(), file.content.size());
        lintrow_set_delim(object_, ",");
    }
    ~Twin() {
        CloseFile();
        model_.CloseFile();
        lintrow_destroy_reader(object_);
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
            lintrow_next_line(object_);
            if (!same(near ? "GetLine" : "NextLine", library_result, model_result)) return false;
            if (library_result == 0 && Pos() == before) return true;  // the end, on both
            if (!near) continue;
            const std::string views = model::view_difference(object_, model_);
            if (!views.empty()) {
                ADD_FAILURE() << scan_path_name(scan_path()) << ", " << file_.name << ": reader object from memory after Pos() "
                              << model_.Pos() << ": " << views;
                return false;
            }
            for (int index = 0; index <= Fields() + 1; ++index) {
                if (!same("GetField", GetField(index, library_.reset(), int{MAX_LINE_LENGTH}),
                          model_.GetField(index, model_buffer_.reset(), MAX_LINE_LENGTH))) {
                    return false;
                }
            }
            // Cut short, and whole: the whole line's copy shows a missed NUL
            // whatever maxlen this line's scan had.
            for (const int record_maxlen : {maxlen + 3, int{MAX_LINE_LENGTH}}) {
                if (!same("CurrentRecord", CurrentRecord(library_.reset(), record_maxlen),
                          model_.CurrentRecord(model_buffer_.reset(), record_maxlen))) {
                    return false;
                }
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
    LintrowReader* object_ = lintrow_create_reader();
};

TEST(PositionSweep, EverySpecialByteAtEveryBlockOffsetOnEveryScanPath) {
    const std::vector<SweepFile> files = sweep_files();
    ASSERT_EQ(files.size(), 1024u) << "the files block_edges.py writes into " LINTROW_SWEEP_DIR;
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
