// The platform layer against the real file system: replace_file over plain
// files, links, devices and folders the user may not write to (a table of
// cases, run as 'nobody' where permission bits matter), the rescue file,
// ByteReader and KeySource, and waiting for input until a quit signal. Start
// reading at kSaveCases.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <system_error>
#include <utility>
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

// Longer than the codes, so that a rewrite that forgets to cut the rest off shows.
const std::string kOldContents(400, 'o');

// fs::status follows links, so for a link this is the mode of its target. The mask keeps the nine
// permission bits and the set-user, set-group and sticky bits.
unsigned mode_of(const std::string& path) {
  return static_cast<unsigned>(fs::status(path).permissions()) & 07777U;
}

void set_mode(const std::string& path, unsigned mode) {
  // Sets exactly these bits; unlike the mode given when a file is created, they are not reduced by
  // the umask.
  fs::permissions(path, static_cast<fs::perms>(mode), fs::perm_options::replace);
}

void make_file(const std::string& path, const std::string& bytes, unsigned mode) {
  write_whole_file(path, bytes);
  // The mode comes last: an ordinary user could not open a file of mode 0444 to fill it.
  set_mode(path, mode);
}

// A folder that the user 'nobody' can enter, holding what `make_contents` puts in it,
// then given `mode`.
std::string make_folder(const ScratchDir& scratch, unsigned mode,
                        const std::function<void(const std::string&)>& make_contents = {}) {
  // Another user needs search permission on the outer folder to reach anything inside it. The mode
  // of dir itself is set after its contents are made, because 0555 would keep an ordinary user
  // from creating them.
  set_mode(scratch.path().string(), 0755U);
  std::string dir = scratch.file("dir");
  fs::create_directory(dir);
  if (make_contents) make_contents(dir);
  set_mode(dir, mode);
  return dir;
}

struct SaveResult {
  bool saved = false;
  std::string error;
};

// Root ignores permission bits, so where they matter the save runs in a child
// process that has become the user 'nobody'. Throws when that is impossible.
SaveResult save_as_unprivileged(const std::string& path, const std::string& bytes) {
  SaveResult result;
  // An ordinary user is already bound by permission bits, so no child process is needed.
  if (::geteuid() != 0) {
    result.saved = os::replace_file(path, bytes, result.error);
    return result;
  }
  constexpr uid_t nobody = 65534;
  const ChildOutcome outcome = run_in_child([&](std::string& error) {
    // Set beforehand so that a failed switch of user has a message to give; it is cleared before
    // the save, which then reports its own.
    error = "cannot become the user nobody";
    // The order is essential: once setuid has given up root, the process may no longer change its
    // groups. Left in place, root's groups could still grant access that the case means to deny.
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0 || ::geteuid() != nobody) {
      return 3;
    }
    error.clear();
    return os::replace_file(path, bytes, error) ? 0 : 1;
  });
  // Exit code 0 means saved and 1 means the save failed. Anything higher must not be taken for a
  // failed save, or the cases that expect a failure would pass without having run.
  if (outcome.exit_code > 1) throw std::runtime_error("the unprivileged save did not run: " + outcome.text);
  result.saved = outcome.exit_code == 0;
  result.error = outcome.text;
  return result;
}

// The test body calls prepare, saves codes() under the name it returns, and hands the same scratch
// folder to check with the error text.
struct SaveCase {
  const char* name;
  bool unprivileged;  // permission bits decide this case
  // Prepares the scratch folder and returns the name to save to.
  std::function<std::string(const ScratchDir&)> prepare;
  // Also settles whether an error text is wanted: none after a success, some text after a failure.
  bool expect_saved;
  // Checks the files afterwards: contents, modes, links, and that every folder
  // holds exactly what it should (no temporary file left behind).
  std::function<void(const ScratchDir&, const std::string& error)> check;
};

