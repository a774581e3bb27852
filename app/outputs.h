// The files a flight is asked to write (--save, --telemetry, --plot, --hud-text, --hud-png), checked before the
// flight starts so that a run never flies for nothing: each must be writable (sim/files/safe_file.h), and none
// may name an input of the flight (the scenario being read, the simulator log) or another output.
#pragma once

#include <cairo.h>

#include <filesystem>
#include <string>
#include <vector>

#include "options.h"

namespace runner {

struct Output {
  std::string option;  // "--save"
  std::filesystem::path file;
};

// The outputs `options` asks for, in the order of --help.
std::vector<Output> OutputsOf(const Options &options);

// Throws UsageError with one line ("--save /x/y.scn: cannot write it: its folder /x does not exist", "--plot
// a.png is the file --save writes too") for the first output that cannot be written as asked.
void CheckOutputs(const Options &options, const std::filesystem::path &scenario, const std::filesystem::path &log);

// The surface as a PNG file, through sim::SafeFile. Throws sim::Error "cannot write FILE: why".
void WritePng(cairo_surface_t *surface, const std::filesystem::path &file);

}  // namespace runner
