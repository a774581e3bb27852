// The runner's engine: flies one scenario with its timed inputs and reports on a stream.
#pragma once

#include <csignal>
#include <ostream>

#include "options.h"

namespace runner {

// The signal (SIGINT, SIGTERM) that asks the flight to stop at the end of the frame; 0 while none has. Set by
// kq2sim's signal handler.
extern volatile std::sig_atomic_t stop_signal;

// Flies the scenario of `options` until its --until condition or for its simulation time, pressing the timed
// keys and answering the input boxes on time, printing every event as it happens and a summary at the end,
// and writing the telemetry and the saved scenario that `options` asks for. Returns the process exit status
// (0, 2 when the --until condition was not met, 128 + the signal when stop_signal stopped the flight, which
// still writes what was asked). Throws UsageError for input it cannot fly, found before the flight; throws
// sim::Error for a malformed file, and at the end of a flight whose state stopped being a number or that could
// not write what it was asked, one line per cause, having written every other output.
int Fly(const Options &options, std::ostream &out);

}  // namespace runner
