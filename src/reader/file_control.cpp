// Opening, closing and filling the read buffer.
#include <cstring>

#include "reader.h"

namespace lintrow {

namespace {
std::int32_t read_into_buffer(ReaderState& reader) {
    switch (reader.State) {
        case FileState::NeverOpened: return 0;
        case FileState::OpenFailed:
        case FileState::Closed: return platform::kFailed;
        case FileState::Open: break;
    }
    // A file read short before its end is read on: only its end may cut a
    // line short. A live source hands over what has arrived: one read, so
    // that a line already there is never held back waiting for more.
    std::int32_t total = 0;
    while (total < READ_BUFFER_SIZE) {
        const std::int32_t room = READ_BUFFER_SIZE - total;
        const std::int32_t got = reader.Source.read(reader.Source.context, reader.ReadBuffer + total, room);
        if (got < 0) {
            reader.ErrorCode = reader.SourceIsPath ? platform::system_error() : 0;
            return total > 0 ? total : platform::kFailed;  // keep what arrived
        }
        if (got == 0) break;
        total += got < room ? got : room;  // a source that claims more than room is not trusted
        if (reader.Kind == platform::SourceKind::Live) break;
    }
    return total;
}

int LINTROW_CALL read_memory(void* context, unsigned char* into, int size) {
    auto& memory = *static_cast<MemoryCursor*>(context);
    const auto wanted = static_cast<std::uint64_t>(size > 0 ? size : 0);
    const std::uint64_t count = memory.left < wanted ? memory.left : wanted;
    if (count != 0) std::memcpy(into, memory.next, static_cast<std::size_t>(count));
    memory.next += count;
    memory.left -= count;
    return static_cast<int>(count);
}

// The reset every open makes, whatever the source. The current line stays
// until the next scan; one left in the read buffer moves to LineText, so
// that last_scan tells the open apart from a scan that found a line.
void reset(ReaderState& reader, FileState state, platform::SourceKind kind) {
    if (reader.LineInPlace) {
        std::memcpy(reader.LineText, reader.ReadBuffer + reader.LineOffset, static_cast<std::size_t>(reader.LineLength));
        reader.LineText[reader.LineLength] = '\0';
        reader.LineInPlace = false;
    }
    reader.State = state;
    reader.Kind = kind;
    reader.LastScan = ScanOutcome::None;
    reader.BufferPos = 0;
    reader.BufferFill = -1;
    reader.BytesConsumed = 0;
    reader.Delimiter = 0;
}

platform::Handle open_with_system(void* /*context*/, const char* path, platform::OpenInfo& info,
                                  platform::SourceKind& kind, platform::ByteSource& source) {
    return platform::open_file(path, info, kind, source);
}
constexpr PathOpener kSystemOpener = {open_with_system, nullptr};
}  // namespace

std::int32_t fill_read_buffer(ReaderState& reader) {
    const std::int32_t filled = read_into_buffer(reader);
    // A line feed after the valid bytes stops the vector kernels at their
    // end without a count of their own; it is never consumed.
    reader.ReadBuffer[filled > 0 ? filled : 0] = '\n';
    return filled;
}

std::int32_t prepare_file(ReaderState& reader, const char* path) {
    const PathOpener& opener = reader.Opener != nullptr ? *reader.Opener : kSystemOpener;
    platform::SourceKind kind = platform::SourceKind::RegularFile;
    reader.FileHandle = opener.open(opener.context, path != nullptr ? path : "", reader.OpenInfo, kind, reader.Source);
    const bool failed = reader.FileHandle == platform::kFailed;
    reader.ErrorCode = failed ? platform::system_error() : 0;
    reader.SourceIsPath = true;
    reset(reader, failed ? FileState::OpenFailed : FileState::Open, kind);
    return reader.FileHandle;
}

void prepare_memory(ReaderState& reader, const void* data, std::uint64_t size) {
    reader.Memory = {static_cast<const unsigned char*>(data), data != nullptr ? size : 0};
    prepare_source(reader, {read_memory, nullptr, &reader.Memory}, platform::SourceKind::RegularFile);
}

void prepare_source(ReaderState& reader, const platform::ByteSource& source, platform::SourceKind kind) {
    reader.Source = source;
    reader.FileHandle = 0;
    reader.ErrorCode = 0;
    reader.SourceIsPath = false;
    reset(reader, FileState::Open, kind);
}

void set_delim(ReaderState& reader, const char* delimiter) {
    reader.Delimiter = delimiter != nullptr ? static_cast<unsigned char>(delimiter[0]) : 0;
}

std::int32_t close_file(ReaderState& reader) {
    // Handing a closed or never-opened handle value to the system could close
    // a file the host opened since.
    if (reader.State != FileState::Open) return HFILE_ERROR;
    reader.State = FileState::Closed;
    if (reader.Source.close == nullptr) return 0;
    const std::int32_t closed = reader.Source.close(reader.Source.context);
    if (closed != 0 && reader.SourceIsPath) reader.ErrorCode = platform::system_error();
    return closed != 0 ? HFILE_ERROR : 0;
}

}  // namespace lintrow
