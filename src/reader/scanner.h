// The line scanner's interface. NextLine runs one of several scan paths that
// differ only in how many bytes their kernel examines at once: a portable
// one, on x86 SSE2 and AVX2 ones and on ARM64 a NEON one, 64 bytes at a
// time. Each path is one table of functions; the fastest the CPU runs is
// chosen once, at the first scan of any reader, and tests can force any.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>

#include "reader_state.h"

namespace lintrow {

enum class ScanPath : std::uint8_t { Best, Scalar, Sse2, Avx2, Neon };

// A scan path: NextLine with its kernel, and the count and index of the
// fields of a line it left in place, each compiled for the same
// instruction set.
struct ScanFunctions {
    ScanPath path;
    std::int32_t (*next_line)(ReaderState& reader);
    std::int32_t (*count_fields)(ReaderState& reader);  // sets FieldCount and returns it
    void (*index_fields)(ReaderState& reader);          // sets FieldStart and FieldCount
};

// Every scan path and its name: the one list that the tests, the fuzzer and
// the benchmark walk (use_scan_path tells which of them this CPU runs).
struct NamedScanPath {
    ScanPath path;
    const char* name;
};
inline constexpr NamedScanPath kScanPaths[] = {
    {ScanPath::Scalar, "scalar"}, {ScanPath::Sse2, "sse2"}, {ScanPath::Avx2, "avx2"}, {ScanPath::Neon, "neon"}};

// The name of a path; "best" for Best.
constexpr const char* scan_path_name(ScanPath path) {
    for (const NamedScanPath& named : kScanPaths) {
        if (named.path == path) return named.name;
    }
    return "best";
}

// The path of a name, Best for "best"; nothing for a name no path has, so
// that a mistyped name is refused rather than run as another path.
inline std::optional<ScanPath> scan_path_named(const char* name) {
    if (std::string_view(name) == "best") return ScanPath::Best;
    for (const NamedScanPath& named : kScanPaths) {
        if (std::string_view(name) == named.name) return named.path;
    }
    return std::nullopt;
}

// The table of a path if this CPU runs it (Best: the fastest it runs), or
// nullptr. Each processor family's selector defines it.
const ScanFunctions* scan_functions_for(ScanPath path);

// The scan functions every reader calls: the library's one global, chosen
// once and then only read. Each starts as a chooser that picks the best
// path's table (the first chooser to finish wins; any other finds its
// choice) and then runs the chosen function; a test may force a path. Each
// function is an atomic of its own, so that a scan makes one load and one
// call, as through a plain pointer, and readers starting their first scans
// on several threads at once agree without a data race.
std::int32_t choose_then_next_line(ReaderState& reader);
std::int32_t choose_then_count_fields(ReaderState& reader);
void choose_then_index_fields(ReaderState& reader);
struct ActiveScan {
    std::atomic<std::int32_t (*)(ReaderState&)> next_line{choose_then_next_line};
    std::atomic<std::int32_t (*)(ReaderState&)> count_fields{choose_then_count_fields};
    std::atomic<void (*)(ReaderState&)> index_fields{choose_then_index_fields};
    std::atomic<const ScanFunctions*> chosen{nullptr};  // the table they came from
};
inline constinit ActiveScan active_scan;

// The table in use, choosing it first if no scan has yet.
const ScanFunctions& chosen_scan_functions();

// One load and one call: the function of the path in use.
inline std::int32_t chosen_next_line(ReaderState& reader) {
    return active_scan.next_line.load(std::memory_order_relaxed)(reader);
}
inline std::int32_t chosen_count_fields(ReaderState& reader) {
    return active_scan.count_fields.load(std::memory_order_relaxed)(reader);
}
inline void chosen_index_fields(ReaderState& reader) { active_scan.index_fields.load(std::memory_order_relaxed)(reader); }

// Forces a path for every reader. Returns false, and changes nothing, when
// the CPU cannot run it.
bool use_scan_path(ScanPath path);

// The path in use (choosing it first if no scan has yet).
inline ScanPath scan_path() { return chosen_scan_functions().path; }

// The current line's field count, counting it first if need be.
inline std::int32_t field_count(ReaderState& reader) {
    if (reader.FieldCount == kFieldsNotCounted) return chosen_count_fields(reader);
    return reader.FieldCount;
}

}  // namespace lintrow
