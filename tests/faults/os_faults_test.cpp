// Every save step failed on purpose through the fault seam (MORVILKA_FAULT,
// tests/support/fault_seam_env.cpp): the save reports the failure with the
// failing call's reason, an existing file stays byte for byte, and no
// temporary file is left. The seam reads MORVILKA_FAULT once per process, so
// each save runs in a child process that sets it first; this process never
// saves itself. Start reading at kFaultCases.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "os/readers.h"
#include "os/save.h"
#include "os/signals.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

std::string codes() { return sample_codes_of_every_byte(); }

const std::string kOldContents(400, 'o');

struct ChildResult {
  bool succeeded = false;
  std::string text;  // the error, or the rescue file's name
};

// Runs `action` in a child process whose MORVILKA_FAULT is `faults`.
ChildResult run_with_faults(const std::string& faults, const std::function<bool(std::string&)>& action) {
  const ChildOutcome outcome = run_in_child([&](std::string& text) {
    ::setenv("MORVILKA_FAULT", faults.c_str(), 1);
    return action(text) ? 0 : 1;
  });
  if (outcome.exit_code > 1) throw std::runtime_error("the child process crashed");
  return {outcome.exit_code == 0, outcome.text};
}

enum class Target {
  new_file,       // out.dat does not exist yet
  existing_file,  // out.dat holds kOldContents, mode 0640
  fifo,           // out.dat is a FIFO with a reader
};

struct FaultCase {
  const char* name;
  Target target;
  const char* faults;
  bool expect_saved;
  int expected_errno;  // whose message the error names; 0 when saved
  bool old_file_kept;  // an existing file must still hold its old bytes
};

const std::vector<FaultCase> kFaultCases = {
    {"WriteOfNewFile", Target::new_file, "write", false, ENOSPC, false},
    {"TempfileOfNewFile", Target::new_file, "tempfile", false, EACCES, false},
    {"Write", Target::existing_file, "write", false, ENOSPC, true},
    {"Fsync", Target::existing_file, "fsync", false, EIO, true},
    {"Close", Target::existing_file, "close", false, EIO, true},
    {"Rename", Target::existing_file, "rename", false, EIO, true},
    // No temporary file: the writable old file is rewritten in place instead.
    {"TempfileRewritesInPlace", Target::existing_file, "tempfile", true, 0, false},
    // The copy of the old bytes cannot be made safe: the old file is not touched.
    {"InPlaceBackupFsync", Target::existing_file, "tempfile,backup-fsync", false, EIO, true},
    // In place, a write that fails before the first byte still leaves the old bytes.
    {"InPlaceWrite", Target::existing_file, "tempfile,write", false, ENOSPC, true},
    // A failure after the first byte puts the old bytes back from their copy.
    {"InPlaceTruncate", Target::existing_file, "tempfile,truncate", false, EIO, true},
    {"InPlaceFsync", Target::existing_file, "tempfile,fsync", false, EIO, true},
    {"InPlaceClose", Target::existing_file, "tempfile,close", false, EIO, false},
    {"DirectWrite", Target::fifo, "write", false, ENOSPC, false},
    {"DirectClose", Target::fifo, "close", false, EIO, false},
    {"UnrelatedStepsSave", Target::existing_file, "pos,rec,record:189,rescue", true, 0, false},
};

// Test names and failure messages show a case by its name.
void PrintTo(const FaultCase& test_case, std::ostream* out) { *out << test_case.name; }

class OsSaveFaults : public ::testing::TestWithParam<FaultCase> {
 protected:
  ScratchDir scratch_;
  ScratchDir tmp_;   // TMPDIR of the save: where the copy of the old bytes goes
};

TEST_P(OsSaveFaults, FailsCleanly) {
  const FaultCase& fault_case = GetParam();
  const std::string path = scratch_.file("out.dat");
  int reader = -1;
  if (fault_case.target == Target::existing_file) {
    write_whole_file(path, kOldContents);
    fs::permissions(path, static_cast<fs::perms>(0640));
  }
  if (fault_case.target == Target::fifo) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
  }

  const ChildResult result = run_with_faults(fault_case.faults, [&](std::string& error) {
    ::setenv("TMPDIR", tmp_.path().c_str(), 1);
    return os::replace_file(path, codes(), error);
  });
  if (reader >= 0) ::close(reader);

  EXPECT_EQ(result.succeeded, fault_case.expect_saved) << result.text;
  if (fault_case.expect_saved) {
    EXPECT_EQ(result.text, "");
    EXPECT_EQ(read_whole_file(path), codes());
  } else {
    EXPECT_NE(result.text.find(std::generic_category().message(fault_case.expected_errno)), std::string::npos)
        << result.text;
  }
  if (fault_case.old_file_kept) {
    EXPECT_EQ(read_whole_file(path), kOldContents);
  }
  if (fault_case.target == Target::fifo) {
    EXPECT_TRUE(fs::is_fifo(path));
  }
  const bool file_expected = fault_case.target != Target::new_file || fault_case.expect_saved;
  EXPECT_EQ(list_dir(scratch_.path()), file_expected ? Names{"out.dat"} : Names{});
  EXPECT_EQ(list_dir(tmp_.path()), Names{});
}

INSTANTIATE_TEST_SUITE_P(Steps, OsSaveFaults, ::testing::ValuesIn(kFaultCases),
                         [](const ::testing::TestParamInfo<FaultCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// The rescue file follows a failed save, so the save's own faults must not stop it.
TEST(OsRescueFaults, OnlyTheRescueStepStopsTheRescueFile) {
  const ScratchDir scratch;
  const std::string tmpdir = scratch.path().string();
  const auto rescue = [&](std::string& name) {
    ::setenv("XDG_STATE_HOME", tmpdir.c_str(), 1);
    name = os::write_rescue_file("morvilka-rescue", codes());
    return !name.empty();
  };

  const ChildResult stopped = run_with_faults("rescue", rescue);
  EXPECT_FALSE(stopped.succeeded);
  EXPECT_FALSE(fs::exists(scratch.path() / "morvilka"));

  const ChildResult made = run_with_faults("tempfile,write,fsync,close,rename", rescue);
  ASSERT_TRUE(made.succeeded);
  EXPECT_EQ(read_whole_file(made.text), codes());
  EXPECT_EQ(list_dir(scratch.path() / "morvilka"), Names{fs::path(made.text).filename().string()});
}

}  // namespace
