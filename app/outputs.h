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

// A file a run reads, and what it is in words ("the scenario being read").
struct Input {
  std::filesystem::path file;
  std::string what;
};

// The outputs `options` asks for, in the order of --help.
std::vector<Output> OutputsOf(const Options &options);

// Throws UsageError with one line ("--save /x/y.scn: cannot write it: its folder /x does not exist", "--plot
// a.png: it is the file --save writes") for the first output that cannot be written as asked: one that is no
// regular file or cannot be made, names an input or another output, or lies among the files of the root folder
// that the simulator reads (its Config/, Modules/, Meshes/, Script/, Sound/ and Textures/ folders, its .cfg
// files, the runner itself).
void CheckFiles(const std::vector<Output> &outputs, const std::vector<Input> &inputs,
                const std::filesystem::path &root);
// CheckFiles for one flight's outputs, its scenario and log.
void CheckOutputs(const Options &options, const std::filesystem::path &scenario, const std::filesystem::path &log);

// The text of an input file the runner reads itself (--spreads, --merge), opened once without waiting on it and
// checked as opened: a regular file of at most `max_bytes`. Throws UsageError "OPTION: cannot read FILE: why".
std::string ReadInput(const std::filesystem::path &file, const char *option, std::size_t max_bytes);

// The surface as a PNG file, through sim::SafeFile. Throws sim::Error "cannot write FILE: why".
void WritePng(cairo_surface_t *surface, const std::filesystem::path &file);

}  // namespace runner
