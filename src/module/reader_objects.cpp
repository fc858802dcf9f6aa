// The reader objects: each LintrowReader is a reader state of its own, in
// one block the library allocates or in storage the host gives it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "reader/reader.h"

namespace {

using lintrow::ReaderState;

// A reader's state must start on a 64-byte boundary (its buffers are
// aligned for the vector kernels), so a block has room to move it up.
constexpr std::size_t kReaderSize = sizeof(ReaderState) + alignof(ReaderState) - 1;

ReaderState* state_of(LintrowReader* reader) { return reinterpret_cast<ReaderState*>(reader); }

ReaderState* construct_in(void* memory, std::size_t size) {
    if (memory == nullptr || size < kReaderSize) return nullptr;
    const auto address = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t aligned = (address + alignof(ReaderState) - 1) & ~std::uintptr_t{alignof(ReaderState) - 1};
    return new (reinterpret_cast<void*>(aligned)) ReaderState{};
}

// Opening a reader again first closes what it had open, so that a source
// (a host's close callback, a file handle) is never lost.
ReaderState* closed_for_open(LintrowReader* reader) {
    ReaderState* const state = state_of(reader);
    if (state != nullptr && lintrow::source_open(*state)) lintrow::close_file(*state);
    return state;
}

// No field: NULL and a length of 0.
const char* no_field(int* length) {
    if (length != nullptr) *length = 0;
    return nullptr;
}

// Field `index` (1-based) of a line whose fields are indexed.
[[gnu::always_inline]] inline const char* indexed_field_view(const ReaderState& state, int index, int* length) {
    // One unsigned test for index < 1 and index > the field count.
    const auto field = static_cast<std::uint32_t>(index) - 1;
    if (field >= static_cast<std::uint32_t>(state.FieldCount)) return no_field(length);
    const std::int32_t start = state.FieldStart[field];
    if (length != nullptr) *length = state.FieldStart[field + 1] - 1 - start;
    return lintrow::line_text(state) + start;
}

// The first view of a line's fields indexes them, out of line, so that
// every other view saves no registers for the call.
[[gnu::noinline]] const char* index_then_field_view(ReaderState& state, int index, int* length) {
    lintrow::chosen_index_fields(state);
    return indexed_field_view(state, index, length);
}

}  // namespace

