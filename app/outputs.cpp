/*
 * Turns the options into a list of output files and refuses, by throwing UsageError, the first one
 * that clashes with an input, an earlier output or the simulator's own files, or that cannot be
 * written. CheckOutputs is the path for one flight: OutputsOf builds the list and CheckFiles walks
 * it. ReadInput loads an input whole, and WritePng streams a cairo surface into a SafeFile that it
 * commits last.
 */
#include "outputs.h"

#include <cctype>

#include "sim/files/error.h"
#include "sim/files/files.h"
#include "sim/files/safe_file.h"

namespace runner {

std::vector<Output> OutputsOf(const Options &o) {
  std::vector<Output> all;
  // This order is also the order of checking: of two options naming one file, the later in this
  // list is the one refused.
  for (const Output &out : {Output{"--save", o.save}, Output{"--telemetry", o.telemetry}, Output{"--plot", o.plot},
                            Output{"--hud-text", o.cockpit.hud_text}, Output{"--hud-png", o.cockpit.hud_png},
                            Output{"--view-png", o.cockpit.view.png}}) {
    if (!out.file.empty()) all.push_back(out);
  }
  return all;
}

namespace {

namespace fs = std::filesystem;

// The folders of the root folder whose files the simulator reads: modules, classes, meshes, scripts, sounds and
// textures. Scenarios/ is not among them: a save belongs there.
const char *const kReadFolders[] = {"Config", "Modules", "Meshes", "Script", "Sound", "Textures", "Textures2"};

// Compares the text of the paths alone, so both must be normalized alike: /r/Config/a.cfg against
// /r/Config gives a.cfg and counts, /r/x.scn gives ../x.scn and does not. The folder itself gives
// "." and is not inside.
bool Inside(const fs::path &file, const fs::path &folder) {
  const fs::path rel = file.lexically_relative(folder);
  return !rel.empty() && *rel.begin() != ".." && rel != ".";
}

// Why `file` is one of the root folder's own files, in words; empty when it is none. Both as named and with
// every link followed: a root whose folders are links to another still reads them.
std::string RootFileProblem(const fs::path &file, const fs::path &root) {
  std::error_code ec;
  const fs::path named = fs::absolute(file, ec).lexically_normal();
  // weakly_canonical also takes a path whose last parts do not exist yet, as a new output's do
  // not.
  const fs::path real = fs::weakly_canonical(named, ec);
  const fs::path top = fs::absolute(root, ec).lexically_normal();
  for (const char *folder : kReadFolders) {
    std::error_code missing;
    const fs::path real_folder = fs::canonical(top / folder, missing);
    // A folder that cannot be resolved has no real path to compare, so only the path as named
    // counts then.
    if (Inside(named, top / folder) || (!missing && Inside(real, real_folder))) {
      return std::string("it is inside the root folder's ") + folder + "/, whose files the simulator reads";
    }
  }
  std::string ext = named.extension().string();
  // tolower is undefined for a negative char other than EOF, hence the cast; .CFG is then caught
  // like .cfg.
  for (char &c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool at_top = named.parent_path() == top || (!ec && real.parent_path() == fs::weakly_canonical(top, ec));
  if (at_top && (ext == ".cfg" || ext == ".dll" || ext == ".so" || ext == ".exe")) {
    return "it is a file of the root folder that the simulator reads";
  }
  if (sim::SameFile(file, "/proc/self/exe")) return "it is the runner itself";
  return "";
}

}  // namespace

void CheckFiles(const std::vector<Output> &outputs, const std::vector<Input> &inputs, const fs::path &root) {
  for (size_t i = 0; i < outputs.size(); ++i) {
    const Output &o = outputs[i];
    const std::string named = o.option + " " + o.file.string() + ": ";
    for (const Input &in : inputs) {
      // An input with an empty path is passed over.
      if (!in.file.empty() && sim::SameFile(o.file, in.file)) throw UsageError(named + "it is " + in.what);
    }
    for (size_t j = 0; j < i; ++j) {
      if (sim::SameFile(o.file, outputs[j].file)) throw UsageError(named + "it is the file " + outputs[j].option + " writes");
    }
    if (const std::string why = RootFileProblem(o.file, root); !why.empty()) throw UsageError(named + why);
    if (const std::string why = sim::WhyNotWritable(o.file); !why.empty()) throw UsageError(named + "cannot write it: " + why);
    // A picture under another kind of file's name would not open as what it is.
    if (o.option == "--plot") {
      std::string ext = o.file.extension().string();
      for (char &c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (ext != ".png") throw UsageError(named + "the plot is a PNG picture; give it a name ending in .png");
    }
  }
}

void CheckOutputs(const Options &options, const fs::path &scenario, const fs::path &log) {
  CheckFiles(OutputsOf(options), {{scenario, "the scenario being read"}, {log, "the simulator log"}}, options.root);
}

std::string ReadInput(const fs::path &file, const char *option, std::size_t max_bytes) {
  std::string why;
  auto text = sim::ReadRegularFile(file, max_bytes, &why);
  if (!text) throw UsageError(std::string(option) + ": cannot read " + file.string() + ": " + why);
  return std::move(*text);
}

void WritePng(cairo_surface_t *surface, const std::filesystem::path &file) {
  sim::SafeFile out(file);
  // Cairo takes a plain C function pointer, so the lambda captures nothing and reaches the
  // SafeFile through the closure argument.
  const auto write = [](void *closure, const unsigned char *data, unsigned int length) {
    static_cast<sim::SafeFile *>(closure)->Write({reinterpret_cast<const char *>(data), length});
    return CAIRO_STATUS_SUCCESS;
  };
  const cairo_status_t status = cairo_surface_write_to_png_stream(surface, write, &out);
  if (status != CAIRO_STATUS_SUCCESS) {
    throw sim::Error("cannot write " + file.string() + ": " + cairo_status_to_string(status));
  }
  // Reached only once cairo has reported success; an exception before this skips the commit.
  out.Commit();
}

}  // namespace runner
