// The runner's engine: flies one scenario with its timed inputs and reports on a stream.
#pragma once

#include <ostream>

#include "options.h"

namespace runner {

// Flies the scenario of `options` until its --until condition or for its simulation time, pressing the timed
// keys and answering the input boxes on time, printing every event as it happens and a summary at the end,
// and writing the telemetry and the saved scenario that `options` asks for. Returns the process exit status
// (0, or 2 when the --until condition was not met). Throws sim::Error or UsageError for input it cannot fly.
int Fly(const Options &options, std::ostream &out);

}  // namespace runner
