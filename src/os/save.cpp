// Saving: save_file and the rescue file (POSIX). Start reading at save_file:
// how a save picks its way (the program's own output, a device, a temporary
// file and rename, or rewriting in place) so that no failure ever loses the
// old file or is reported as success. Every save step asks fault_injected
// first, so the fault tests can fail it on purpose.
#include "os/save.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>
#include <utility>
#include <vector>

#include "os/fault_seam.h"
#include "os/streams.h"

namespace {

// Whether a step consults the fault seam: the save does; the rescue file after
// a failed save, and putting back the old bytes, must not fail for the same
// injected reason.
enum class Seam { on, off };

// True, with errno set as the failing call would have set it, when the fault
// tests ask `step` to fail.
bool fault(Seam seam, std::string_view step, int simulated_errno) {
  if (seam == Seam::off || !fault_injected(step)) return false;
  errno = simulated_errno;
  return true;
}

// Sets `error` to "WHAT NAME NOTE: reason from errno" and returns false.
bool fail(std::string& error, std::string_view what, const std::string& name, std::string_view note = {}) {
  const int reason = errno;
  error = std::string(what) + name + std::string(note) + ": " + std::generic_category().message(reason);
  return false;
}

class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int get() const { return fd_; }
  [[nodiscard]] bool valid() const { return fd_ >= 0; }
  // Closes now and reports failure: on network and quota-limited file systems
  // close is where a failed write may first show.
  bool close_checked(Seam seam) {
    const int fd = std::exchange(fd_, -1);
    if (fault(seam, "close", EIO)) {
      ::close(fd);
      errno = EIO;
      return false;
    }
    return ::close(fd) == 0;
  }

 private:
  int fd_ = -1;
};

// Removes a file of ours; false, with errno set, when it stays.
bool remove_file(const char* path, Seam seam) {
  if (fault(seam, "unlink", EPERM)) return false;
  return ::unlink(path) == 0 || errno == ENOENT;
}

// A file that is removed again unless kept: a temporary file or a backup copy.
// It holds its name in a fixed buffer, so that making one allocates nothing.
// When the removal fails (a folder that only lets files be added), the
// reason and the name are added to `report` if there is one, so that the
// user learns of the file left behind.
class RemovedUnlessKept {
 public:
  explicit RemovedUnlessKept(const char* path, std::string* report = nullptr, Seam seam = Seam::off)
      : report_(report), seam_(seam) {
    const std::size_t length = std::strlen(path);
    if (length < path_.size()) std::memcpy(path_.data(), path, length + 1);
  }
  RemovedUnlessKept(const RemovedUnlessKept&) = delete;
  RemovedUnlessKept& operator=(const RemovedUnlessKept&) = delete;
  RemovedUnlessKept(RemovedUnlessKept&&) = delete;
  RemovedUnlessKept& operator=(RemovedUnlessKept&&) = delete;
  ~RemovedUnlessKept() { remove_now(); }
  [[nodiscard]] const char* path() const { return path_.data(); }
  void keep() { kept_ = true; }
  void remove_now() {
    if (kept_ || path_[0] == '\0') return;
    kept_ = true;
    if (remove_file(path_.data(), seam_) || report_ == nullptr) return;
    const int reason = errno;
    try {
      *report_ += std::string(report_->empty() ? "" : "; ") + "the file " + std::string(path_.data()) + ", left from this save, could not be removed (" +
                  std::generic_category().message(reason) + "); remove it by hand";
    } catch (const std::bad_alloc&) {
      // Out of memory: the save's own report says so already.
    }
  }

 private:
  std::array<char, 4096> path_ = {};
  bool kept_ = false;
  std::string* report_ = nullptr;
  Seam seam_ = Seam::off;
};

// A reader that went away would otherwise kill the program with SIGPIPE while
// it writes to a pipe, before it could report the failure or write a rescue file.
class SigpipeIgnored {
 public:
  SigpipeIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &previous_);
  }
  SigpipeIgnored(const SigpipeIgnored&) = delete;
  SigpipeIgnored& operator=(const SigpipeIgnored&) = delete;
  SigpipeIgnored(SigpipeIgnored&&) = delete;
  SigpipeIgnored& operator=(SigpipeIgnored&&) = delete;
  ~SigpipeIgnored() { ::sigaction(SIGPIPE, &previous_, nullptr); }

 private:
  struct sigaction previous_ {};
};

// Writes all of `bytes` at the descriptor's offset, or at `offset` when it is not negative.
bool write_all(int fd, std::string_view bytes, Seam seam, off_t offset = -1) {
  if (fault(seam, "write", ENOSPC)) return false;
  while (!bytes.empty()) {
    const ssize_t written = offset < 0 ? ::write(fd, bytes.data(), bytes.size())
                                       : ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
    if (offset >= 0) offset += written;
  }
  return true;
}

