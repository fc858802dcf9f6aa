// Picks the scan path on x86 CPUs from what the CPU runs.
#include "kernel.h"

namespace lintrow {
namespace {
// The AVX2 path is also compiled for the POPCNT and BMI1 instructions that
// every AVX2 CPU has; they are checked all the same.
bool runs_avx2() {
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi");
}
}  // namespace

const ScanFunctions* scan_functions_for(ScanPath path) {
    // No C runtime start-up code may have run it. It writes the same values
    // however often it runs, so a second thread running it at once is harmless.
    __builtin_cpu_init();
    switch (path) {
        case ScanPath::Best:
            return runs_avx2() ? &kAvx2Scan : __builtin_cpu_supports("sse2") ? &kSse2Scan : &kScalarScan;
        case ScanPath::Avx2: return runs_avx2() ? &kAvx2Scan : nullptr;
        case ScanPath::Sse2: return __builtin_cpu_supports("sse2") ? &kSse2Scan : nullptr;
        case ScanPath::Scalar: return &kScalarScan;
        case ScanPath::Neon: return nullptr;
    }
    return nullptr;
}

}  // namespace lintrow