extern "C" {

LINTROW_API int LINTROW_CALL lintrow_version_number(void) { return LINTROW_VERSION_NUMBER; }

LINTROW_API size_t LINTROW_CALL lintrow_reader_size(void) { return kReaderSize; }

LINTROW_API LintrowReader* LINTROW_CALL lintrow_init_reader(void* memory, size_t size) {
    return reinterpret_cast<LintrowReader*>(construct_in(memory, size));
}

LINTROW_API LintrowReader* LINTROW_CALL lintrow_create_reader(void) {
    void* const block = std::malloc(kReaderSize);
    ReaderState* const state = construct_in(block, kReaderSize);
    if (state == nullptr) return nullptr;
    state->HeapBlock = block;
    return reinterpret_cast<LintrowReader*>(state);
}

LINTROW_API void LINTROW_CALL lintrow_destroy_reader(LintrowReader* reader) {
    ReaderState* const state = closed_for_open(reader);
    if (state == nullptr) return;
    void* const block = state->HeapBlock;
    state->~ReaderState();
    std::free(block);  // nullptr for a reader in the host's storage
}

LINTROW_API int LINTROW_CALL lintrow_open_path(LintrowReader* reader, const char* path) {
    ReaderState* const state = closed_for_open(reader);
    return state != nullptr ? lintrow::prepare_file(*state, path) : HFILE_ERROR;
}

LINTROW_API int LINTROW_CALL lintrow_open_memory(LintrowReader* reader, const void* data, size_t size) {
    if (data == nullptr && size != 0) return HFILE_ERROR;
    ReaderState* const state = closed_for_open(reader);
    if (state == nullptr) return HFILE_ERROR;
    lintrow::prepare_memory(*state, data, size);
    return 0;
}

LINTROW_API int LINTROW_CALL lintrow_open_callback(LintrowReader* reader, LintrowReadFunction read,
                                                    LintrowCloseFunction close, void* context, int kind) {
    if (read == nullptr || (kind != LINTROW_REGULAR && kind != LINTROW_LIVE)) return HFILE_ERROR;
    ReaderState* const state = closed_for_open(reader);
    if (state == nullptr) return HFILE_ERROR;
    lintrow::prepare_source(*state, {read, close, context},
                            kind == LINTROW_LIVE ? lintrow::platform::SourceKind::Live
                                                 : lintrow::platform::SourceKind::RegularFile);
    return 0;
}

LINTROW_API int LINTROW_CALL lintrow_close(LintrowReader* reader) {
    return reader != nullptr ? lintrow::close_file(*state_of(reader)) : HFILE_ERROR;
}

LINTROW_API void LINTROW_CALL lintrow_set_delim(LintrowReader* reader, const char* delimiter) {
    if (reader != nullptr) lintrow::set_delim(*state_of(reader), delimiter);
}

LINTROW_API int LINTROW_CALL lintrow_next_line(LintrowReader* reader) {
    return reader != nullptr ? lintrow::next_line(*state_of(reader)) : 0;
}

LINTROW_API int LINTROW_CALL lintrow_get_line(LintrowReader* reader, StringSlot slot, int maxlen) {
    return reader != nullptr ? lintrow::get_line(*state_of(reader), slot, maxlen) : 0;
}

LINTROW_API int LINTROW_CALL lintrow_current_record(LintrowReader* reader, StringSlot slot, int maxlen) {
    return reader != nullptr ? lintrow::current_record(*state_of(reader), slot, maxlen) : 0;
}

LINTROW_API int LINTROW_CALL lintrow_fields(LintrowReader* reader) {
    return reader != nullptr ? lintrow::fields(*state_of(reader)) : 0;
}

LINTROW_API int LINTROW_CALL lintrow_get_field(LintrowReader* reader, int index, StringSlot slot, int maxlen) {
    return reader != nullptr ? lintrow::get_field(*state_of(reader), index, slot, maxlen) : 0;
}

LINTROW_API int LINTROW_CALL lintrow_skip_to_line(LintrowReader* reader, const char* prefix1, const char* prefix2,
                                                   StringSlot slot, int maxlen) {
    return reader != nullptr ? lintrow::skip_to_line(*state_of(reader), prefix1, prefix2, slot, maxlen) : 0;
}

LINTROW_API long long LINTROW_CALL lintrow_position(LintrowReader* reader) {
    return reader != nullptr ? static_cast<long long>(lintrow::bytes_consumed(*state_of(reader))) : -1;
}

LINTROW_API const char* LINTROW_CALL lintrow_line_view(LintrowReader* reader, int* length) {
    if (reader == nullptr) {
        if (length != nullptr) *length = 0;
        return nullptr;
    }
    const ReaderState& state = *state_of(reader);
    if (length != nullptr) *length = state.LineLength;
    return lintrow::line_text(state);
}

LINTROW_API const char* LINTROW_CALL lintrow_field_view(LintrowReader* reader, int index, int* length) {
    if (reader == nullptr) [[unlikely]] return no_field(length);
    ReaderState& state = *state_of(reader);
    if (state.FieldsPending) [[unlikely]] return index_then_field_view(state, index, length);
    return indexed_field_view(state, index, length);
}

LINTROW_API int LINTROW_CALL lintrow_status(LintrowReader* reader) {
    return reader != nullptr ? static_cast<int>(lintrow::last_scan(*state_of(reader))) : LINTROW_STATUS_NONE;
}

LINTROW_API int LINTROW_CALL lintrow_read_lines(LintrowReader* reader, char* text, int size, int* used,
                                                 long long* ends, int max_lines) {
    if (reader == nullptr || text == nullptr || used == nullptr || size < MAX_LINE_LENGTH + 1 || max_lines < 1) {
        return -1;
    }
    ReaderState& state = *state_of(reader);
    int written = 0;
    int lines = 0;
    // Room for one more scan: a piece and its LF.
    while (lines < max_lines && size - written >= MAX_LINE_LENGTH + 1) {
        const std::int32_t length = lintrow::next_line(state);
        if (length == 0 && lintrow::last_scan(state) != lintrow::ScanOutcome::Line) break;
        std::memcpy(text + written, lintrow::line_text(state), static_cast<std::size_t>(length));
        written += length;
        // A full piece goes on in the next scan: no LF between them.
        if (length == MAX_LINE_LENGTH) continue;
        text[written++] = '\n';
        if (ends != nullptr) ends[lines] = static_cast<long long>(lintrow::bytes_consumed(state));
        ++lines;
    }
    *used = written;
    return lines;
}

LINTROW_API int LINTROW_CALL lintrow_error(LintrowReader* reader) {
    return reader != nullptr ? state_of(reader)->ErrorCode : 0;
}

}  // extern "C"