bool sync_file(int fd, Seam seam, std::string_view step = "fsync") {
  if (fault(seam, step, EIO)) return false;
  int result = -1;
  do {
    result = ::fsync(fd);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

bool truncate_file(int fd, std::size_t size_bytes, Seam seam) {
  if (fault(seam, "truncate", EIO)) return false;
  int result = -1;
  do {
    result = ::ftruncate(fd, static_cast<off_t>(size_bytes));
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

// Copies all of `from` (read from offset 0) to `to` at offset 0 and cuts `to`
// to that length.
bool copy_contents(int from, int to, Seam seam) {
  std::array<char, 65536> chunk = {};
  off_t offset = 0;
  for (;;) {
    const ssize_t count = ::pread(from, chunk.data(), chunk.size(), offset);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    if (count == 0) break;
    if (!write_all(to, std::string_view(chunk.data(), static_cast<std::size_t>(count)), seam, offset)) return false;
    offset += count;
  }
  return truncate_file(to, static_cast<std::size_t>(offset), seam);
}

// Makes a finished rename survive a power cut. Best effort: some file systems
// cannot sync a folder, and the new file is already complete either way.
void sync_directory(const std::string& dir) {
  const UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY));
  if (fd.valid()) ::fsync(fd.get());
}

// A name with its bytes in a writable, NUL-terminated buffer, for mkstemp and its kin.
std::vector<char> c_buffer(const std::string& name) {
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  return buffer;
}

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool read_link(const std::string& path, std::string& target) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0) return false;
    if (static_cast<std::size_t>(length) < buffer.size()) {
      target.assign(buffer.data(), static_cast<std::size_t>(length));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// Whether the kernel protects links in sticky folders (fs.protected_symlinks).
bool links_are_protected() {
  const UniqueFd setting(::open("/proc/sys/fs/protected_symlinks", O_RDONLY | O_CLOEXEC));
  char value = '0';
  return setting.valid() && ::read(setting.get(), &value, 1) == 1 && value != '0';
}

// Whether the kernel would follow the link `link` (lstat in `status`) for us:
// with the protection on, a link in a sticky, world-writable folder is
// followed only by its owner, or when the folder's owner owns it too.
bool kernel_follows(const std::string& link, const struct stat& status) {
  if (status.st_uid == ::geteuid() || !links_are_protected()) return true;
  struct stat folder {};
  if (::stat(directory_of(link).c_str(), &folder) != 0) return true;
  const bool sticky_and_open = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !sticky_and_open || status.st_uid == folder.st_uid;
}

// The file at the end of a chain of symbolic links, so that the temporary file
// is made next to it and the rename replaces it rather than the link. A
// relative link is relative to the folder the link is in. A missing file at
// the end is fine: the save creates it, as opening the link for writing would.
// A link the kernel would refuse to follow is refused here too.
bool resolve_links(const std::string& path, std::string& target, std::string& error) {
  constexpr int max_links = 40;  // as many as Linux follows before ELOOP
  std::string current = path;
  for (int followed = 0; followed <= max_links; ++followed) {
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
      target = current;
      return true;
    }
    if (!kernel_follows(current, status)) {
      errno = EACCES;
      return fail(error, "will not follow ", current, ", a link in a sticky folder that someone else owns");
    }
    std::string link;
    if (!read_link(current, link)) return fail(error, "cannot read the link ", current);
    if (!link.starts_with('/')) link = directory_of(current).append("/").append(link);
    current = std::move(link);
  }
  errno = ELOOP;
  return fail(error, "cannot follow the links of ", path);
}

// Reading the umask means setting it; the program is single-threaded here.
mode_t current_umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

bool same_file(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

std::int64_t nanoseconds_of(const struct timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

os::FileIdentity identity_of(const struct stat& status) {
  return os::FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
                          static_cast<std::int64_t>(status.st_size), nanoseconds_of(status.st_mtim),
                          nanoseconds_of(status.st_ctim)};
}

// The program's own standard output or error, when `status` is the file they
// are open on; -1 otherwise.
int own_stream_of(const struct stat& status) {
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat stream {};
    if (::fstat(fd, &stream) == 0 && same_file(stream, status)) return fd;
  }
  return -1;
}

// Our own standard output or error is written at its current offset, so that
// what came before and what comes after it stays. A standard output that was
// closed at start only stands in for one.
bool write_to_own_stream(int fd, const std::string& path, std::string_view bytes, std::string& error) {
  if (fd == STDOUT_FILENO && os::standard_output_was_closed()) {
    errno = EBADF;
    return fail(error, "cannot write ", path, ", the standard output, which was closed when the program started");
  }
  const SigpipeIgnored sigpipe_ignored;
  std::fflush(fd == STDOUT_FILENO ? stdout : stderr);
  if (!write_all(fd, bytes, Seam::on)) return fail(error, "cannot write ", path);
  return true;
}

// Devices and pipes (a FIFO, a terminal) cannot be replaced by a rename; the
// bytes go straight to them. The open does not wait: a FIFO that nobody reads
// would hold the program, and the codes, for good. The writes then wait as usual.
bool write_directly(const std::string& path, std::string_view bytes, std::string& error) {
  const SigpipeIgnored sigpipe_ignored;
  UniqueFd out(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!out.valid() && errno == ENXIO) return fail(error, "cannot write ", path, ", a pipe that no program reads");
  if (!out.valid()) return fail(error, "cannot open ", path);
  const int flags = ::fcntl(out.get(), F_GETFL);
  if (flags < 0 || ::fcntl(out.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return fail(error, "cannot write ", path);
  if (!write_all(out.get(), bytes, Seam::on)) return fail(error, "cannot write ", path);
  if (!out.close_checked(Seam::on)) return fail(error, "cannot close ", path);
  return true;
}

// Makes a new file in `dir` named STEM + six random characters + ".dat"; its
// name goes to `path`. Allocates nothing, so that it also serves a save that
// ran out of memory.
UniqueFd make_temp_file_in(const char* dir, std::string_view stem, std::span<char> path) {
  std::size_t dir_length = std::strlen(dir);
  while (dir_length > 1 && dir[dir_length - 1] == '/') --dir_length;
  const int length = std::snprintf(path.data(), path.size(), "%.*s/%.*sXXXXXX.dat", static_cast<int>(dir_length), dir,
                                   static_cast<int>(stem.size()), stem.data());
  if (length < 0 || static_cast<std::size_t>(length) >= path.size()) return UniqueFd();
  constexpr int suffix_length = 4;  // ".dat"
  return UniqueFd(::mkostemps(path.data(), suffix_length, O_CLOEXEC));
}

// A new file in the first of `places` (null or empty ones skipped) where it
// can be made and `fill` succeeds on it; its name goes to `path`. A file whose
// filling failed (a full disk, an error midway) is removed and the next place
// tried, so that no partial copy stays behind. Allocates nothing.
template <typename Fill>
UniqueFd make_filled_temp_file(std::span<const char* const> places, std::string_view stem, std::span<char> path,
                               Fill fill) {
  for (const char* dir : places) {
    if (dir == nullptr || *dir == '\0') continue;
    UniqueFd made = make_temp_file_in(dir, stem, path);
    if (!made.valid()) continue;
    if (fill(made.get())) return made;
    const int reason = errno;
    ::unlink(path.data());
    errno = reason;
  }
  if (!path.empty()) path[0] = '\0';
  return UniqueFd();
}

// Appends the bytes of `fd` from `offset` to its end to `bytes`.
bool append_from(int fd, std::int64_t offset, std::string& bytes) {
  std::array<char, 65536> chunk = {};
  for (;;) {
    const ssize_t count = ::pread(fd, chunk.data(), chunk.size(), static_cast<off_t>(offset));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    if (count == 0) return true;
    bytes.append(chunk.data(), static_cast<std::size_t>(count));
    offset += count;
  }
}

// The user's state folder for the program ($XDG_STATE_HOME/morvilka, by
// default ~/.local/state/morvilka) in `name`, NUL-terminated; its length, or
// 0 when there is no home to put it in. Allocates nothing.
int state_folder_name(std::span<char> name) {
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  int length = -1;
  // Without its trailing slashes, so that messages never name "state//morvilka".
  const auto trimmed_length = [](const char* folder) {
    std::size_t end = std::strlen(folder);
    while (end > 0 && folder[end - 1] == '/') --end;
    return static_cast<int>(end);
  };
  // A relative XDG_STATE_HOME is to be ignored, as the base directory rules say.
  if (state != nullptr && state[0] == '/') {
    length = std::snprintf(name.data(), name.size(), "%.*s/morvilka", trimmed_length(state), state);
  } else if (home != nullptr && home[0] == '/') {
    length = std::snprintf(name.data(), name.size(), "%.*s/.local/state/morvilka", trimmed_length(home), home);
  }
  return length > 0 && static_cast<std::size_t>(length) < name.size() ? length : 0;
}

// Where rescue files go, in order: the user's state folder, which a reboot
// keeps ($XDG_STATE_HOME/morvilka, by default ~/.local/state/morvilka, made
// when missing), then the temporary directory, then /tmp. A place that cannot
// be written, is full or fails midway passes the rescue on to the next.
// Allocates nothing, so that it also serves a save that ran out of memory.
class RescuePlaces {
 public:
  RescuePlaces() {
    if (make_state_folder()) places_[0] = state_folder_.data();
    places_[1] = std::getenv("TMPDIR");
  }
  RescuePlaces(const RescuePlaces&) = delete;
  RescuePlaces& operator=(const RescuePlaces&) = delete;
  RescuePlaces(RescuePlaces&&) = delete;
  RescuePlaces& operator=(RescuePlaces&&) = delete;
  ~RescuePlaces() = default;
  [[nodiscard]] std::span<const char* const> all() const { return places_; }
  [[nodiscard]] const char* state_folder() const { return places_.front(); }

 private:
  // The folder's name in state_folder_, and the folders on its way made
  // (only the user may enter them); false when there is no home to put it in.
  bool make_state_folder() {
    const int length = state_folder_name(state_folder_);
    if (length <= 0) return false;
    constexpr mode_t private_folder = 0700;
    for (int at = 1; at < length; ++at) {
      if (state_folder_.at(static_cast<std::size_t>(at)) != '/') continue;
      state_folder_.at(static_cast<std::size_t>(at)) = '\0';
      ::mkdir(state_folder_.data(), private_folder);
      state_folder_.at(static_cast<std::size_t>(at)) = '/';
    }
    ::mkdir(state_folder_.data(), private_folder);
    return true;
  }

  std::array<char, 4096> state_folder_ = {};
  std::array<const char*, 3> places_ = {nullptr, nullptr, "/tmp"};
};

// Whether `dir` lets files be added but never removed or renamed (chattr +a):
// a temporary file made there could neither replace the old file nor go away.
bool folder_only_grows(const std::string& dir) {
#if defined(__linux__)
  const UniqueFd folder(::open(dir.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY));
  int flags = 0;
  return folder.valid() && ::ioctl(folder.get(), FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
#else
  static_cast<void>(dir);
  return false;
#endif
}

// The stem of a save's temporary file, before mkostemp's six random
// characters. It says what the file is, so that no user's file is named so:
// the sweep below removes by this name alone (with the owner and the age),
// since the bytes of a save are any picture, table or position file and tell
// nothing. A stem that ended in "-" after a word a user might choose would
// take ".morvilka-config" for a leftover. It is short and fixed, so that the
// name fits wherever the file's own name does.
constexpr std::string_view temporary_stem = ".morvilka-unfinished-save-";

// The temporary files of saves that never finished (the program was killed):
// the stem and six random characters, ours, untouched for more than a day. A
// save removes them from its folder before making its own. Leftovers under an
// older, shorter stem are no longer told from a user's files, and stay.
void remove_stale_temporaries(const std::string& dir) {
  constexpr std::size_t random_length = 6;
  constexpr std::time_t day_s = std::time_t{24} * 60 * 60;
  const std::time_t now_s = std::time(nullptr);
  std::error_code failed;
  for (const auto& entry : std::filesystem::directory_iterator(dir, failed)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(temporary_stem) || name.size() != temporary_stem.size() + random_length) continue;
    struct stat status {};
    if (::lstat(entry.path().c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid() ||
        status.st_mtim.tv_sec > now_s - day_s) {
      continue;
    }
    ::unlink(entry.path().c_str());
  }
}

// Copies the extended attributes, the ACLs among them, of `from` to `to`, and
// drops an access ACL that `to` got from its folder but `from` does not have.
// False when any of them cannot be carried over.
bool copy_extended_attributes(int from, int to) {
#if defined(__linux__)
  const ssize_t list_bytes = ::flistxattr(from, nullptr, 0);
  if (list_bytes < 0) return errno == ENOTSUP;
  std::vector<char> names(static_cast<std::size_t>(list_bytes) + 1, '\0');
  if (::flistxattr(from, names.data(), names.size() - 1) != list_bytes) return false;
  bool has_access_acl = false;
  for (std::size_t at = 0; at < static_cast<std::size_t>(list_bytes); at += std::strlen(&names[at]) + 1) {
    const char* name = &names[at];
    has_access_acl = has_access_acl || std::strcmp(name, "system.posix_acl_access") == 0;
    const ssize_t value_bytes = ::fgetxattr(from, name, nullptr, 0);
    if (value_bytes < 0) return false;
    std::vector<char> value(static_cast<std::size_t>(value_bytes) + 1);
    const ssize_t got = ::fgetxattr(from, name, value.data(), value.size() - 1);
    if (got < 0 || ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(got), 0) != 0) return false;
  }
  return has_access_acl || ::fremovexattr(to, "system.posix_acl_access") == 0 || errno == ENODATA ||
         errno == ENOTSUP;
#else
  static_cast<void>(from);
  static_cast<void>(to);
  return true;
#endif
}

// Whether the new file `temp` can take the place of `old` with nothing lost:
// one name only, and the same owner, group, mode, ACLs and extended
// attributes, which it is given here.
bool takes_the_place_of(int old_fd, const struct stat& old, int temp) {
  if (old.st_nlink != 1 || !copy_extended_attributes(old_fd, temp)) return false;
  if (::fchown(temp, old.st_uid, old.st_gid) != 0) return false;
  // After the owner, which clears the set-id bits; an ACL's mask is the group bits.
  const auto mode = static_cast<mode_t>(old.st_mode & 07777U);
  if (::fchmod(temp, mode) != 0) return false;
  struct stat made {};
  return ::fstat(temp, &made) == 0 && made.st_uid == old.st_uid && made.st_gid == old.st_gid &&
         (made.st_mode & 07777U) == mode;
}

// A copy of the whole old file (`old_fd`, `old` its status) in a new file
// beside it, named as it with ".morvilka-old" (numbered when that is taken),
// or in the rescue folder when its folder takes none. Its path goes to `copy_path`.
bool copy_old_beside(int old_fd, const struct stat& old, const std::string& path, std::string& copy_path,
                     std::string& error) {
  const auto mode = static_cast<mode_t>(old.st_mode & 0666U);
  constexpr int most_numbers = 99;
  for (int number = 1; number <= most_numbers; ++number) {
    std::string name = path + ".morvilka-old";
    if (number > 1) name.append("-").append(std::to_string(number));
    UniqueFd copy(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode));
    if (!copy.valid() && errno == EEXIST) continue;
    if (!copy.valid()) break;
    RemovedUnlessKept made(name.c_str());
    if (fault(Seam::on, "copy-old", ENOSPC) || !copy_contents(old_fd, copy.get(), Seam::off) ||
        !sync_file(copy.get(), Seam::off) || !copy.close_checked(Seam::off)) {
      break;
    }
    made.keep();
    std::error_code failed;
    copy_path = std::filesystem::absolute(name, failed).string();
    if (failed) copy_path = name;
    return true;
  }
  std::array<char, 4096> name = {};
  UniqueFd copy = make_filled_temp_file(RescuePlaces().all(), "morvilka-old-", name, [&](int fd) {
    return !fault(Seam::on, "copy-old", ENOSPC) && copy_contents(old_fd, fd, Seam::off) && sync_file(fd, Seam::off);
  });
  RemovedUnlessKept made(name.data());
  if (!copy.valid() || !copy.close_checked(Seam::off)) {
    return fail(error, "cannot keep a copy of ", path, " before replacing it");
  }
  made.keep();
  copy_path = name.data();
  return true;
}

// The copy of a file that is rewritten in place: first made as
// morvilka-copying-XXXXXX.dat, then, complete and on disk, renamed to
// morvilka-backup-DEVICE-INODE-XXXXXX.dat after the file it keeps, so that a
// run after a rewrite that was cut short finds it (copies_of_interrupted_rewrites).
constexpr std::string_view copying_stem = "morvilka-copying-";
constexpr std::string_view backup_stem = "morvilka-backup-";

// "morvilka-backup-DEVICE-INODE-" for the file of `status`.
std::string backup_prefix_for(const struct stat& status) {
  return std::string(backup_stem) + std::to_string(status.st_dev) + "-" + std::to_string(status.st_ino) + "-";
}

// Renames the complete copy `name` (of the file open on `fd`) after that
// file; `name` then holds the new name. Left as it is when that fails.
void name_for_the_file(int fd, std::span<char> name) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return;
  const std::string copying(name.data());
  const std::size_t stem_at = copying.rfind(copying_stem);
  if (stem_at == std::string::npos) return;
  const std::string named = copying.substr(0, stem_at) + backup_prefix_for(status) +
                            copying.substr(stem_at + copying_stem.size());
  if (named.size() >= name.size() || ::rename(copying.c_str(), named.c_str()) != 0) return;
  std::memcpy(name.data(), named.c_str(), named.size() + 1);
}

// The old file rewritten through its own descriptor: taken when a rename could
// not keep all that the file has, or is refused. A copy of the old bytes is
// kept in the temporary directory until the new ones are on disk; after a
// failure the old bytes are put back, or, if even that fails, the copy stays
// and the message names it. `readable` is false for a file we may write but
// not read: it gets no copy, as we could not make one.
bool rewrite_in_place(UniqueFd old, bool readable, const std::string& path, std::string_view bytes,
                      std::string& error) {
  constexpr std::string_view in_place = " (rewriting it in place)";
  std::array<char, 4096> backup_name = {};
  UniqueFd backup;
  if (readable) {
    // In the state folder, which a reboot keeps, then the temporary
    // directory, then the file's own folder (where there is room for the file
    // already), then /tmp.
    const std::string own_folder = directory_of(path);
    const char* tmpdir = std::getenv("TMPDIR");
    const RescuePlaces rescue_places;
    const std::array<const char*, 4> places = {rescue_places.state_folder(),
                                               tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp",
                                               folder_only_grows(own_folder) ? nullptr : own_folder.c_str(), "/tmp"};
    // The copy is on disk before the first new byte reaches the old file; its
    // sync is a step of its own, so that the in-place steps' faults leave it alone.
    backup = make_filled_temp_file(places, copying_stem, backup_name, [&](int fd) {
      return !fault(Seam::on, "backup", ENOSPC) && copy_contents(old.get(), fd, Seam::off) &&
             sync_file(fd, Seam::on, "backup-fsync");
    });
    if (!backup.valid()) return fail(error, "cannot keep a copy of ", path, " before rewriting it in place");
    name_for_the_file(old.get(), backup_name);
  }
  RemovedUnlessKept backup_file(backup_name.data(), &error);
  const bool rewritten = [&] {
    if (!write_all(old.get(), bytes, Seam::on, 0)) return fail(error, "cannot write ", path, in_place);
    if (!truncate_file(old.get(), bytes.size(), Seam::on)) return fail(error, "cannot truncate ", path, in_place);
    if (!sync_file(old.get(), Seam::on)) return fail(error, "cannot sync ", path, in_place);
    return true;
  }();
  if (rewritten) {
    if (!old.close_checked(Seam::on)) return fail(error, "cannot close ", path, in_place);
    return true;
  }
  if (backup.valid() && copy_contents(backup.get(), old.get(), Seam::off) && sync_file(old.get(), Seam::off)) {
    error += "; its old contents are back";
  } else if (backup.valid()) {
    backup_file.keep();
    error += std::string("; its old contents are in ") + backup_name.data();
  }
  return false;
}

// A new file in a folder that keeps every name: written straight under its
// own name, since a temporary one could not be renamed. A partial file that
// cannot be removed after a failure is named in the message.
bool create_in_place(const std::string& path, std::string_view bytes, std::string& error) {
  UniqueFd out(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
  if (!out.valid()) return fail(error, "cannot create ", path);
  RemovedUnlessKept partial(path.c_str(), &error, Seam::on);
  if (!write_all(out.get(), bytes, Seam::on)) return fail(error, "cannot write ", path);
  if (!sync_file(out.get(), Seam::on)) return fail(error, "cannot sync ", path);
  if (!out.close_checked(Seam::on)) return fail(error, "cannot close ", path);
  partial.keep();
  return true;
}

bool may_rewrite_after_refused_rename(int reason) {
  return reason == EACCES || reason == EPERM || reason == EBUSY || reason == EXDEV;
}

os::SaveResult result_of(bool saved) { return saved ? os::SaveResult::saved : os::SaveResult::failed; }

os::SaveResult replace_regular_file(UniqueFd old_file, const struct stat& existing, bool readable,
                                    const std::string& target, std::string_view bytes, std::string& error);

// The name of the lock file that saves in one folder share while they check
// and replace; hidden, and saying what it is.
constexpr std::string_view lock_name = ".morvilka-save-lock";

// Held while a save checks that the old file is unchanged and replaces it, so
// that of any number of saves of one file at once each sees the ones before
// it. An exclusive flock on a lock file in the file's folder, made for the
// save and removed after it; a lock file that the save before removed while
// this one waited is no lock any more, and is made anew. Where the folder
// takes no new file, or keeps every name (chattr +a), the file itself is
// locked instead, when it exists.
class SaveLock {
 public:
  SaveLock(const std::string& dir, const std::string& target) {
    if (!folder_only_grows(dir)) {
      const std::string path = dir + "/" + std::string(lock_name);
      for (;;) {
        UniqueFd lock(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0600));
        if (!lock.valid()) break;
        if (!lock_exclusively(lock.get())) return;
        struct stat held {};
        struct stat named {};
        if (::fstat(lock.get(), &held) == 0 && ::stat(path.c_str(), &named) == 0 && same_file(held, named)) {
          fd_ = std::move(lock);
          path_ = path;
          return;
        }
      }
    }
    UniqueFd file(::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!file.valid()) file = UniqueFd(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (file.valid() && lock_exclusively(file.get())) fd_ = std::move(file);
  }
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;
  SaveLock(SaveLock&&) = delete;
  SaveLock& operator=(SaveLock&&) = delete;
  // Removed while still held, so that no save can take a lock file that is
  // going away; closing then lets the next one go.
  ~SaveLock() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }

 private:
  static bool lock_exclusively(int fd) {
    int result = -1;
    do {
      result = ::flock(fd, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    return result == 0;
  }

  UniqueFd fd_;
  std::string path_;
};

// A regular file, existing or not, at the end of its links: the temporary
// file and rename where they keep everything, else the in-place rewrite.
os::SaveResult save_regular_file(const std::string& path, std::string_view bytes, const os::SaveRules& rules,
                                 std::string& error) {
  std::string target;
  if (!resolve_links(path, target, error)) return os::SaveResult::failed;
  const SaveLock lock(directory_of(target), target);
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (!exists && errno != ENOENT) return result_of(fail(error, "cannot look up ", target));
  if (exists && rules.keep_a_file_that_is_not_empty && existing.st_size > 0) return os::SaveResult::kept_not_empty;
  if (rules.must_still_be && (!exists || identity_of(existing) != *rules.must_still_be)) {
    return os::SaveResult::kept_changed;
  }

  // Opening the old file for writing (without truncating) is the exact test
  // of whether the user may change it; a rename alone would replace a
  // read-only file too. The descriptor also serves the in-place rewrite.
  UniqueFd old_file;
  bool readable = true;
  if (exists) {
    old_file = UniqueFd(::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY));
    if (!old_file.valid() && errno == EACCES) {
      readable = false;
      old_file = UniqueFd(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    }
    if (!old_file.valid()) return result_of(fail(error, "cannot write ", target));
  }

  std::string with_old_end;
  if (old_file.valid() && readable && rules.keep_old_bytes_from) {
    with_old_end.assign(bytes);
    if (!append_from(old_file.get(), *rules.keep_old_bytes_from, with_old_end)) {
      return result_of(fail(error, "cannot read the end of ", target, ", which the save keeps"));
    }
    bytes = with_old_end;
  }
  if (old_file.valid() && readable && rules.copy_old_to != nullptr) {
    std::string& copy_path = *rules.copy_old_to;
    if (!copy_old_beside(old_file.get(), existing, target, copy_path, error)) return os::SaveResult::failed;
    // Only a save that replaced the old file needs the copy.
    RemovedUnlessKept copy(copy_path.c_str());
    const os::SaveResult result = replace_regular_file(std::move(old_file), existing, readable, target, bytes, error);
    if (result == os::SaveResult::saved) {
      copy.keep();
    } else {
      copy_path.clear();
    }
    return result;
  }
  return replace_regular_file(std::move(old_file), existing, readable, target, bytes, error);
}

// The replacing itself, once the rules let it: `old_file` is the old file
// opened for writing (not valid when there is none), `existing` its status.
os::SaveResult replace_regular_file(UniqueFd old_file, const struct stat& existing, bool readable,
                                    const std::string& target, std::string_view bytes, std::string& error) {
  const bool exists = old_file.valid();
  const std::string dir = directory_of(target);
  // Where no rename can work, no temporary file is made that could not go away again.
  if (folder_only_grows(dir)) {
    if (old_file.valid()) return result_of(rewrite_in_place(std::move(old_file), readable, target, bytes, error));
    return result_of(create_in_place(target, bytes, error));
  }
  remove_stale_temporaries(dir);
  std::vector<char> temp_name = c_buffer(dir + "/" + std::string(temporary_stem) + "XXXXXX");
  UniqueFd out(fault(Seam::on, "tempfile", EACCES) ? -1 : ::mkostemp(temp_name.data(), O_CLOEXEC));
  if (!out.valid()) {
    if (old_file.valid()) return result_of(rewrite_in_place(std::move(old_file), readable, target, bytes, error));
    // The likeliest slip of all, a folder mistyped or not made yet, said plainly.
    if (errno == ENOENT) {
      error = "the folder " + dir + " does not exist";
      return os::SaveResult::failed;
    }
    return result_of(fail(error, "cannot create a temporary file in ", dir));
  }
  RemovedUnlessKept temp(temp_name.data(), &error, Seam::on);
  if (exists && !takes_the_place_of(old_file.get(), existing, out.get())) {
    temp.remove_now();
    return result_of(rewrite_in_place(std::move(old_file), readable, target, bytes, error));
  }
  // As a plain fopen would create it.
  if (!exists && ::fchmod(out.get(), static_cast<mode_t>(0666U & ~static_cast<unsigned>(current_umask()))) != 0) {
    return result_of(fail(error, "cannot set the permissions of ", target));
  }
  // The messages name the file the user asked for, not the temporary one.
  if (!write_all(out.get(), bytes, Seam::on)) return result_of(fail(error, "cannot write ", target));
  if (!sync_file(out.get(), Seam::on)) return result_of(fail(error, "cannot sync ", target));
  if (!out.close_checked(Seam::on)) return result_of(fail(error, "cannot close ", target));
  if (fault(Seam::on, "rename", EIO) || ::rename(temp.path(), target.c_str()) != 0) {
    if (old_file.valid() && may_rewrite_after_refused_rename(errno)) {
      return result_of(rewrite_in_place(std::move(old_file), readable, target, bytes, error));
    }
    return result_of(fail(error, "cannot replace ", target));
  }
  temp.keep();
  sync_directory(dir);
  return os::SaveResult::saved;
}

}  // namespace

namespace os {

std::optional<FileIdentity> identify_file(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return identity_of(status);
}

HeldFile::HeldFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)) {
  struct stat status {};
  if (fd_ >= 0 && ::fstat(fd_, &status) == 0) identity_ = identity_of(status);
  // Only a regular file is held: a pipe or a device held open by a reader
  // that never reads would change what its other ends see.
  if (fd_ >= 0 && !S_ISREG(status.st_mode)) ::close(std::exchange(fd_, -1));
}

HeldFile::HeldFile(HeldFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), identity_(std::exchange(other.identity_, std::nullopt)) {}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept {
  std::swap(fd_, other.fd_);
  std::swap(identity_, other.identity_);
  return *this;
}

HeldFile::~HeldFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool holds_bytes_a_save_replaces(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0 &&
         own_stream_of(status) < 0;
}

bool are_one_file(const std::string& one, const std::string& other) {
  struct stat one_status {};
  struct stat other_status {};
  const bool one_exists = ::stat(one.c_str(), &one_status) == 0;
  const bool other_exists = ::stat(other.c_str(), &other_status) == 0;
  if (one_exists && other_exists) return same_file(one_status, other_status);
  if (one_exists != other_exists) return false;
  std::error_code failed;
  const std::filesystem::path one_resolved = std::filesystem::weakly_canonical(one, failed);
  if (failed) return one == other;
  const std::filesystem::path other_resolved = std::filesystem::weakly_canonical(other, failed);
  return failed ? one == other : one_resolved == other_resolved;
}

SaveResult save_file(const std::string& path, std::string_view bytes, const SaveRules& rules, std::string& error) {
  error.clear();
  if (fault_injected("memory")) throw std::bad_alloc();
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    const int own_stream = own_stream_of(status);
    if (own_stream >= 0) return result_of(write_to_own_stream(own_stream, path, bytes, error));
    if (S_ISDIR(status.st_mode)) {
      errno = EISDIR;
      return result_of(fail(error, "cannot save to ", path));
    }
    if (!S_ISREG(status.st_mode)) return result_of(write_directly(path, bytes, error));
  }
  return save_regular_file(path, bytes, rules, error);
}

