#include "fake_platform.h"

namespace lintrow::test {
namespace {

model::ScriptedFiles* routed = nullptr;

platform::Handle scripted_open(const char* path, platform::OpenInfo&, platform::SourceKind& kind) {
    kind = routed->live ? platform::SourceKind::Live : platform::SourceKind::RegularFile;
    return routed->open(path);
}
std::int32_t scripted_read(platform::Handle handle, unsigned char* into, std::int32_t size) {
    return routed->read(handle, into, size);
}
std::int32_t scripted_close(platform::Handle handle) { return routed->close(handle); }
constexpr platform::Calls kScriptedCalls = {scripted_open, scripted_read, scripted_close};

ReaderState reader_under_test{};

}  // namespace

FakePlatform::FakePlatform() {
    files.number_handles_from(7);
    routed = &files;
    reader_under_test = ReaderState{};
    platform::active_calls = &kScriptedCalls;
}

FakePlatform::~FakePlatform() {
    platform::active_calls = &platform::kSystemCalls;
    routed = nullptr;
    reader_under_test = ReaderState{};
}

void FakePlatform::route_to(model::ScriptedFiles& other) { routed = &other; }

ReaderState& fake_reader() { return reader_under_test; }

}  // namespace lintrow::test
