#include "root_folder.h"

#include <system_error>

namespace runner {

namespace fs = std::filesystem;

fs::path FindRootFolder(const fs::path &exe_dir) {
  std::error_code ec;
  for (const fs::path &candidate : {exe_dir, exe_dir.parent_path() / "root"}) {
    if (fs::is_directory(candidate / "Config", ec)) return candidate;
  }
  return exe_dir;
}

fs::path DefaultRootFolder() {
  std::error_code ec;
  // The executable's own path, whatever the working directory and however it was started.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return FindRootFolder(ec ? fs::current_path(ec) : exe.parent_path());
}

}  // namespace runner
