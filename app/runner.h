// The runner's engine: flies one scenario and reports on a stream.
#pragma once

#include <ostream>

#include "options.h"

namespace runner {

// Flies the scenario of `options` for its simulation time, printing every event as it happens and a summary
// at the end. Returns the process exit status. Throws sim::Error or UsageError for input it cannot fly.
int Fly(const Options &options, std::ostream &out);

}  // namespace runner
