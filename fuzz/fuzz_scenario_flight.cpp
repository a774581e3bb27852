// A whole scenario on the built root folder with the shipped classes and module: loaded, flown a few steps and
// saved. A file the load takes must give a saved file that loads again: nothing it writes (a number that is no
// number, a line out of its range) may be refused at the next load.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_util.h"
#include "sim/world/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  const std::filesystem::path saved = fuzz::ScratchDir() / "saved.scn";
  {
    sim::World world(fuzz::Config(KQ2_ROOT_DIR));
    try {
      world.LoadScenarioText(text, "fuzz.scn");
    } catch (const sim::Error &) {
      return 0;
    }
    for (int i = 0; i < 5; ++i) world.Step();
    try {
      world.SaveScenario(saved);
    } catch (const sim::Error &e) {
      // Refused for a state that is no longer a number or that the loader would refuse: the old file is kept,
      // and that is the sound answer.
      return 0;
    }
  }
  sim::World again(fuzz::Config(KQ2_ROOT_DIR));
  try {
    again.LoadScenario(saved);
  } catch (const sim::Error &e) {
    std::fprintf(stderr, "the saved scenario is refused: %s\n", e.what());
    __builtin_trap();
  }
  return 0;
}
