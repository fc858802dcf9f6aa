// The only door from the reader to the operating system: open a file for
// reading, read from it, close it, and the system's code for the last
// failure. Each operating system supplies these once; a reader keeps the
// read and close of what it opened (with their context) as its own source,
// so nothing here is ever swapped and readers share nothing.
#pragma once

#include <cstdint>

#include "Lintrow.h"

namespace lintrow::platform {

// A file handle as the host sees it: a signed 32-bit value, -1 for failure.
using Handle = std::int32_t;
inline constexpr Handle kFailed = -1;

// Storage of each reader that the system's open call may use: on Windows an
// OFSTRUCT (136 bytes) and the wide-character buffers in which a long path
// is made absolute (2 x 4,100 characters), so that readers opening files at
// once share nothing and the library allocates nothing. Nothing else reads it.
#if defined(_WIN32)
inline constexpr int kOpenInfoSize = 136 + 2 * 2 * 4104;
#else
inline constexpr int kOpenInfoSize = 8;
#endif
struct alignas(8) OpenInfo {
    unsigned char bytes[kOpenInfoSize];
};

// What a source reads from. A regular file hands each read all it asks for
// until the end; a live source (pipe, FIFO, character device, socket) hands
// over what has arrived, so only a read of 0 bytes says it has ended.
enum class SourceKind : std::uint8_t { RegularFile, Live };

// Where a reader's bytes come from: a read that returns the count read (0
// at the end, -1 on failure; fewer than asked before the end is allowed, as
// from a pipe), an optional close (0 or -1), and the context both are given.
// The types are those of the public callback source, so a host's callback
// is kept as it is.
struct ByteSource {
    LintrowReadFunction read;
    LintrowCloseFunction close;
    void* context;
};

// Opens an existing file (never a directory) for reading: its handle, the
// kind of source, and the source that reads it; kFailed if it cannot be
// opened (system_error() then tells why). A call interrupted by a signal is
// retried, unless `interruptible`: then it fails and interrupted() is true,
// so that a host can look at its signals first (Ctrl-C in Python).
Handle open_file(const char* path, OpenInfo& info, SourceKind& kind, ByteSource& source, bool interruptible = false);

// The read and close of a source open_file made (its context is the file).
// read_file retries an interrupted read; read_file_once fails instead, with
// interrupted() true.
int LINTROW_CALL read_file(void* context, unsigned char* into, int size);
int LINTROW_CALL read_file_once(void* context, unsigned char* into, int size);
int LINTROW_CALL close_file(void* context);

// The failure just reported was an interruption by a signal (EINTR).
bool interrupted();

// The system's code for the failure just reported by open_file or by a read
// or close of its source: errno, or GetLastError() on Windows.
std::int32_t system_error();

}  // namespace lintrow::platform
