// The SDK's file functions: oapiOpenFile and the readers and writers on its handles, on the files of the live
// World (sim/files/files.h tells how names are resolved and files read).
#include <OrbiterAPI.h>

#include <fstream>
#include <string>

#include "sim/files/files.h"
#include "sim/world/world.h"

using sim::LiveWorld;

namespace {

// Turns a module's handle into its File by looking it up, not by dereferencing it, so a handle
// already closed is logged and answered with null. A null handle gets null without a log line.
sim::File *OpenFileOf(const char *fn, FILEHANDLE h) {
  sim::World *w = LiveWorld(fn);
  if (!w || !h) return nullptr;
  sim::File *f = w->FindFile(h);
  if (!f) w->Log(std::string(fn) + ": not an open file");
  return f;
}

}  // namespace

FILEHANDLE oapiOpenFile(const char *fname, FileAccessMode mode, PathRoot root) {
  sim::World *w = LiveWorld("oapiOpenFile");
  if (!w) return nullptr;
  const bool zero_on_fail = mode == FILE_IN_ZEROONFAIL;
  const bool reading = mode == FILE_IN || zero_on_fail;
  // An unknown mode is refused before any path is worked out, so it cannot be taken for writing
  // further down.
  if (!reading && mode != FILE_OUT && mode != FILE_APP) {
    w->Log("oapiOpenFile: unknown access mode " + std::to_string(static_cast<int>(mode)));
    return nullptr;
  }
  auto folder = sim::RootFolder(w->Root(), root);
  // A null name becomes an empty optional and so takes the same refusal as a name SafeRelativePath
  // rejects.
  auto relative = fname ? sim::SafeRelativePath(fname) : std::nullopt;
  if (!folder || !relative || relative->empty()) {
    w->Log(std::string("oapiOpenFile: refused file name \"") + (fname ? fname : "(null)") + "\"" +
           (folder ? "" : " (unknown root folder)"));
    // FILE_IN gets a handle even for a refused name, on an empty text, so a module that does not
    // test the handle can still read and close it. The other modes get null.
    if (zero_on_fail || !reading) return nullptr;
    return w->AddFile(sim::File::FromText("", fname ? fname : "(null)"));
  }
  const std::filesystem::path path = *folder / *relative;
  if (reading) {
    auto f = sim::File::Read(path, mode);
    // Only FILE_IN_ZEROONFAIL reports a missing file by null; FILE_IN gets a handle on the File
    // that was not found.
    if (!f->found() && zero_on_fail) return nullptr;
    return w->AddFile(std::move(f));
  }
  auto f = sim::File::Write(path, mode);
  // A failed open for writing is logged, yet the handle is still handed out.
  if (!f->found()) w->Log("oapiOpenFile: cannot write " + path.string());
  return w->AddFile(std::move(f));
}

void oapiCloseFile(FILEHANDLE file, FileAccessMode mode) {
  sim::File *f = OpenFileOf("oapiCloseFile", file);
  if (!f) return;
  const bool reading = mode == FILE_IN || mode == FILE_IN_ZEROONFAIL;
  // The two reading modes count as one, so opening with FILE_IN and closing with
  // FILE_IN_ZEROONFAIL is no mismatch, while FILE_OUT against FILE_APP is.
  if (reading != f->reading() || (!reading && mode != f->mode())) {
    sim::World::Current()->Log("oapiCloseFile: " + f->label() + " closed with a mode other than it was opened with");
  }
  // The file is closed whatever mode was named. Current() is not null here, because OpenFileOf
  // found the file through it.
  sim::World::Current()->CloseFile(file);
}

bool oapiReadItem_int(FILEHANDLE f, char *item, int &i) {
  sim::File *file = OpenFileOf("oapiReadItem_int", f);
  if (!file || !item || !file->reading()) return false;
  return sim::ReadItemInt(*file, item, i);
}

bool oapiReadScenario_nextline(FILEHANDLE scn, char *&line) {
  sim::File *file = OpenFileOf("oapiReadScenario_nextline", scn);
  if (!file) return false;
  char *next = file->NextLine();
  // At the end of the file the caller's line pointer keeps its old value.
  if (!next) return false;
  line = next;
  return true;
}

void oapiWriteScenario_string(FILEHANDLE scn, char *item, char *string) {
  sim::File *file = OpenFileOf("oapiWriteScenario_string", scn);
  if (!file) return;
  std::ostream *out = file->out();
  if (!out) {
    sim::World::Current()->Log("oapiWriteScenario_string: " + file->label() + " is not open for writing");
    return;
  }
  *out << "  " << (item ? item : "") << ' ' << (string ? string : "") << '\n';
}
