/*
 * Connects the tests' in-memory files to a reader. ScriptedOpener::open opens a path in
 * ScriptedFiles and gives the reader a byte source whose read and close go back to those files by
 * handle. FakePlatform zeroes a file-scope reader, points it at its opener, and zeroes it again on
 * destruction.
 */
#include "fake_platform.h"

namespace lintrow::test {
namespace {

int LINTROW_CALL scripted_read(void* context, unsigned char* into, int size) {
    const auto& opened = *static_cast<ScriptedOpener::Opened*>(context);
    return opened.files->read(opened.handle, into, size);
}
int LINTROW_CALL scripted_close(void* context) {
    const auto& opened = *static_cast<ScriptedOpener::Opened*>(context);
    return opened.files->close(opened.handle);
}

ReaderState reader_under_test{};

}  // namespace

ScriptedOpener::ScriptedOpener(model::ScriptedFiles& files) : opener_{open, this}, files_(files) {}

platform::Handle ScriptedOpener::open(void* context, const char* path, platform::OpenInfo& /*info*/,
                                      platform::SourceKind& kind, platform::ByteSource& source) {
    auto& self = *static_cast<ScriptedOpener*>(context);
    const std::int32_t handle = self.files_.open(path);
    // On failure kind and source are left untouched; the reader gets only the failed handle.
    if (handle == platform::kFailed) return handle;
    kind = self.files_.live ? platform::SourceKind::Live : platform::SourceKind::RegularFile;
    // The deque keeps earlier Opened entries at their addresses as new ones are added, so each
    // source's context pointer stays valid while more files are opened.
    source = {scripted_read, scripted_close, &self.opened_.emplace_back(Opened{&self.files_, handle})};
    return handle;
}

FakePlatform::FakePlatform() {
    files.number_handles_from(7);
    reader_under_test = ReaderState{};
    opener_.give_to(reader_under_test);
}

FakePlatform::~FakePlatform() { reader_under_test = ReaderState{}; }

ReaderState& fake_reader() { return reader_under_test; }

}  // namespace lintrow::test
