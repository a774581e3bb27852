// Command line of kq2sim.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

namespace runner {

struct Options {
  std::filesystem::path root;      // simulator root folder
  std::filesystem::path scenario;  // as given; resolved against the root folder by ResolveScenario
  double fixedstep = 0.02;         // [s]
  double maxsimtime = 600.0;       // [s]
  bool graphics_client = false;    // a stand-in graphics client is loaded
  bool sound = false;              // the stand-in sound add-on is loaded
};

// A command line that cannot be run: one line for standard error.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The options of a command line. Returns nothing when only help was asked for (printed to `out`); throws
// UsageError for anything it cannot run.
std::optional<Options> ParseOptions(int argc, const char *const *argv, const std::filesystem::path &default_root,
                                    std::ostream &out);

// The scenario file: an absolute path as it is, otherwise looked up under the root folder, then under its
// Scenarios/ folder, then relative to the working directory. Throws UsageError when there is none.
std::filesystem::path ResolveScenario(const Options &options);

}  // namespace runner
