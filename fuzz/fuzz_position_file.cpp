// Any bytes as an input file: the codes read from it, saved and read again,
// must be the same codes, and every code must be one the reader can make.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "model/position_file.h"
#include "model/shared_state.h"

namespace {

std::vector<std::int16_t> current_codes() { return {rec.get(), rec.get() + position_count}; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path& folder = scratch_folder_for_fuzzing();
  if (!pos) allocate_state_for_fuzzing();
  const std::string first = (folder / "first.dat").string();
  const std::string second = (folder / "second.dat").string();
  {
    std::ofstream out(first, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // A new output each run, as the two names of a run that saves a new file.
  remove_saved_for_fuzzing(second);
  ifile = first;
  ofile = second;
  for (int i = 0; i < position_count; ++i) rec[static_cast<std::size_t>(i)] = 0;
  if (read_position_file() != 0) std::abort();
  const std::vector<std::int16_t> read_codes = current_codes();
  bool past_end = false;
  for (const std::int16_t code : read_codes) {
    if (code < -49 || code > 207) std::abort();
    if (past_end && code != -49) std::abort();   // end of file is final
    past_end = code == -49;
  }
  if (write_position_file() != 0) std::abort();
  ifile = second;
  if (read_position_file() != 0) std::abort();
  if (current_codes() != read_codes) std::abort();
  return 0;
}