// The names become parts of test names, so each must be unique and made of letters, digits and
// underscores.
const std::vector<SaveCase> kSaveCases = {
    {"NewFileGetsTheModeFopenWouldGive", false,
     [](const ScratchDir& s) { return s.file("out.dat"); }, true,
     [](const ScratchDir& s, const std::string&) {
       EXPECT_EQ(read_whole_file(s.file("out.dat")), codes());
       EXPECT_EQ(mode_of(s.file("out.dat")), 0644U);  // 0666 under the fixture's umask 022
       EXPECT_EQ(list_dir(s.path()), Names{"out.dat"});
     }},
    {"ExistingFileKeepsItsMode", false,
     [](const ScratchDir& s) {
       // 0640 is not what a new file would get here (0644), so a file recreated without copying
       // the old mode shows.
       make_file(s.file("out.dat"), kOldContents, 0640U);
       return s.file("out.dat");
     },
     true,
     [](const ScratchDir& s, const std::string&) {
       EXPECT_EQ(read_whole_file(s.file("out.dat")), codes());
       EXPECT_EQ(mode_of(s.file("out.dat")), 0640U);
       EXPECT_EQ(list_dir(s.path()), Names{"out.dat"});
     }},
    {"AbsoluteLinkUpdatesItsTargetAndStaysALink", false,
     [](const ScratchDir& s) {
       make_file(s.file("real.dat"), kOldContents, 0640U);
       fs::create_symlink(s.file("real.dat"), s.file("link.dat"));
       return s.file("link.dat");
     },
     true,
     [](const ScratchDir& s, const std::string&) {
       EXPECT_EQ(read_whole_file(s.file("real.dat")), codes());
       EXPECT_EQ(mode_of(s.file("real.dat")), 0640U);
       // Renaming a new file over the link would turn it into a plain file and leave real.dat with
       // its old contents.
       EXPECT_TRUE(fs::is_symlink(s.file("link.dat")));
       EXPECT_EQ(fs::read_symlink(s.file("link.dat")), s.file("real.dat"));
       EXPECT_EQ(list_dir(s.path()), (Names{"link.dat", "real.dat"}));
     }},
    {"RelativeLinksResolveFromEachLinksFolder", false,
     [](const ScratchDir& s) {
       fs::create_directory(s.file("sub"));
       make_file(s.file("sub/real.dat"), kOldContents, 0600U);
       fs::create_symlink("real.dat", s.file("sub/second"));  // relative to sub/, not to the first link
       fs::create_symlink("sub/second", s.file("first"));
       return s.file("first");
     },
     true,
     [](const ScratchDir& s, const std::string&) {
       EXPECT_EQ(read_whole_file(s.file("sub/real.dat")), codes());
       EXPECT_EQ(mode_of(s.file("sub/real.dat")), 0600U);
       EXPECT_TRUE(fs::is_symlink(s.file("first")));
       EXPECT_TRUE(fs::is_symlink(s.file("sub/second")));
       // Had the second link been resolved from the folder of the first, a stray real.dat would
       // appear in this listing.
       EXPECT_EQ(list_dir(s.path()), (Names{"first", "sub"}));
       EXPECT_EQ(list_dir(s.file("sub")), (Names{"real.dat", "second"}));
     }},
    {"DanglingLinkCreatesItsTarget", false,
     [](const ScratchDir& s) {
       // The target does not exist yet, so the save has to create it where the link points and
       // leave the link alone.
       fs::create_symlink("made.dat", s.file("link.dat"));
       return s.file("link.dat");
     },
     true,
     [](const ScratchDir& s, const std::string&) {
       EXPECT_EQ(read_whole_file(s.file("made.dat")), codes());
       EXPECT_EQ(mode_of(s.file("made.dat")), 0644U);
       EXPECT_TRUE(fs::is_symlink(s.file("link.dat")));
       EXPECT_EQ(list_dir(s.path()), (Names{"link.dat", "made.dat"}));
     }},
    {"LinkLoopFailsAndCreatesNothing", false,
     [](const ScratchDir& s) {
       fs::create_symlink("b", s.file("a"));
       fs::create_symlink("a", s.file("b"));
       return s.file("a");
     },
     false,
     [](const ScratchDir& s, const std::string& error) {
       // The expected wording is taken from the system's own message for the error number, so the
       // test does not depend on how the library phrases it.
       EXPECT_NE(error.find(std::generic_category().message(ELOOP)), std::string::npos) << error;
       EXPECT_EQ(list_dir(s.path()), (Names{"a", "b"}));
     }},
    {"MissingFolderFailsAndCreatesNothing", false,
     [](const ScratchDir& s) { return s.file("missing/out.dat"); }, false,
     [](const ScratchDir& s, const std::string& error) {
       // The message has to name the folder, so that the user can see which part of the path is
       // wrong.
       EXPECT_NE(error.find(s.file("missing")), std::string::npos) << error;
       EXPECT_EQ(list_dir(s.path()), Names{});
     }},
    {"FileOnTheWayFailsAtTheLookUp", false,
     [](const ScratchDir& s) {
       make_file(s.file("plain"), kOldContents, 0644U);
       return s.file("plain/out.dat");
     },
     false,
     [](const ScratchDir& s, const std::string& error) {
       // Compared in full, unlike the other messages, because it must show the step that failed:
       // the look-up, before any attempt to create a temporary file beside the target.
       EXPECT_EQ(error, "cannot look up " + s.file("plain/out.dat") + ": " + std::generic_category().message(ENOTDIR));
       EXPECT_EQ(read_whole_file(s.file("plain")), kOldContents);
       EXPECT_EQ(list_dir(s.path()), Names{"plain"});
     }},
    // Unprivileged also for safety: were devices ever renamed over, only root could replace /dev/full.
    {"FullDeviceFailsOnWrite", true, [](const ScratchDir&) { return std::string("/dev/full"); }, false,
     [](const ScratchDir& s, const std::string& error) {
       // On Linux /dev/full can be opened for writing, but a write to it fails with ENOSPC, so the
       // error arises after a successful open.
       EXPECT_NE(error.find(std::generic_category().message(ENOSPC)), std::string::npos) << error;
       EXPECT_TRUE(fs::is_character_file("/dev/full"));
       EXPECT_EQ(list_dir(s.path()), Names{});
     }},
    {"UnwritableFolderWithWritableFileIsRewrittenInPlace", true,
     [](const ScratchDir& s) {
       // Mode 0555 rules out a temporary file in the folder, while 0666 lets the user write to the
       // file itself. Rewriting the file in place is the one way left.
       return make_folder(s, 0555U, [](const std::string& dir) {
                make_file(dir + "/out.dat", kOldContents, 0666U);
              }) + "/out.dat";
     },
     true,
     [](const ScratchDir& s, const std::string&) {
       EXPECT_EQ(read_whole_file(s.file("dir/out.dat")), codes());
       EXPECT_EQ(mode_of(s.file("dir/out.dat")), 0666U);
       EXPECT_EQ(list_dir(s.file("dir")), Names{"out.dat"});
     }},
    {"UnwritableFolderWithoutTheFileFails", true,
     [](const ScratchDir& s) { return make_folder(s, 0555U) + "/out.dat"; }, false,
     [](const ScratchDir& s, const std::string& error) {
       // With no file there to rewrite, the failure to create the temporary file is what gets
       // reported.
       EXPECT_NE(error.find("cannot create a temporary file in " + s.file("dir")), std::string::npos)
           << error;
       EXPECT_EQ(list_dir(s.file("dir")), Names{});
     }},
    {"ReadOnlyFileInWritableFolderFailsUntouched", true,
     [](const ScratchDir& s) {
       // The folder would allow a new file to be renamed over the old one, since that needs no
       // permission on the file. The save must still respect the file's own read-only mode and
       // fail.
       return make_folder(s, 0777U, [](const std::string& dir) {
                make_file(dir + "/out.dat", kOldContents, 0444U);
              }) + "/out.dat";
     },
     false,
     [](const ScratchDir& s, const std::string& error) {
       EXPECT_NE(error.find(std::generic_category().message(EACCES)), std::string::npos) << error;
       EXPECT_EQ(read_whole_file(s.file("dir/out.dat")), kOldContents);
       EXPECT_EQ(mode_of(s.file("dir/out.dat")), 0444U);
       EXPECT_EQ(list_dir(s.file("dir")), Names{"out.dat"});
     }},
};

