#include "sim/files/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include "sim/files/error.h"

namespace sim {

namespace fs = std::filesystem;

namespace {

// What a buffer holds before it goes to the file: few writes, without holding a large file in memory.
constexpr size_t kBufferSize = 64 * 1024;

// The temporary files not yet committed, by name, where a signal handler can reach them without allocating.
constexpr int kSlots = 64;
struct Slot {
  volatile std::sig_atomic_t used = 0;
  char path[4096] = {};
};
Slot slots[kSlots];

bool flush_to_disk = true;

int Register(const std::string &path) {
  if (path.size() >= sizeof slots[0].path) return -1;
  for (int i = 0; i < kSlots; ++i) {
    if (slots[i].used) continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].used = 1;
    return i;
  }
  return -1;
}

void Unregister(int &slot) {
  if (slot >= 0) slots[slot].used = 0;
  slot = -1;
}

std::string Reason(int err) { return std::strerror(err); }

fs::path FolderOf(const fs::path &target) {
  return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

// The kind of a file that is not a regular one, in words.
std::string NotRegular(const struct stat &st) {
  const char *kind = S_ISLNK(st.st_mode)    ? "a symbolic link"
                     : S_ISDIR(st.st_mode)  ? "a folder"
                     : S_ISCHR(st.st_mode)  ? "a character device"
                     : S_ISBLK(st.st_mode)  ? "a block device"
                     : S_ISFIFO(st.st_mode) ? "a named pipe"
                     : S_ISSOCK(st.st_mode) ? "a socket"
                                            : "not a file";
  return std::string("it is ") + kind + ", not a regular file";
}

// Why the target as it is now cannot be replaced; empty when it can.
std::string TargetProblem(const fs::path &target) {
  struct stat st;
  if (::lstat(target.c_str(), &st) == 0) return S_ISREG(st.st_mode) ? "" : NotRegular(st);
  return errno == ENOENT ? "" : Reason(errno);
}

mode_t NewFileMode(const fs::path &target) {
  struct stat st;
  if (::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
  // The process's umask can only be read by setting it.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::string WhyNotWritable(const fs::path &target) {
  if (target.empty() || !target.has_filename()) return "it names no file";
  if (std::string problem = TargetProblem(target); !problem.empty()) return problem;
  const fs::path folder = FolderOf(target);
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) {
    return errno == ENOENT ? "its folder " + folder.string() + " does not exist"
                           : "its folder " + folder.string() + ": " + Reason(errno);
  }
  if (!S_ISDIR(st.st_mode)) return folder.string() + " is not a folder";
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    return "its folder " + folder.string() + " cannot be written (" + Reason(errno) + ")";
  }
  return "";
}

bool SameFile(const fs::path &a, const fs::path &b) {
  struct stat sa, sb;
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0) {
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
  std::error_code ea, eb;
  const fs::path ca = fs::weakly_canonical(fs::absolute(a, ea), ea);
  const fs::path cb = fs::weakly_canonical(fs::absolute(b, eb), eb);
  if (ea || eb) return fs::absolute(a).lexically_normal() == fs::absolute(b).lexically_normal();
  return ca == cb;
}

SafeFile::SafeFile(fs::path target) : target_(std::move(target)) {
  if (const std::string why = WhyNotWritable(target_); !why.empty()) {
    throw Error("cannot write " + target_.string() + ": " + why);
  }
  std::string name = FolderOf(target_).string();
  name += "/.";
  name += target_.filename().string();
  name += ".XXXXXX";
  std::vector<char> buf(name.begin(), name.end());
  buf.push_back('\0');
  // mkostemp creates the file with O_CREAT | O_EXCL: a name taken by anything, a link included, is not used.
  fd_ = ::mkostemp(buf.data(), O_CLOEXEC);
  if (fd_ < 0) throw Error("cannot write " + target_.string() + ": " + Reason(errno));
  temp_ = buf.data();
  slot_ = Register(temp_);
  ::fchmod(fd_, NewFileMode(target_));
  buffer_.reserve(kBufferSize);
}

SafeFile::~SafeFile() { Abandon(); }

void SafeFile::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  Unregister(slot_);
}

// The buffer never grows past its first size: a text that does not fit goes after what is buffered.
void SafeFile::Write(std::string_view text) {
  if (err_ || fd_ < 0) return;
  if (buffer_.size() + text.size() > kBufferSize) Flush();
  if (text.size() >= kBufferSize) {
    WriteAll(text);
  } else {
    buffer_.append(text);
  }
}

void SafeFile::Flush() {
  WriteAll(buffer_);
  buffer_.clear();
}

void SafeFile::WriteAll(std::string_view text) {
  size_t done = 0;
  while (!err_ && done < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      err_ = n < 0 ? errno : EIO;
    }
  }
}

void SafeFile::Fail(const std::string &why) {
  Abandon();
  throw Error("cannot write " + target_.string() + ": " + why);
}

void SafeFile::Commit() {
  if (fd_ < 0) throw Error("cannot write " + target_.string() + ": the file was already closed");
  Flush();
  if (err_) Fail(Reason(err_));
  if (flush_to_disk && ::fsync(fd_) != 0) Fail(Reason(errno));
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) Fail(Reason(errno));
  // What stands at the target now, not when the file was opened: a link put there meanwhile is refused too.
  if (const std::string problem = TargetProblem(target_); !problem.empty()) Fail(problem);
  if (::rename(temp_.c_str(), target_.c_str()) != 0) Fail(Reason(errno));
  temp_.clear();
  Unregister(slot_);
  // The new name is on disk once its folder is: the best that can be done, and no failure of the write.
  if (!flush_to_disk) return;
  const int dir = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

void WriteFileSafely(const fs::path &target, std::string_view text) {
  SafeFile f(target);
  f.Write(text);
  f.Commit();
}

void SetFlushToDisk(bool on) { flush_to_disk = on; }

void RemoveTemporaryFiles() noexcept {
  for (Slot &s : slots) {
    if (s.used) ::unlink(s.path);
  }
}

}  // namespace sim
