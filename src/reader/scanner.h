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

// The path in use: the library's one global, written once by the first
// scan (or by a test forcing a path) and then only read. Atomic, so that
// readers starting their first scans on several threads at once agree.
inline constinit std::atomic<const ScanFunctions*> active_scan_functions{nullptr};

// Chooses the best path unless one is chosen already; returns the one in use.
const ScanFunctions* choose_scan_functions();

inline const ScanFunctions& scan_functions() {
    const ScanFunctions* functions = active_scan_functions.load(std::memory_order_acquire);
    if (functions == nullptr) [[unlikely]] functions = choose_scan_functions();
    return *functions;
}

// Forces a path for every reader. Returns false, and changes nothing, when
// the CPU cannot run it.
bool use_scan_path(ScanPath path);

// The path in use (choosing it first if no scan has yet).
inline ScanPath scan_path() { return scan_functions().path; }

// The current line's field count, counting it first if need be.
inline std::int32_t field_count(ReaderState& reader) {
    if (reader.FieldCount == kFieldsNotCounted) return scan_functions().count_fields(reader);
    return reader.FieldCount;
}

}  // namespace lintrow
