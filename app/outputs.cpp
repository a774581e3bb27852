#include "outputs.h"

#include <cctype>

#include "sim/files/error.h"
#include "sim/files/safe_file.h"

namespace runner {

std::vector<Output> OutputsOf(const Options &o) {
  std::vector<Output> all;
  for (const Output &out : {Output{"--save", o.save}, Output{"--telemetry", o.telemetry}, Output{"--plot", o.plot},
                            Output{"--hud-text", o.cockpit.hud_text}, Output{"--hud-png", o.cockpit.hud_png},
                            Output{"--view-png", o.cockpit.view.png}}) {
    if (!out.file.empty()) all.push_back(out);
  }
  return all;
}

void CheckOutputs(const Options &options, const std::filesystem::path &scenario, const std::filesystem::path &log) {
  const std::vector<Output> outputs = OutputsOf(options);
  for (size_t i = 0; i < outputs.size(); ++i) {
    const Output &o = outputs[i];
    const std::string named = o.option + " " + o.file.string() + ": ";
    if (sim::SameFile(o.file, scenario)) throw UsageError(named + "it is the scenario being read");
    if (sim::SameFile(o.file, log)) throw UsageError(named + "it is the simulator log");
    for (size_t j = 0; j < i; ++j) {
      if (sim::SameFile(o.file, outputs[j].file)) throw UsageError(named + "it is the file " + outputs[j].option + " writes");
    }
    if (const std::string why = sim::WhyNotWritable(o.file); !why.empty()) throw UsageError(named + "cannot write it: " + why);
  }
  // A picture under another kind of file's name would not open as what it is.
  std::string ext = options.plot.extension().string();
  for (char &c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!options.plot.empty() && ext != ".png") {
    throw UsageError("--plot " + options.plot.string() + ": the plot is a PNG picture; give it a name ending in .png");
  }
}

void WritePng(cairo_surface_t *surface, const std::filesystem::path &file) {
  sim::SafeFile out(file);
  const auto write = [](void *closure, const unsigned char *data, unsigned int length) {
    static_cast<sim::SafeFile *>(closure)->Write({reinterpret_cast<const char *>(data), length});
    return CAIRO_STATUS_SUCCESS;
  };
  const cairo_status_t status = cairo_surface_write_to_png_stream(surface, write, &out);
  if (status != CAIRO_STATUS_SUCCESS) {
    throw sim::Error("cannot write " + file.string() + ": " + cairo_status_to_string(status));
  }
  out.Commit();
}

}  // namespace runner
