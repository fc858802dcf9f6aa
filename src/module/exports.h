// The module's one reader, behind the ten exports. Only tests reach it, to
// put it back into its zero state between runs.
#pragma once

#include "reader/reader_state.h"

namespace lintrow {
ReaderState& module_reader();
}  // namespace lintrow
