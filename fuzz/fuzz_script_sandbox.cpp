// A mission script on any text, run in the sandbox on the built root folder: the capsule in orbit, the script's
// slices for a few frames, the Lua state closed. The instructions of a slice are bounded, so that no input runs
// for long; a Lua error or a sandbox stop is an answer, not a finding. A finding is a crash, a sanitizer report
// or a run that does not end: the faults of Lua 5.1 itself the sandbox mends (unpack, the pattern matcher's
// depth, table.insert), a binding handed numbers or objects it does not expect.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "fuzz/fuzz_util.h"
#include "sim/world/world.h"

namespace {

std::filesystem::path Root() {
  static const std::filesystem::path root = [] {
    const std::filesystem::path r = fuzz::ScratchDir() / "script_root", built = KQ2_ROOT_DIR;
    std::filesystem::create_directories(r / "Script" / "F");
    for (const char *dir : {"Config", "Modules", "Meshes", "Textures"})
      std::filesystem::create_directory_symlink(built / dir, r / dir);
    return r;
  }();
  return root;
}

// Lua 5.1's pattern matcher runs inside one C call, where no instruction count reaches: a search that
// backtracks without end is stopped only with the process (tested on its own). The target holds searches to
// short subjects and few repetitions, which end at once, and passes the patterns the sandbox refuses.
const char *const kPrelude = R"lua(
do
  local find, match, gmatch, gsub, type, len = string.find, string.match, string.gmatch, string.gsub, type, string.len
  local function bounded(f)
    return function(s, p, ...)
      if type(s) == 'string' and type(p) == 'string' then
        local _, items = gsub(p, '[%?%*%+%-%(%)]', '')
        if items <= 200 and (len(s) > 64 or items > 6) then error('fuzz: search held to short subjects') end
      end
      return f(s, p, ...)
    end
  end
  string.find, string.match, string.gmatch, string.gsub = bounded(find), bounded(match), bounded(gmatch), bounded(gsub)
end
)lua";

const char *const kCapsule =
    "BEGIN_ENVIRONMENT\n  System Sol\n  Script F/s\nEND_ENVIRONMENT\nBEGIN_FOCUS\n  Ship KQ2-1\nEND_FOCUS\n"
    "BEGIN_SHIPS\nKQ2-1:KQ2/kq2_capsule\n  STATUS Orbiting Earth\n  RPOS 6771010 0 0\n  RVEL 0 0 7672.593\n"
    "  PRPLEVEL 0:1\nEND\nEND_SHIPS\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::filesystem::path root = Root();
  {
    std::ofstream script(root / "Script" / "F" / "s.lua", std::ios::binary);
    script << kPrelude;
    script.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  }
  sim::WorldConfig config = fuzz::Config(root);
  config.script.memory = std::size_t{16} << 20;
  config.script.slice_instructions = 1000000;
  config.script.slice_seconds = 30;
  auto world = std::make_unique<sim::World>(config);
  try {
    world->LoadScenarioText(kCapsule, "fuzz.scn");
    for (int i = 0; i < 4; ++i) world->Step();
  } catch (const sim::Error &) {
    return 0;
  }
  world.reset();  // closes the script's Lua: its finalizers run
  return 0;
}
