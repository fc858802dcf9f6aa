// Opening, closing and filling the read buffer.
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
        const std::int32_t got =
            platform::active_calls->read(reader.FileHandle, reader.ReadBuffer + total, room);
        if (got < 0) return total > 0 ? total : platform::kFailed;  // keep what arrived
        if (got == 0) break;
        total += got < room ? got : room;
        if (reader.Source == platform::SourceKind::Live) break;
    }
    return total;
}
}  // namespace

std::int32_t fill_read_buffer(ReaderState& reader) {
    const std::int32_t filled = read_into_buffer(reader);
    // A line feed after the valid bytes stops the vector kernels at their
    // end without a count of their own; it is never consumed.
    reader.ReadBuffer[filled > 0 ? filled : 0] = '\n';
    return filled;
}

std::int32_t prepare_file(ReaderState& reader, const char* path) {
    reader.Source = platform::SourceKind::RegularFile;
    reader.FileHandle =
        platform::active_calls->open_for_reading(path != nullptr ? path : "", reader.OpenInfo, reader.Source);
    reader.State = reader.FileHandle == platform::kFailed ? FileState::OpenFailed : FileState::Open;
    reader.BufferPos = 0;
    reader.BufferFill = -1;
    reader.BytesConsumed = 0;
    reader.Delimiter = 0;
    return reader.FileHandle;
}

void set_delim(ReaderState& reader, const char* delimiter) {
    reader.Delimiter = delimiter != nullptr ? static_cast<unsigned char>(delimiter[0]) : 0;
}

std::int32_t close_file(ReaderState& reader) {
    // Handing a closed or never-opened handle value to the system could close
    // a file the host opened since.
    if (reader.State != FileState::Open) return HFILE_ERROR;
    reader.State = FileState::Closed;
    return platform::active_calls->close(reader.FileHandle);
}

}  // namespace lintrow