// Test names and failure messages show a case by its name.
void PrintTo(const SaveCase& test_case, std::ostream* out) { *out << test_case.name; }

// Every save test runs under umask 022, so that the mode of a new file is known.
class OsReplaceFile : public ::testing::TestWithParam<SaveCase> {
 protected:
  // The umask belongs to the whole process, so the old value is kept and restored for the tests
  // that run afterwards.
  void SetUp() override { saved_umask_ = ::umask(022); }
  void TearDown() override { ::umask(saved_umask_); }
  ScratchDir scratch_;

 private:
  mode_t saved_umask_ = 0;
};

TEST_P(OsReplaceFile, Saves) {
  const SaveCase& save_case = GetParam();
  const std::string path = save_case.prepare(scratch_);
  SaveResult result;
  if (save_case.unprivileged) {
    result = save_as_unprivileged(path, codes());
  } else {
    result.saved = os::replace_file(path, codes(), result.error);
  }
  EXPECT_EQ(result.saved, save_case.expect_saved) << result.error;
  // A success has to leave the error text empty and a failure has to fill it; a wrong result on
  // either side shows here.
  EXPECT_EQ(result.error.empty(), save_case.expect_saved) << result.error;
  save_case.check(scratch_, result.error);
}

INSTANTIATE_TEST_SUITE_P(Cases, OsReplaceFile, ::testing::ValuesIn(kSaveCases),
                         [](const ::testing::TestParamInfo<SaveCase>& param_info) { return param_info.param.name; });

