// The tests' in-memory files (model::ScriptedFiles) as a reader's own way of
// opening paths, and a reader of the tests' own to drive through them.
#pragma once

#include <cstdint>
#include <deque>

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

// Opens paths among one set of files for the readers it is given: each of
// them then reads those files and no others, and no other reader is touched.
class ScriptedOpener {
public:
    explicit ScriptedOpener(model::ScriptedFiles& files);
    ScriptedOpener(const ScriptedOpener&) = delete;
    ScriptedOpener& operator=(const ScriptedOpener&) = delete;
    void give_to(ReaderState& reader) const { reader.Opener = &opener_; }

    // The handle a reader opened, with its files: the context of its source.
    struct Opened {
        model::ScriptedFiles* files;
        std::int32_t handle;
    };

private:
    static platform::Handle open(void* context, const char* path, platform::OpenInfo& info,
                                 platform::SourceKind& kind, platform::ByteSource& source);
    PathOpener opener_;
    model::ScriptedFiles& files_;
    std::deque<Opened> opened_;  // never moves what it holds
};

// fake_reader() in its zero state, opening paths among `files`, handles
// numbered from 7; zero again at the end of the scope.
class FakePlatform {
public:
    FakePlatform();
    ~FakePlatform();
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;

    model::ScriptedFiles files;

private:
    ScriptedOpener opener_{files};
};

}  // namespace lintrow::test
