// The pattern runs: the other eye's pattern (--mirror), the changes between
// two files (--diff), the counts of a pattern (--summary), and --import and
// --export with the options that shape them.
#pragma once

#include <optional>

#include "driver/options.h"

// The exit code of the pattern run the options ask for; nullopt when they ask for none.
std::optional<int> pattern_run(const Options& options);
