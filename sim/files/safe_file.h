// Every file the stand-in and its runner write (a saved scenario, telemetry, pictures, the log, a module's
// output) goes through SafeFile: the text goes to a fresh temporary file beside the target, created
// exclusively so that nothing planted there (a link, a file of another run) is ever written through; every
// write and the close are checked, the data is flushed to disk, and only then is the temporary file renamed
// over the target. A run that fails on the way leaves the old file as it was and says which file and why.
// A target that exists and is no regular file (a device, a link, a folder) is refused: writing there would
// replace it or write through it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace sim {

// Why `target` cannot be written, in words ("... is a symbolic link, not a regular file"); empty when it
// can be, as far as can be told without writing: the target is absent or a regular file, and its folder is
// a folder this process may create files in.
std::string WhyNotWritable(const std::filesystem::path &target);

// Whether two paths name the same file: the same device and inode where both exist, else the same path once
// made absolute and free of links, "." and "..".
bool SameFile(const std::filesystem::path &a, const std::filesystem::path &b);

class SafeFile {
 public:
  // Creates the temporary file beside `target`. Throws sim::Error "cannot write TARGET: why" when the target
  // is no regular file or the temporary file cannot be made.
  explicit SafeFile(std::filesystem::path target);
  // One not committed removes its temporary file and leaves the target as it was.
  ~SafeFile();
  SafeFile(const SafeFile &) = delete;
  SafeFile &operator=(const SafeFile &) = delete;

  // Buffered; the first error is kept and reported by Commit, later writes are dropped.
  void Write(std::string_view text);
  // Writes what is buffered, flushes it to disk, closes and renames the file over the target. Throws
  // sim::Error "cannot write TARGET: why" on any failure, having removed the temporary file.
  void Commit();
  // Gives up: the temporary file goes, the target stays as it was.
  void Abandon();

  const std::filesystem::path &target() const { return target_; }
  bool failed() const { return err_ != 0; }

 private:
  void Flush();
  void WriteAll(std::string_view text);
  [[noreturn]] void Fail(const std::string &why);

  std::filesystem::path target_;
  std::string temp_;
  int fd_ = -1;
  int slot_ = -1;  // in the table of temporary files a signal removes
  int err_ = 0;    // errno of the first failed write
  std::string buffer_;
};

// The whole of `text` as the file `target`, through a SafeFile.
void WriteFileSafely(const std::filesystem::path &target, std::string_view text);

// Whether Commit waits for the data to be on disk (fsync), as it does unless told otherwise. Only a process
// whose files are scratch that nobody keeps (a fuzz target, which writes thousands a minute) turns it off.
void SetFlushToDisk(bool on);

// Removes every temporary file not yet committed; safe to call from a signal handler (a second interrupt ends
// the process at once, and leaves no half-written temporary file behind).
void RemoveTemporaryFiles() noexcept;

}  // namespace sim
