// Shared by the fuzz targets: a World on the built root folder whose log goes to a file of the process's own.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "sim/files/safe_file.h"
#include "sim/world/world.h"

namespace fuzz {

inline std::filesystem::path ScratchDir() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("kq2_fuzz_" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

inline sim::WorldConfig Config(const std::filesystem::path &root) {
  // The log and the saves are scratch: waiting for each on disk would take most of the run's time.
  sim::SetFlushToDisk(false);
  sim::WorldConfig c;
  c.root = root;
  c.log_file = ScratchDir() / "kq2sim.log";
  return c;
}

}  // namespace fuzz
