// The choice of the scan path, once for the process.
#include "scanner.h"

namespace lintrow {

const ScanFunctions* choose_scan_functions() {
    const ScanFunctions* const best = scan_functions_for(ScanPath::Best);
    // The first to choose wins; any later chooser finds the same table.
    const ScanFunctions* expected = nullptr;
    if (active_scan_functions.compare_exchange_strong(expected, best, std::memory_order_acq_rel)) return best;
    return expected;
}

bool use_scan_path(ScanPath path) {
    const ScanFunctions* const functions = scan_functions_for(path);
    if (functions == nullptr) return false;
    active_scan_functions.store(functions, std::memory_order_release);
    return true;
}

}  // namespace lintrow
