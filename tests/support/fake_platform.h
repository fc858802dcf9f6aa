// The platform table over the tests' in-memory files (model::ScriptedFiles),
// and a reader of the tests' own to drive through it.
#pragma once

#include "model/scripted_files.h"
#include "platform/platform.h"
#include "reader/reader.h"

namespace lintrow::test {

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

// Puts a table over `files` in place of the system's calls, handles
// numbered from 7, and fake_reader() into its zero state; the system's calls
// come back at the end of the scope. route_to() sends the calls to another
// set of files (the fuzzer's second reader has its own).
class FakePlatform {
public:
    FakePlatform();
    ~FakePlatform();
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;
    void route_to(model::ScriptedFiles& other);

    model::ScriptedFiles files;
};

}  // namespace lintrow::test
