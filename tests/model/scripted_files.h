// The one in-memory file platform of the tests: files behind handles, with
// reads that can be cut short, made to fail by call number or claim more
// than they were given, and closes that can fail; they may stand for regular
// files or live sources. The fuzzer gives one set to the library (through
// FakePlatform) and an identical one to the reference model.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace lintrow::model {

class ScriptedFiles {
public:
    std::map<std::string, std::string> files;  // path -> content; any other path fails to open
    std::size_t chunk = 0;                     // most bytes one read returns; 0 for no limit
    std::set<int> failing_reads;               // read calls (counted from 1) that fail
    bool live = false;                         // every file is a live source, as a pipe is
    bool claims_more = false;                  // reads report 100 bytes more than they were asked for
    std::int32_t close_result = 0;             // what closing an open handle returns
    bool misuse = false;                       // a closed or unknown handle was used

    std::int32_t open(const char* path);
    std::int32_t read(std::int32_t handle, unsigned char* into, std::int32_t size);
    std::int32_t close(std::int32_t handle);
    int read_calls() const { return read_calls_; }
    int close_calls() const { return close_calls_; }
    // Handles from `first` on, so that two sets of files never share one.
    void number_handles_from(std::int32_t first) { next_handle_ = first; }

private:
    struct OpenFile {
        const std::string* content;  // in `files`, which outlives every handle
        std::size_t offset = 0;
    };
    std::map<std::int32_t, OpenFile> open_;
    std::int32_t next_handle_ = 3;
    int read_calls_ = 0;
    int close_calls_ = 0;
};

}  // namespace lintrow::model