TEST(OsReplaceFileDirect, WritesIntoAFifoWithoutReplacingIt) {
  const ScratchDir scratch;
  const std::string fifo = scratch.file("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // An open reader lets the save's open for writing return at once.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::string error;
  // Nothing is read until the save returns, so the data has to fit into the pipe's buffer; the
  // codes, shorter than 400 bytes, do.
  EXPECT_TRUE(os::replace_file(fifo, codes(), error)) << error;
  std::string received;
  std::array<char, 1024> buffer = {};
  ssize_t count = 0;
  // The reader does not block, so the loop ends both at the end of the data and when there is
  // nothing to read for the moment.
  while ((count = ::read(reader, buffer.data(), buffer.size())) > 0) {
    received.append(buffer.data(), static_cast<std::size_t>(count));
  }
  ::close(reader);
  EXPECT_EQ(received, codes());
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(list_dir(scratch.path()), Names{"pipe"});
}

// Sets an environment variable for one test (unsets it for nullptr) and puts
// the old value back.
class VariableSetTo {
 public:
  VariableSetTo(std::string name, const char* value) : name_(std::move(name)) {
    const char* old = std::getenv(name_.c_str());
    had_old_ = old != nullptr;
    if (had_old_) old_ = old;
    if (value == nullptr) {
      ::unsetenv(name_.c_str());
    } else {
      ::setenv(name_.c_str(), value, 1);
    }
  }
  VariableSetTo(const VariableSetTo&) = delete;
  VariableSetTo& operator=(const VariableSetTo&) = delete;
  VariableSetTo(VariableSetTo&&) = delete;
  VariableSetTo& operator=(VariableSetTo&&) = delete;
  ~VariableSetTo() {
    if (had_old_) {
      ::setenv(name_.c_str(), old_.c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  bool had_old_ = false;
  std::string old_;
};

unsigned folder_mode_of(const fs::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return 0;
  return status.st_mode & 07777U;
}

// Where the rescue file goes: the state folder, which a reboot keeps (made,
// for the user alone), then TMPDIR, then /tmp. Each case names the folder it
// lands in, relative to a scratch folder ("/tmp" as it is).
TEST(OsRescueFile, LandsInTheFirstPlaceThatTakesItCompleteAndPrivate) {
  struct Case {
    const char* name;
    const char* state_home;   // relative to the scratch folder; "relative": the value "state"; nullptr: unset
    const char* home;
    const char* tmpdir;
    std::string lands_in;
  };
  const std::vector<Case> cases = {
      {"the state folder", "state/", "home", "tmp", "state/morvilka"},
      {"its default in the home", nullptr, "home", "tmp", "home/.local/state/morvilka"},
      {"a relative state folder is ignored", "relative", "home", "tmp", "home/.local/state/morvilka"},
      {"a state folder that cannot be made", "file", "file", "tmp", "tmp"},
      {"neither that nor TMPDIR", "file", "file", "missing", "/tmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchDir scratch;
    fs::create_directory(scratch.path() / "tmp");
    write_whole_file(scratch.file("file"), "a file, not a folder");
    const auto in_scratch = [&](const char* name) { return name == nullptr ? std::string() : scratch.file(name); };
    const std::string state_home = std::string(c.state_home == nullptr ? "" : c.state_home) == "relative"
                                       ? std::string("state")
                                       : in_scratch(c.state_home);
    const VariableSetTo state("XDG_STATE_HOME", c.state_home == nullptr ? nullptr : state_home.c_str());
    const std::string home_path = in_scratch(c.home);
    const VariableSetTo home("HOME", home_path.c_str());
    const std::string tmp_path = in_scratch(c.tmpdir);
    const VariableSetTo tmpdir("TMPDIR", tmp_path.c_str());
    const std::string rescue = os::write_rescue_file("morvilka-rescue-", codes());
    ASSERT_FALSE(rescue.empty());
    const fs::path expected = c.lands_in.starts_with('/') ? fs::path(c.lands_in) : scratch.path() / c.lands_in;
    EXPECT_EQ(fs::path(rescue).parent_path(), expected) << rescue;
    const std::string name = fs::path(rescue).filename().string();
    EXPECT_TRUE(name.starts_with("morvilka-rescue-") && name.ends_with(".dat") &&
                name.size() == std::string("morvilka-rescue-XXXXXX.dat").size())
        << name;
    EXPECT_EQ(read_whole_file(rescue), codes());
    EXPECT_EQ(mode_of(rescue), 0600U);
    if (c.lands_in.ends_with("/morvilka")) {
      EXPECT_EQ(folder_mode_of(expected), 0700U);
    }
    if (c.lands_in == "/tmp") fs::remove(rescue);
  }
}

std::vector<int> read_bytes(os::ByteReader& reader, std::size_t count) {
  std::vector<int> bytes;
  // Makes exactly count calls and does not stop at -1, so a caller can also check what comes after
  // the end.
  for (std::size_t i = 0; i < count; ++i) bytes.push_back(reader.next_byte());
  return bytes;
}

std::vector<int> as_ints(const std::string& bytes) {
  std::vector<int> values;
  // Going through unsigned char turns the byte 0xff into 255; where char is signed it would
  // otherwise become -1, the value that means the end.
  for (const char byte : bytes) values.push_back(static_cast<unsigned char>(byte));
  return values;
}

TEST(OsByteReader, ReadsEveryByteAcrossChunksThenEndForever) {
  const ScratchDir scratch;
  std::string contents(10000, '\0');
  // Chunks are 4096 bytes, so 10000 bytes take two full ones and a part. As 251 does not divide
  // 4096, the second chunk starts with 80 where the first starts with 0, and a chunk repeated or
  // left out would show.
  for (std::size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<char>(i % 251U);
  write_whole_file(scratch.file("in.dat"), contents);
  os::ByteReader reader(scratch.file("in.dat"));
  ASSERT_TRUE(reader.is_open());
  EXPECT_EQ(read_bytes(reader, contents.size()), as_ints(contents));
  EXPECT_EQ(read_bytes(reader, 3), (std::vector<int>{-1, -1, -1}));
}

TEST(OsByteReader, FolderAndMissingNameDoNotOpen) {
  const ScratchDir scratch;
  for (const std::string& name : {scratch.path().string(), scratch.file("missing.dat")}) {
    // Linux lets a folder be opened for reading and fails at the first read, so a successful open
    // alone is not enough for is_open.
    EXPECT_FALSE(os::ByteReader(name).is_open()) << name;
    EXPECT_FALSE(os::KeySource(name).is_open()) << name;
  }
}

std::vector<int> read_keys(os::KeySource& keys, std::size_t count) {
  std::vector<int> codes_read;
  for (std::size_t i = 0; i < count; ++i) codes_read.push_back(keys.next_key());
  return codes_read;
}

TEST(OsKeySource, KeysFromAFileThenEndForever) {
  const ScratchDir scratch;
  std::string script(5000, '\0');
  // Counts down from 255 to 0 and starts over, so the first key is already 255, which must not be
  // confused with the -1 at the end.
  for (std::size_t i = 0; i < script.size(); ++i) script[i] = static_cast<char>(255U - i % 256U);
  write_whole_file(scratch.file("keys"), script);
  os::KeySource keys(scratch.file("keys"));
  ASSERT_TRUE(keys.is_open());
  EXPECT_EQ(read_keys(keys, script.size()), as_ints(script));
  EXPECT_EQ(read_keys(keys, 3), (std::vector<int>{-1, -1, -1}));
}

// "-" is standard input, here a pipe whose writer has finished; it stays open afterwards.
TEST(OsKeySource, DashReadsStandardInput) {
  std::array<int, 2> ends = {-1, -1};
  ASSERT_EQ(::pipe(ends.data()), 0);
  // The length is given explicitly because the text contains a zero byte, which must arrive as a
  // key like the others.
  ASSERT_EQ(::write(ends[1], "\x1b\x00q", 3), 3);
  ::close(ends[1]);
  // Keeps the real standard input under another number, so that it can be put back after the pipe
  // has taken its place.
  const int saved_stdin = ::dup(STDIN_FILENO);
  ASSERT_GE(saved_stdin, 0);
  ASSERT_EQ(::dup2(ends[0], STDIN_FILENO), STDIN_FILENO);
  ::close(ends[0]);
  {
    // The inner block ends the life of keys before the check below, which is about what its
    // destructor leaves open.
    os::KeySource keys("-");
    EXPECT_TRUE(keys.is_open());
    EXPECT_EQ(read_keys(keys, 5), (std::vector<int>{0x1b, 0x00, 'q', -1, -1}));
  }
  // For an open descriptor this returns its flags, which are 0 after dup2; for a closed one it
  // returns -1.
  EXPECT_EQ(::fcntl(STDIN_FILENO, F_GETFD), 0) << "standard input was closed";
  ::dup2(saved_stdin, STDIN_FILENO);
  ::close(saved_stdin);
}

// Reading /proc/self/mem at offset 0 fails with EIO: nothing is mapped there.
TEST(OsByteReader, ReadErrorIsEndOfFileForGood) {
  os::ByteReader reader("/proc/self/mem");
  // Opening succeeds here; it is the reading that fails, so the error must appear as -1 from
  // next_byte.
  ASSERT_TRUE(reader.is_open());
  EXPECT_EQ(read_bytes(reader, 3), (std::vector<int>{-1, -1, -1}));
}

// Where the reader's descriptor for `path` stands in the file, from /proc.
long long read_offset_of(const std::string& path) {
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ignored;
    // The entries are links, and equivalent compares the files they lead to. Taking the error code
    // keeps a descriptor that cannot be examined from throwing; it is passed over.
    if (!fs::equivalent(entry.path(), path, ignored)) continue;
    const std::string info = read_whole_file("/proc/self/fdinfo/" + entry.path().filename().string());
    // The line looks like "pos:", a tab and the number. Adding 4 skips the label, and stoll skips
    // the tab.
    return std::stoll(info.substr(info.find("pos:") + 4));
  }
  throw std::runtime_error("no open descriptor for " + path);
}

TEST(OsByteReader, HugeSparseFileIsReadOnlyAsFarAsAsked) {
  const ScratchDir scratch;
  const std::string path = scratch.file("huge.dat");
  const std::string start = codes();
  write_whole_file(path, start);
  // Extends the file to 1073741824 bytes without writing any; the added part reads as zeros.
  fs::resize_file(path, std::uintmax_t{1} << 30U);
  os::ByteReader reader(path);
  ASSERT_TRUE(reader.is_open());
  EXPECT_EQ(read_bytes(reader, start.size()), as_ints(start));
  EXPECT_EQ(read_offset_of(path), 4096);  // one chunk, not the whole gigabyte
}

TEST(OsWaitForInput, ReturnsForDataAndForTheEnd) {
  std::array<int, 2> ends = {-1, -1};
  ASSERT_EQ(::pipe(ends.data()), 0);
  ASSERT_EQ(::write(ends[1], "x", 1), 1);
  EXPECT_TRUE(os::wait_for_input(ends[0]));
  char byte = '\0';
  // Takes the one byte out, so that the second wait can return for no other reason than the closed
  // writing end.
  ASSERT_EQ(::read(ends[0], &byte, 1), 1);
  ::close(ends[1]);
  EXPECT_TRUE(os::wait_for_input(ends[0]));  // the writer is gone: the caller's read sees the end
  ::close(ends[0]);
}

// The quit flag stays set for good, so each signal is tried in a child process
// that waits for a key from a standard input that never gets any.
TEST(OsQuitSignals, EachSignalCutsTheWaitForAKeyShort) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    // The child reports on ready that its handlers are in place. Nothing is written to silent, and
    // its writing end stays open meanwhile, so the child's standard input gives neither data nor
    // an end.
    std::array<int, 2> ready = {-1, -1};
    std::array<int, 2> silent = {-1, -1};
    ASSERT_EQ(::pipe(ready.data()), 0);
    ASSERT_EQ(::pipe(silent.data()), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit and so never returns into the test runner, where it would
    // carry on with the remaining tests.
    if (child == 0) {
      ::dup2(silent[0], STDIN_FILENO);
      // Must come before the byte is written to ready: a signal that arrived without a handler
      // would simply kill the child.
      os::install_quit_signals();
      os::KeySource keys("-");
      [[maybe_unused]] const ssize_t written = ::write(ready[1], "r", 1);
      // The signal may come before or during this wait, and in both cases the result has to be -1,
      // as no key can arrive.
      const bool had_input = keys.next_key() != -1;
      // The wake descriptor must be readable by now; the timeout of 0 only looks and does not
      // wait.
      pollfd wake = {os::quit_wake_fd(), POLLIN, 0};
      const bool woken = ::poll(&wake, 1, 0) == 1;
      // Without SA_RESTART a blocking read in the caller returns too, with EINTR.
      struct sigaction installed {};
      // With a null new action, sigaction just reports the one installed. A failed query counts as
      // restarting, so it makes the child report failure.
      const bool restarts = ::sigaction(signal_number, nullptr, &installed) != 0 ||
                            (installed.sa_flags & SA_RESTART) != 0;
      ::_exit(!had_input && os::quit_requested() && woken && !restarts ? 0 : 1);
    }
    char byte = '\0';
    // Waits for the child's report, so that the signal is not sent before the handlers exist.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ASSERT_EQ(::kill(child, signal_number), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by the signal has not exited normally, so it fails here as well as one that
    // returns 1.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "signal " << signal_number;
    for (const int fd : {ready[0], ready[1], silent[0], silent[1]}) ::close(fd);
  }
}

}  // namespace
