// Set-up shared by the fuzz targets: the shared state as the run sequence
// leaves it before the chart is drawn, and a folder for scratch files.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "model/position_table.h"
#include "model/shared_state.h"

inline void allocate_state_for_fuzzing() {
  if (!allocate_shared_state()) std::abort();
  fill_position_layout();
}

// A folder of this process's own for the files a target writes. The state
// folder and the temporary directory, where a save puts its rescue files and
// copies and a read looks for copies an interrupted save left, are inside
// it: never the home of whoever runs the fuzzers, and no search of a busy
// /tmp on every run.
inline const std::filesystem::path& scratch_folder_for_fuzzing() {
  static const std::filesystem::path folder = [] {
    auto path = std::filesystem::temp_directory_path() / ("morvilka-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(path / "tmp");
    if (setenv("XDG_STATE_HOME", (path / "state").c_str(), 1) != 0) std::abort();
    if (setenv("TMPDIR", (path / "tmp").c_str(), 1) != 0) std::abort();
    return path;
  }();
  return folder;
}

// `file` and the copies a save keeps of a file that is no pattern gone, so
// that each run saves to a new file, as the run before left nothing to keep.
inline void remove_saved_for_fuzzing(const std::filesystem::path& file) {
  std::filesystem::remove(file);
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
    if (entry.path().filename().string().starts_with(file.filename().string() + ".morvilka-old")) {
      std::filesystem::remove(entry.path());
    }
  }
}
