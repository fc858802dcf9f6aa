// The choice of the scan path, once for the process.
#include "scanner.h"

namespace lintrow {
namespace {

// Puts a table's functions in place, then the table itself, so that whoever
// sees the table finds its functions in place too.
void install(const ScanFunctions& functions) {
    active_scan.next_line.store(functions.next_line, std::memory_order_relaxed);
    active_scan.count_fields.store(functions.count_fields, std::memory_order_relaxed);
    active_scan.index_fields.store(functions.index_fields, std::memory_order_relaxed);
    active_scan.chosen.store(&functions, std::memory_order_release);
}

}  // namespace

const ScanFunctions& chosen_scan_functions() {
    const ScanFunctions* chosen = active_scan.chosen.load(std::memory_order_acquire);
    if (chosen != nullptr) return *chosen;
    const ScanFunctions* const best = scan_functions_for(ScanPath::Best);
    // The first to choose wins; a later chooser finds its choice.
    if (active_scan.chosen.compare_exchange_strong(chosen, best, std::memory_order_acq_rel)) {
        install(*best);
        return *best;
    }
    return *chosen;
}

std::int32_t choose_then_next_line(ReaderState& reader) { return chosen_scan_functions().next_line(reader); }
std::int32_t choose_then_count_fields(ReaderState& reader) { return chosen_scan_functions().count_fields(reader); }
void choose_then_index_fields(ReaderState& reader) { chosen_scan_functions().index_fields(reader); }

bool use_scan_path(ScanPath path) {
    const ScanFunctions* const functions = scan_functions_for(path);
    if (functions == nullptr) return false;
    install(*functions);
    return true;
}

}  // namespace lintrow
