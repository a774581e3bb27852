// The runner's engine: flies one scenario with its timed inputs and reports on a stream.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include "flight_record.h"
#include "options.h"

namespace sim {
class World;
struct MeshFiles;
}

namespace runner {

// What a flight of a dispersed set changes of the one `options` describe.
struct FlightSetup {
  double density_scale = 1;        // on the atmosphere's density and pressure
  std::filesystem::path log_file;  // the simulator log; empty: kq2sim.log in the root folder
  bool keep_samples = true;        // the course of the flight, for a picture
  std::shared_ptr<sim::MeshFiles> mesh_files;  // the mesh files already parsed by earlier flights; null: none
  // A flight whose stop is "landed" stops at the end of the frame in which the focus vessel has touched down and
  // every figure its mission promises and every one of `wanted` has its value for good (final_at_touchdown,
  // figures.h), rather than flying on until the vessel is at rest; its stop counts as met. It flies on to rest
  // when a promised figure is known only at the end (the time flown, the peaks of the whole flight), or while
  // one of them has no value yet.
  bool stop_when_known = false;
  std::vector<std::string> wanted;
  // The timed keys and inputs (the mission's and the command line's, in time order) before the flight.
  std::function<void(std::vector<TimedKey> &, std::vector<TimedInput> &)> adjust_inputs;
  // The World once the scenario is loaded and the focus set, before the first step.
  std::function<void(sim::World &)> adjust_world;
};

// What a flight came to, for a caller that sums up many.
struct FlightOutcome {
  std::map<std::string, double, std::less<>> figures;  // figures.h names them
  std::vector<std::string> unmet;                      // promised figures not met, in the mission's order
  bool until_met = false, kept = false, script_failed = false;
  bool stopped_when_known = false;  // down with its figures known, before it came to rest (stop_when_known)
  double entry_latitude = 0, entry_longitude = 0;  // [deg] of the focus vessel at the start
  std::vector<Sample> samples;                     // with FlightSetup::keep_samples
};

// The signal (SIGINT, SIGTERM, SIGHUP, a SIGPIPE another process sent) that asks the flight to stop at the end
// of the frame; 0 while none has. Set by kq2sim's signal handler.
extern volatile std::sig_atomic_t stop_signal;
// "SIGINT", ... for the stop signals.
const char *SignalName(int sig);

// Flies the scenario of `options` until its --until condition or for its simulation time, pressing the timed
// keys and answering the input boxes on time, printing every event as it happens and a summary at the end,
// and writing the telemetry and the saved scenario that `options` asks for. Returns the process exit status
// (0, 2 when the --until condition was not met, 128 + the signal when stop_signal stopped the flight, which
// still writes what was asked). Throws UsageError for input it cannot fly, found before the flight; throws
// sim::Error for a malformed file, and at the end of a flight whose state stopped being a number or that could
// not write what it was asked, one line per cause, having written every other output.
int Fly(const Options &options, std::ostream &out);
// The same with `setup` applied and what it came to in `outcome`.
int Fly(const Options &options, std::ostream &out, const FlightSetup &setup, FlightOutcome *outcome);

}  // namespace runner
