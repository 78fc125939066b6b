// The pattern runs: the other eye's pattern (--mirror), the changes between
// two files (--diff) and the counts of a pattern (--summary). --import and
// --export, with or without the options that shape them, are one-file runs
// (one_file_runs.h); this only checks that the options go together.
#pragma once

#include <optional>

#include "driver/options.h"

// The exit code of the pattern run the options ask for; nullopt when they ask for none.
std::optional<int> pattern_run(const Options& options);
