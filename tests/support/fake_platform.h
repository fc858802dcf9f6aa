// A platform table over an in-memory file whose calls can be made to fail,
// to return short, and are counted.
#pragma once

#include <set>
#include <string>

#include "platform/platform.h"
#include "reader/reader.h"

namespace lintrow::test {

struct FakeFile {
    std::string content;
    std::size_t offset = 0;
    bool open_fails = false;
    platform::Handle handle = 7;
    std::set<int> failing_reads;  // read calls (counted from 1) that fail
    std::size_t chunk = 0;        // most bytes one read returns; 0 for no limit
    int close_result = 0;
    bool claims_more = false;     // reads report more bytes than were asked for
    platform::SourceKind kind = platform::SourceKind::RegularFile;

    int open_calls = 0;
    int read_calls = 0;
    int close_calls = 0;
    platform::Handle last_read_handle = 0;
};

// Puts the fake in place of the system's calls and the reader back into its
// zero state; both are undone at the end of the scope.
// The reader these tests drive: an instance of their own, not the module's,
// put back into its zero state by FakePlatform, with the ten operations on
// it under the exports' names, so that a test reads as a host's code.
ReaderState& fake_reader();
inline int PrepareFile(const char* path) { return prepare_file(fake_reader(), path); }
inline void SetDelim(const char* delimiter) { set_delim(fake_reader(), delimiter); }
inline int CloseFile() { return close_file(fake_reader()); }
inline int Fields() { return fields(fake_reader()); }
inline int Pos() { return position(fake_reader()); }
inline int NextLine() { return next_line(fake_reader()); }
inline int GetLine(StringSlot slot, int maxlen) { return get_line(fake_reader(), slot, maxlen); }
inline int CurrentRecord(StringSlot slot, int maxlen) { return current_record(fake_reader(), slot, maxlen); }
inline int GetField(int index, StringSlot slot, int maxlen) { return get_field(fake_reader(), index, slot, maxlen); }
inline int SkipToLine(const char* prefix1, const char* prefix2, StringSlot slot, int maxlen) {
    return skip_to_line(fake_reader(), prefix1, prefix2, slot, maxlen);
}

class FakePlatform {
public:
    FakePlatform();
    ~FakePlatform();
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;
    FakeFile& file();
};

}  // namespace lintrow::test
