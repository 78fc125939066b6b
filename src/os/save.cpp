// Saving: replace_file and the rescue file (POSIX). Start reading at
// replace_file: how a save picks its path (device, temporary file and rename,
// or rewriting in place) so that no failure ever loses the old file or is
// reported as success. Every save step asks fault_injected first, so the
// fault tests can fail it on purpose.
#include "os/save.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>
#include <vector>

#include "os/fault_seam.h"

namespace {

// Whether a step consults the fault seam: the save does, the rescue file after
// a failed save must not fail for the same injected reason.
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

// A file that is removed again unless kept: the temporary file of a save.
class RemovedUnlessKept {
 public:
  explicit RemovedUnlessKept(std::string path) : path_(std::move(path)) {}
  RemovedUnlessKept(const RemovedUnlessKept&) = delete;
  RemovedUnlessKept& operator=(const RemovedUnlessKept&) = delete;
  RemovedUnlessKept(RemovedUnlessKept&&) = delete;
  RemovedUnlessKept& operator=(RemovedUnlessKept&&) = delete;
  ~RemovedUnlessKept() {
    if (!kept_) ::unlink(path_.c_str());
  }
  [[nodiscard]] const std::string& path() const { return path_; }
  void keep() { kept_ = true; }

 private:
  std::string path_;
  bool kept_ = false;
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

bool write_all(int fd, std::string_view bytes, Seam seam) {
  if (fault(seam, "write", ENOSPC)) return false;
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool sync_file(int fd, Seam seam) {
  if (fault(seam, "fsync", EIO)) return false;
  int result = -1;
  do {
    result = ::fsync(fd);
  } while (result != 0 && errno == EINTR);
  return result == 0;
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

std::string name_in_directory(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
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

// The file at the end of a chain of symbolic links, so that the temporary file
// is made next to it and the rename replaces it rather than the link. A
// relative link is relative to the folder the link is in. A missing file at
// the end is fine: the save creates it, as opening the link for writing would.
bool resolve_links(const std::string& path, std::string& target, std::string& error) {
  constexpr int max_links = 40;  // as many as Linux follows before ELOOP
  std::string current = path;
  for (int followed = 0; followed <= max_links; ++followed) {
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
      target = current;
      return true;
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

// Devices and pipes (/dev/stdout, a FIFO) cannot be replaced by a rename; the
// bytes go straight to them.
bool write_directly(const std::string& path, std::string_view bytes, std::string& error) {
  const SigpipeIgnored sigpipe_ignored;
  UniqueFd out(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
  if (!out.valid()) return fail(error, "cannot open ", path);
  if (!write_all(out.get(), bytes, Seam::on)) return fail(error, "cannot write ", path);
  if (!out.close_checked(Seam::on)) return fail(error, "cannot close ", path);
  return true;
}

// Taken only when no temporary file can be made next to the file (typically a
// folder the user may not write to, holding a file they may write). This is
// the one path where a failure mid-write can damage the old contents, as there
// is no complete copy to fall back to. It is still taken because the
// alternative is not saving at all, and on any failure the caller still keeps
// the codes in a rescue file.
bool rewrite_in_place(UniqueFd out, const std::string& path, std::string_view bytes,
                      std::string& error) {
  constexpr std::string_view in_place = " (rewriting it in place)";
  if (!write_all(out.get(), bytes, Seam::on)) return fail(error, "cannot write ", path, in_place);
  int result = -1;
  do {
    result = ::ftruncate(out.get(), static_cast<off_t>(bytes.size()));
  } while (result != 0 && errno == EINTR);
  if (result != 0) return fail(error, "cannot truncate ", path, in_place);
  if (!sync_file(out.get(), Seam::on)) return fail(error, "cannot sync ", path, in_place);
  if (!out.close_checked(Seam::on)) return fail(error, "cannot close ", path, in_place);
  return true;
}

}  // namespace

namespace os {

bool replace_file(const std::string& path, std::string_view bytes, std::string& error) {
  error.clear();
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    if (S_ISDIR(status.st_mode)) {
      errno = EISDIR;
      return fail(error, "cannot save to ", path);
    }
    return write_directly(path, bytes, error);
  }

  std::string target;
  if (!resolve_links(path, target, error)) return false;
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (!exists && errno != ENOENT) return fail(error, "cannot look up ", target);

  // Opening the old file for writing (without truncating) is the exact test
  // of whether the user may change it; a rename alone would replace a
  // read-only file too. The descriptor also serves the in-place rewrite.
  UniqueFd old_file;
  if (exists) {
    old_file = UniqueFd(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (!old_file.valid()) return fail(error, "cannot write ", target);
  }

  const std::string dir = directory_of(target);
  std::vector<char> temp_name = c_buffer(dir + "/." + name_in_directory(target) + ".XXXXXX");
  UniqueFd out(fault(Seam::on, "tempfile", EACCES) ? -1 : ::mkostemp(temp_name.data(), O_CLOEXEC));
  if (!out.valid()) {
    if (old_file.valid()) return rewrite_in_place(std::move(old_file), target, bytes, error);
    return fail(error, "cannot create a temporary file in ", dir);
  }
  RemovedUnlessKept temp(temp_name.data());

  if (exists) {
    // Best effort: only root may give the file back to another owner.
    [[maybe_unused]] const int chown_result = ::fchown(out.get(), existing.st_uid, existing.st_gid);
  }
  // As a plain fopen would create it, or as the old file was.
  const auto mode = static_cast<mode_t>(
      exists ? (existing.st_mode & 07777U) : (0666U & ~static_cast<unsigned>(current_umask())));
  // The messages name the file the user asked for, not the temporary one.
  if (::fchmod(out.get(), mode) != 0) return fail(error, "cannot set the permissions of ", target);
  if (!write_all(out.get(), bytes, Seam::on)) return fail(error, "cannot write ", target);
  if (!sync_file(out.get(), Seam::on)) return fail(error, "cannot sync ", target);
  if (!out.close_checked(Seam::on)) return fail(error, "cannot close ", target);
  if (fault(Seam::on, "rename", EIO) || ::rename(temp.path().c_str(), target.c_str()) != 0) {
    return fail(error, "cannot replace ", target);
  }
  temp.keep();
  sync_directory(dir);
  return true;
}

std::string write_rescue_file(std::string_view stem, std::string_view bytes) {
  if (fault(Seam::on, "rescue", ENOSPC)) return {};
  std::vector<std::string> dirs;
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir != nullptr && *tmpdir != '\0') dirs.emplace_back(tmpdir);
  dirs.emplace_back("/tmp");
  for (std::string& dir : dirs) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    constexpr int suffix_length = 4;  // ".dat"
    std::vector<char> name = c_buffer(dir + "/" + std::string(stem) + "XXXXXX.dat");
    UniqueFd out(::mkostemps(name.data(), suffix_length, O_CLOEXEC));
    if (!out.valid()) continue;
    RemovedUnlessKept rescue(name.data());
    if (write_all(out.get(), bytes, Seam::off) && sync_file(out.get(), Seam::off) &&
        out.close_checked(Seam::off)) {
      rescue.keep();
      return rescue.path();
    }
  }
  return {};
}

void use_usual_file_mask() { ::umask(S_IWGRP | S_IWOTH); }

}  // namespace os
