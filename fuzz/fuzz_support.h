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

// A folder of this process's own for the files a target writes.
inline const std::filesystem::path& scratch_folder_for_fuzzing() {
  static const std::filesystem::path folder = [] {
    auto path = std::filesystem::temp_directory_path() / ("morvilka-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}
