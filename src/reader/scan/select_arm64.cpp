// Picks the scan path on ARM64 CPUs. NEON is part of every ARM64 CPU, so
// the NEON path needs no run-time test.
#include "kernel.h"

namespace lintrow {

const ScanFunctions* scan_functions_for(ScanPath path) {
    switch (path) {
        case ScanPath::Best:
        case ScanPath::Neon: return &kNeonScan;
        case ScanPath::Scalar: return &kScalarScan;
        default: return nullptr;
    }
}

}  // namespace lintrow
