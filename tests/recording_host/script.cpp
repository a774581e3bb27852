// The session: both modules loaded, their exports found, a capsule created from its shipped class file and
// flown through a scripted descent (entry, the trunk let go, chutes armed and out, splash-down) with keys,
// clicks, an input box and the HUD, saved, a second capsule loaded from that save, and the parts module's
// trunk, drogue and main chutes flown to the ground; then everything destroyed and unloaded.
#include "script.h"

#include <cstdio>
#include <cstring>

#include "record.h"
#include "recording_sdk.h"

namespace rec {

const char *loading_module = "";

namespace {

typedef VESSEL *(*OvcInit)(OBJHANDLE, int);
typedef void (*OvcExit)(VESSEL *);

int failures = 0;

void Fail(const char *what) {
  Line("FAILED") << what;
  ++failures;
}

// The module's side of the session.
struct Module {
  void *library = nullptr;
  OvcInit init = nullptr;
  OvcExit exit = nullptr;
};

bool Load(Module &m, const char *name, const char *extension) {
  char path[128];
  std::snprintf(path, sizeof path, "Modules/%s%s", name, extension);
  loading_module = name;
  { Line("> load module") << name; }
  m.library = LoadModule(path);
  if (!m.library) {
    Fail(path);
    return false;
  }
  const char *const exports[] = {"InitModule", "ExitModule", "ovcInit", "ovcExit", "ModuleDate", "GetModuleVersion"};
  for (const char *e : exports) {
    Line("  export") << e << (FindExport(m.library, e) != nullptr);
  }
  m.init = reinterpret_cast<OvcInit>(FindExport(m.library, "ovcInit"));
  m.exit = reinterpret_cast<OvcExit>(FindExport(m.library, "ovcExit"));
  if (!m.init || !m.exit) Fail("ovcInit or ovcExit missing");
  return m.init && m.exit;
}

void Unload(Module &m, const char *name) {
  { Line("> unload module") << name; }
  FreeModule(m.library);
  m.library = nullptr;
}

VESSEL2 *Create(const Module &m, const char *name, const char *class_name, const char *class_file) {
  OBJHANDLE h = NewVessel(name, class_name);
  VESSEL *v = nullptr;
  {
    Line l("> ovcInit");
    l << h << 1;
    v = m.init(h, 1);
    l.Returns(v ? "vessel" : "null");
  }
  if (!v) {
    Fail("ovcInit gave no vessel");
    return nullptr;
  }
  SetInterface(h, v);
  VESSEL2 *v2 = static_cast<VESSEL2 *>(v);
  FILEHANDLE cfg = OpenClassFile(class_file);
  if (!cfg) Fail(class_file);
  { Line("> clbkSetClassCaps") << cfg << class_file; }
  v2->clbkSetClassCaps(cfg);
  return v2;
}

void Destroy(const Module &m, VESSEL2 *v) {
  { Line("> ovcExit"); }
  m.exit(v);
}

// The descent, as the few numbers the module reads of it: altitude, density, Mach number, airspeed and ground
// contact at each step. Written as numbers, not computed, so that the host's own arithmetic is no part of what
// is compared.
struct Point {
  double altitude, density, mach, airspeed;
  bool ground;
};
const Point kDescent[] = {
    {120000.0, 0.0, 25.0, 7600.0, false},   {90000.0, 3.4e-6, 24.5, 7550.0, false},
    {75000.0, 3.9e-5, 23.0, 7200.0, false}, {60000.0, 3.1e-4, 19.0, 6100.0, false},
    {45000.0, 1.9e-3, 12.0, 3900.0, false}, {30000.0, 1.8e-2, 4.5, 1400.0, false},
    {20000.0, 8.9e-2, 1.6, 480.0, false},   {14000.0, 0.228, 0.75, 225.0, false},
    {13000.0, 0.265, 0.62, 190.0, false},   {10000.0, 0.414, 0.45, 145.0, false},
    {6000.0, 0.660, 0.30, 100.0, false},    {2900.0, 0.905, 0.25, 83.0, false},
    {2500.0, 0.957, 0.12, 40.0, false},     {1500.0, 1.058, 0.03, 10.0, false},
    {800.0, 1.134, 0.026, 9.0, false},      {200.0, 1.202, 0.025, 8.5, false},
    {0.0, 1.225, 0.02, 6.5, true},          {0.0, 1.225, 0.0, 0.2, true},
    {0.0, 1.225, 0.0, 0.0, true},           {0.0, 1.225, 0.0, 0.0, true},
};
const int kDescentSteps = sizeof kDescent / sizeof kDescent[0];

void Fly(const Point &p) {
  flight.altitude = p.altitude;
  flight.density = p.density;
  flight.mach = p.mach;
  flight.airspeed = _V(0, -0.1 * p.airspeed, p.airspeed);
  flight.ground_contact = p.ground;
}

double simt = 0;

void Step(VESSEL2 *v, OBJHANDLE h, double dt) {
  const double mjd = 51544.5 + simt / 86400.0;
  { Line("> clbkPreStep") << simt << dt << mjd; }
  v->clbkPreStep(simt, dt, mjd);
  simt += dt;
  { Line("> clbkPostStep") << simt << dt << mjd; }
  v->clbkPostStep(simt, dt, mjd);
  RecordModuleState(h);
}

void Key(VESSEL2 *v, DWORD key, bool control = false) {
  char kstate[256] = {};
  if (control) kstate[OAPI_KEY_LCONTROL] = static_cast<char>(0x80);
  kstate[key] = static_cast<char>(0x80);
  Line l("> clbkConsumeBufferedKey");
  l << key << control;
  l.Returns(v->clbkConsumeBufferedKey(key, true, kstate));
}

void Click(VESSEL2 *v, int id, double u, double w) {
  VECTOR3 p = _V(u, w, 0);
  Line l("> clbkVCMouseEvent");
  l << id << PANEL_MOUSE_LBDOWN << p;
  l.Returns(v->clbkVCMouseEvent(id, PANEL_MOUSE_LBDOWN, p));
}

// The HUD's drawing surface: what the module draws on it is recorded.
class RecordingSketchpad : public oapi::Sketchpad {
 public:
  RecordingSketchpad() : oapi::Sketchpad(nullptr) {}
  oapi::Font *SetFont(oapi::Font *font) const override {
    rec::Line("  Sketchpad::SetFont") << static_cast<const void *>(font);
    return nullptr;
  }
  DWORD SetTextColor(DWORD col) override {
    rec::Line("  Sketchpad::SetTextColor") << col;
    return 0;
  }
  void SetTextAlign(TAlign_horizontal tah, TAlign_vertical tav) override {
    rec::Line("  Sketchpad::SetTextAlign") << static_cast<int>(tah) << static_cast<int>(tav);
  }
  bool Text(int x, int y, const char *str, int len) override {
    char text[256];
    std::snprintf(text, sizeof text, "%.*s", len < 0 ? 0 : len, str ? str : "");
    rec::Line("  Sketchpad::Text") << x << y << static_cast<const char *>(text) << len;
    return true;
  }
  void Line(int x0, int y0, int x1, int y1) override { rec::Line("  Sketchpad::Line") << x0 << y0 << x1 << y1; }
  void Rectangle(int x0, int y0, int x1, int y1) override {
    rec::Line("  Sketchpad::Rectangle") << x0 << y0 << x1 << y1;
  }
};

void DrawHud(VESSEL2 *v) {
  HUDPAINTSPEC hps = {1024, 768, 512, 384, 300.0, 20};
  RecordingSketchpad skp;
  Line l("> clbkDrawHUD");
  l << 1;
  l.Returns(static_cast<VESSEL3 *>(v)->clbkDrawHUD(1, &hps, &skp));
}

void Save(VESSEL2 *v, FILEHANDLE *scn) {
  *scn = ScenarioToWrite();
  { Line("> clbkSaveState") << *scn; }
  v->clbkSaveState(*scn);
}

// The capsule from its class file through the descent, a save, and a second capsule loaded from the save.
void CapsuleSession(const char *extension) {
  Module m;
  if (!Load(m, "kq2_capsule", extension)) return;
  const char *cfg = "Config/Vessels/KQ2/kq2_capsule.cfg";
  VESSEL2 *v = Create(m, "KQ2-1", "KQ2/kq2_capsule", cfg);
  if (!v) return;
  OBJHANDLE h = v->GetHandle();
  { Line("> clbkPostCreation"); }
  v->clbkPostCreation();
  VISHANDLE vis = NewHandle();
  { Line("> clbkVisualCreated") << vis << 1; }
  v->clbkVisualCreated(vis, 1);
  { Line("> clbkLoadVC") << 0; }
  v->clbkLoadVC(0);

  for (int i = 0; i < kDescentSteps; ++i) {
    Fly(kDescent[i]);
    if (i == 1) Key(v, OAPI_KEY_M);  // the trunk goes
    if (i == 2) Key(v, OAPI_KEY_L);  // the chutes are armed
    if (i == 3) {
      Key(v, OAPI_KEY_1);        // beacons
      Key(v, OAPI_KEY_2);        // a forward light
      Key(v, OAPI_KEY_1, true);  // a cover, with Control
      Key(v, OAPI_KEY_W);        // ballast, through the input box
      AnswerInputBox("1234.5");
      DrawHud(v);
    }
    if (i == 4) {
      Click(v, 8, 0.3, 0.5);   // a cover's cell
      Click(v, 9, 0.5, 0.5);   // the panel switch
      Click(v, 2, 0.75, 0.4);  // a display button
      Click(v, 12, 0.5, 0.9);  // a display key
      Key(v, OAPI_KEY_D);
    }
    if (i == 10) DrawHud(v);
    Step(v, h, i < 8 ? 2.0 : 1.0);
    if (i == 8) Step(v, h, 0.5);
  }
  FILEHANDLE saved = nullptr;
  Save(v, &saved);

  // A second capsule from the lines the first saved, with a standard line among them and a line whose first
  // field is no decimal number.
  VESSEL2 *v2 = Create(m, "KQ2-2", "KQ2/kq2_capsule", cfg);
  if (v2) {
    const char *lines[40];
    int n = 0;
    lines[n++] = "STATUS Landed Earth";
    for (int i = 0; i < SavedLineCount(saved) && n < 38; ++i) lines[n++] = SavedLine(saved, i);
    lines[n++] = "PARA 0x7fffffff 1 0.5 0 3 1 0 1";
    FILEHANDLE scn = ScenarioToRead(lines, n);
    int status = 0;
    { Line("> clbkLoadStateEx") << scn; }
    v2->clbkLoadStateEx(scn, &status);
    { Line("> clbkPostCreation"); }
    v2->clbkPostCreation();
    Step(v2, v2->GetHandle(), 1.0);
    FILEHANDLE again = nullptr;
    Save(v2, &again);
    Destroy(m, v2);
  }
  { Line("> clbkVisualDestroyed") << vis << 1; }
  v->clbkVisualDestroyed(vis, 1);
  Destroy(m, v);
  Unload(m, "kq2_capsule");
}

// Each part the capsule releases, from its class file to rest on the ground.
void PartsSession(const char *extension) {
  Module m;
  if (!Load(m, "kq2_parts", extension)) return;
  const char *parts[][3] = {{"KQ2-1_Trunk", "KQ2/kq2_trunk", "Config/Vessels/KQ2/kq2_trunk.cfg"},
                            {"KQ2-1_Drogue", "KQ2/kq2_drogue", "Config/Vessels/KQ2/kq2_drogue.cfg"},
                            {"KQ2-1_Chutes", "KQ2/kq2_chutes", "Config/Vessels/KQ2/kq2_chutes.cfg"}};
  for (const auto &part : parts) {
    VESSEL2 *v = Create(m, part[0], part[1], part[2]);
    if (!v) continue;
    OBJHANDLE h = v->GetHandle();
    { Line("> clbkPostCreation"); }
    v->clbkPostCreation();
    for (int i = 5; i < kDescentSteps; i += 3) {
      Fly(kDescent[i]);
      Step(v, h, 0.3);
    }
    Destroy(m, v);
  }
  Unload(m, "kq2_parts");
}

// A module with a global object: constructed as it is loaded, destroyed as it is unloaded.
void StartupSession(const char *extension) {
  char path[128];
  std::snprintf(path, sizeof path, "Modules/kq2_startup_probe%s", extension);
  loading_module = "kq2_startup_probe";
  { Line("> load module") << loading_module; }
  void *library = LoadModule(path);
  if (!library) {
    Fail(path);
    return;
  }
  { Line("> unload module") << loading_module; }
  FreeModule(library);
}

}  // namespace

int RunSession(const char *extension) {
  failures = 0;
  StartupSession(extension);
  CapsuleSession(extension);
  PartsSession(extension);
  Note(failures ? "session ended with failures" : "session ended");
  return failures;
}

}  // namespace rec

// The host's side of a module's start-up (what the simulator's InitLib does): the module's log line with its
// build date, then its InitModule. The module's API date is its build's and is not compared.
OAPIFUNC void InitLib(HINSTANCE hModule) {
  void *module = static_cast<void *>(hModule);
  typedef char *(*ModuleDate)();
  typedef void (*InitModule)(HINSTANCE);
  ModuleDate date = reinterpret_cast<ModuleDate>(rec::FindExport(module, "ModuleDate"));
  InitModule init = reinterpret_cast<InitModule>(rec::FindExport(module, "InitModule"));
  {
    rec::Line l("InitLib");
    l << rec::loading_module;
    if (date) l << static_cast<const char *>(date()) << Date2Int(date());
    l << (rec::FindExport(module, "GetModuleVersion") != nullptr);
  }
  if (init) init(hModule);
}
