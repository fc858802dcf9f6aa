// What the kernels share: the line being built, a kernel's result, the
// portable kernel that the vector ones finish a nearly full line with, and
// each path's table of functions.
#pragma once

#include <cstdint>

#include "../scanner.h"

namespace lintrow {

// The line being built: characters stored so far and the field being built.
struct LineCursor {
    std::int32_t length;
    std::int32_t field;
};

struct KernelResult {
    std::int32_t next;  // index in ReadBuffer after the last byte consumed
    bool line_ended;    // a line feed was consumed or the line is full
};

// A kernel takes bytes from ReadBuffer[pos, limit) into the line until a line
// feed, a full line or limit, and records where each field starts. The
// portable kernel is always built.
KernelResult scan_scalar(ReaderState& reader, std::int32_t pos, std::int32_t limit, LineCursor& line);

// Each path's table; only those of the processor family are built. The
// AVX2 path's field count and index are compiled for the POPCNT and BMI1
// that every AVX2 CPU brings; the others' are baseline code.
extern const ScanFunctions kScalarScan;
extern const ScanFunctions kSse2Scan;
extern const ScanFunctions kAvx2Scan;
extern const ScanFunctions kNeonScan;

}  // namespace lintrow
