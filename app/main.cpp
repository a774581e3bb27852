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

// The first SIGINT, SIGTERM or SIGHUP asks the flight (or the dispersed set) to end at the end of its frame, so
// that what was asked for is still written; a second one ends the process at once, with every worker process
// of a set, taking the files it was writing with it.
void OnStop(int sig) {
  if (runner::stop_signal == 0) {
    runner::stop_signal = sig;
    return;
  }
  runner::EndWorkers();
  sim::RemoveTemporaryFiles();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// SIGPIPE from a write of this process to a pipe whose reader has gone (kq2sim ... | head) is no request to
// stop: what is printed no longer matters, what is written still does, and the flight goes on to its end.
// One sent by another process is a stop like the others.
void OnPipe(int sig, siginfo_t *info, void *) {
  if (info && info->si_code == SI_USER && info->si_pid == getpid()) return;
  OnStop(sig);
}

void CatchStopSignals() {
  struct sigaction sa = {};
  sa.sa_handler = OnStop;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
  struct sigaction pipe = {};
  pipe.sa_sigaction = OnPipe;
  sigemptyset(&pipe.sa_mask);
  pipe.sa_flags = SA_RESTART | SA_SIGINFO;
  sigaction(SIGPIPE, &pipe, nullptr);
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
