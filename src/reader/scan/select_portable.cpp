// CPUs without a vector scanner scan with the portable one.
#include "kernel.h"

namespace lintrow {

const ScanFunctions* scan_functions_for(ScanPath path) {
    return path == ScanPath::Best || path == ScanPath::Scalar ? &kScalarScan : nullptr;
}

}  // namespace lintrow