bool replace_file(const std::string& path, std::string_view bytes, std::string& error) {
  return save_file(path, bytes, SaveRules{}, error) == SaveResult::saved;
}

bool write_rescue_file(std::string_view stem, std::string_view bytes, std::span<char> path) {
  if (fault(Seam::on, "rescue", ENOSPC)) return false;
  UniqueFd out = make_filled_temp_file(RescuePlaces().all(), stem, path, [&](int fd) {
    return write_all(fd, bytes, Seam::off) && sync_file(fd, Seam::off);
  });
  if (!out.valid()) return false;
  RemovedUnlessKept rescue(path.data());
  if (!out.close_checked(Seam::off)) return false;
  rescue.keep();
  return true;
}

std::string write_rescue_file(std::string_view stem, std::string_view bytes) {
  std::array<char, 4096> path = {};
  return write_rescue_file(stem, bytes, path) ? std::string(path.data()) : std::string();
}

std::vector<std::string> copies_of_interrupted_rewrites(const std::string& path) {
  std::vector<std::string> copies;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return copies;
  const std::string prefix = backup_prefix_for(status);
  std::array<char, 4096> state_folder = {};
  const char* tmpdir = std::getenv("TMPDIR");
  const std::array<std::string, 4> places = {state_folder_name(state_folder) > 0 ? state_folder.data() : "",
                                             tmpdir != nullptr ? tmpdir : "", directory_of(path), "/tmp"};
  for (const std::string& place : places) {
    if (place.empty()) continue;
    // Each name is compared where it lies: a busy /tmp holds thousands.
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(place.c_str()), ::closedir);
    if (!folder) continue;
    // readdir_r is deprecated; readdir is safe on a stream of one's own.
    // cppcheck-suppress readdirCalled
    while (const dirent* entry = ::readdir(folder.get())) {
      if (std::string_view(entry->d_name).substr(0, prefix.size()) != prefix) continue;
      std::error_code failed;
      std::string copy = std::filesystem::absolute(std::filesystem::path(place) / entry->d_name, failed).string();
      if (std::find(copies.begin(), copies.end(), copy) == copies.end()) copies.push_back(std::move(copy));
    }
  }
  return copies;
}

void use_usual_file_mask() { ::umask(S_IWGRP | S_IWOTH); }

}  // namespace os
