#include "options.h"

#include <CLI/CLI.hpp>

namespace runner {

namespace {

const char *const kDefaultScenario = "Scenarios/KQ2/Orbit.scn";

}  // namespace

std::optional<Options> ParseOptions(int argc, const char *const *argv, const std::filesystem::path &default_root,
                                    std::ostream &out) {
  Options options;
  options.root = default_root;
  options.scenario = kDefaultScenario;

  CLI::App app{"kq2sim: flies a scenario in the headless stand-in simulator and reports what happened.\n"
               "With no arguments it flies the default mission from the built root folder.",
               "kq2sim"};
  std::string root = options.root.string(), scenario = options.scenario.string();
  app.add_option("--root", root, "simulator root folder (Config/, Scenarios/, Meshes/, Textures/, Modules/)")
      ->capture_default_str();
  app.add_option("--scenario", scenario, "scenario file, relative to the root folder or its Scenarios/ folder")
      ->capture_default_str();
  app.add_option("--fixedstep", options.fixedstep, "length of every simulation step [s]")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  app.add_option("--maxsimtime", options.maxsimtime, "simulation time to fly [s]")
      ->capture_default_str()
      ->check(CLI::NonNegativeNumber);
  app.add_flag("--graphics-client", options.graphics_client, "load a stand-in graphics client");
  app.add_flag("--sound", options.sound, "load the stand-in sound add-on");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp &) {
    out << app.help();
    return std::nullopt;
  } catch (const CLI::ParseError &e) {
    throw UsageError(e.what());
  }
  options.root = root;
  options.scenario = scenario;
  return options;
}

std::filesystem::path ResolveScenario(const Options &options) {
  namespace fs = std::filesystem;
  const fs::path &scn = options.scenario;
  if (scn.is_absolute()) {
    if (fs::is_regular_file(scn)) return scn;
  } else {
    for (const fs::path &candidate : {options.root / scn, options.root / "Scenarios" / scn, scn}) {
      if (fs::is_regular_file(candidate)) return candidate;
    }
  }
  throw UsageError("scenario not found: " + scn.string());
}

}  // namespace runner
