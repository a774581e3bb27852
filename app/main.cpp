// kq2sim: the command-line runner of the stand-in simulator.
#include <unistd.h>

#include <csignal>
#include <iostream>

#include "dispersion.h"
#include "options.h"
#include "root_folder.h"
#include "runner.h"
#include "sim/files/safe_file.h"

namespace {

// The first SIGINT or SIGTERM asks the flight to end at the end of its frame, so that what was asked for is
// still written; a second one ends the process at once, taking the files it was writing with it.
void OnStop(int sig) {
  if (runner::stop_signal == 0) {
    runner::stop_signal = sig;
    return;
  }
  sim::RemoveTemporaryFiles();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void CatchStopSignals() {
  struct sigaction sa = {};
  sa.sa_handler = OnStop;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace

int main(int argc, char **argv) {
  try {
    auto options = runner::ParseOptions(argc, argv, runner::DefaultRootFolder(), std::cout);
    if (!options) return 0;
    options->progress = isatty(STDOUT_FILENO);
    CatchStopSignals();
    if (options->dispersion.Active()) return runner::FlyDispersion(*options, std::cout);
    return runner::Fly(*options, std::cout);
  } catch (const std::exception &e) {
    std::cout.flush();
    std::cerr << "kq2sim: " << e.what() << "\n";
    return 1;
  }
}
