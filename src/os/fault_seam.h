// The fault injection point. Every allocation of the shared state and every
// step of a save asks it first. The program links fault_seam_none.cpp, which
// never fails anything; the fault tests link their own version instead
// (tests/support/fault_seam_env.cpp), which fails the steps they name.
// Steps: "start" (memory runs out at start-up), "pos", "rec", "record" (with
// the record number), and the save steps "memory" (the save runs out of
// memory), "tempfile", "write", "truncate", "fsync", "close", "rename", "rescue",
// "backup" (the copy kept while a file is rewritten in place), "backup-fsync"
// (its sync, before the rewrite begins), "copy-old" (the copy of a file that
// is no position file, kept beside it), "unlink" (a file of the save's own
// cannot be removed); and "editing" (memory runs out at the end of the editing).
#pragma once

#include <string_view>

bool fault_injected(std::string_view step, int index = -1);
