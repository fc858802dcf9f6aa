// The reader's operations, each on the state it is given: any number of
// readers may be in use at once, each by one thread at a time. The module's
// ten exports run them on its one instance, its reader objects on each
// object's own, the Python binding on each Reader's own.
#pragma once

#include "reader_state.h"
#include "scanner.h"

namespace lintrow {

// Opens `path` through the reader's opener (the system's unless it has its
// own) and resets the counters and the delimiter (to NUL); the current line
// stays until the next scan. Does not close a source opened earlier. The
// handle, or -1.
std::int32_t prepare_file(ReaderState& reader, const char* path);
// The same reset over a source the caller has: a block of memory (not
// copied), or a read and close with their context.
void prepare_memory(ReaderState& reader, const void* data, std::uint64_t size);
void prepare_source(ReaderState& reader, const platform::ByteSource& source, platform::SourceKind kind);
// The first byte of `delimiter` (NUL for an empty or null string).
void set_delim(ReaderState& reader, const char* delimiter);
// 0, or -1 when the source is not open (or its close fails).
std::int32_t close_file(ReaderState& reader);
// Whether close_file would close something.
inline bool source_open(const ReaderState& reader) { return reader.State == FileState::Open; }
// The bytes consumed since the source was prepared; position() is the
// 32-bit count of the exports, modulo 2^32.
inline std::uint64_t bytes_consumed(const ReaderState& reader) { return reader.BytesConsumed; }
inline std::int32_t position(const ReaderState& reader) { return static_cast<std::int32_t>(reader.BytesConsumed); }

// Scans the next line (a piece of 1,024 characters of a longer one); its
// length, 0 for an empty line, the end of the file or a failed read
// (last_scan tells which).
inline std::int32_t next_line(ReaderState& reader) { return chosen_next_line(reader); }

// What the last scan found. A scan that leaves its line in place stores
// nothing for it (the common line pays for no store): such a line is a line.
inline ScanOutcome last_scan(const ReaderState& reader) {
    return reader.LineInPlace ? ScanOutcome::Line : reader.LastScan;
}

// Copies into the host's buffer: exactly n + 1 bytes, n = min(length,
// maxlen), the last a NUL; the result is n.
std::int32_t get_line(ReaderState& reader, StringSlot slot, std::int32_t maxlen);
std::int32_t current_record(ReaderState& reader, StringSlot slot, std::int32_t maxlen);
std::int32_t get_field(ReaderState& reader, std::int32_t index, StringSlot slot, std::int32_t maxlen);
std::int32_t skip_to_line(ReaderState& reader, const char* prefix1, const char* prefix2, StringSlot slot,
                          std::int32_t maxlen);

// The current line's field count, counting it first if need be.
inline std::int32_t fields(ReaderState& reader) { return field_count(reader); }

// Where the current line's field `index` (0-based, below fields()) lies in
// line_text(): its first character and its length. For hosts that read
// fields in place instead of copying them; valid until the next scan.
struct FieldSpan {
    std::int32_t start;
    std::int32_t length;
};
inline FieldSpan field_span(ReaderState& reader, std::int32_t index) {
    if (reader.FieldsPending) chosen_index_fields(reader);
    const std::int32_t start = reader.FieldStart[index];
    return {start, reader.FieldStart[index + 1] - 1 - start};
}

}  // namespace lintrow
