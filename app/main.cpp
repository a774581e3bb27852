// kq2sim: the command-line runner of the stand-in simulator.
#include <unistd.h>

#include <iostream>

#include "dispersion.h"
#include "options.h"
#include "root_folder.h"
#include "runner.h"

int main(int argc, char **argv) {
  try {
    auto options = runner::ParseOptions(argc, argv, runner::DefaultRootFolder(), std::cout);
    if (!options) return 0;
    options->progress = isatty(STDOUT_FILENO);
    if (options->dispersion.Active()) return runner::FlyDispersion(*options, std::cout);
    return runner::Fly(*options, std::cout);
  } catch (const std::exception &e) {
    std::cerr << "kq2sim: " << e.what() << "\n";
    return 1;
  }
}
