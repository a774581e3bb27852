// The SDK as a recording host gives it to a module: every function the vessel modules import from the
// simulator, each writing its call into the record and answering from the little state the host keeps (masses,
// levels, attachment and dock lists, the script's flight). Built into orbiter.exe on Windows, whose exports a
// module's imports are bound to, and into the Linux host, whose dynamic symbols a module is bound to.
#include "recording_sdk.h"

#include <cstdio>
#include <cstring>

#include "record.h"

namespace rec {

// The flight conditions that the vessel queries below answer from: position, velocity, airspeed,
// altitude, density, Mach number and ground contact. One set serves all vessels, so two vessels
// asked for their position give the same answer. Code in this file only reads it.
Flight flight;

namespace {

// Capacity of the fixed tables below; thrusters get twice this. When a table is full, creating a
// propellant, thruster, dock or attachment returns null and says so in the record, while a drag
// element, stream level or beacon is recorded but not kept.
const int kMaxItems = 64;

// Both directions share one list in creation order; toparent tells them apart when they are
// counted or looked up by index.
struct Attachment {
  Object *h;
  bool toparent;
};

// The level starts at 0 and changes through SetThrusterLevel. A group's level is kept apart in
// group_level and does not reach the thrusters.
struct Thruster {
  Object *h;
  double level;
};

// The mass stays as CreatePropellantResource set it: no thruster setting here draws it down.
struct Propellant {
  Object *h;
  double mass;
};

}  // namespace

}  // namespace rec

// The host's own vessel object, behind VESSEL's pointer.
class Vessel {
 public:
  // The identity by which Find knows the vessel; its number is what the record prints for it.
  rec::Object *handle = nullptr;
  // The module's own object for this vessel, null until SetInterface is called. Key events and the
  // extended airfoil callbacks go to it.
  VESSEL *iface = nullptr;
  char name[64] = "";
  char class_name[64] = "";
  // Mass without propellant; GetMass adds the propellant masses to it at each call.
  double empty_mass = 0;
  double size = 1;
  VECTOR3 angvel = {{0, 0, 0}};
  rec::Propellant props[rec::kMaxItems] = {};
  int prop_count = 0;
  rec::Thruster thrusters[rec::kMaxItems * 2] = {};
  int thruster_count = 0;
  // Indexed by THGROUP_TYPE. A type outside 0 to 15 has no slot: setting it is recorded and
  // forgotten, and reading it gives 0.
  double group_level[16] = {};
  rec::Attachment attachments[rec::kMaxItems] = {};
  int attachment_count = 0;
  rec::Object *docks[rec::kMaxItems] = {};
  int dock_count = 0;
  // Serves as the next mesh index and never goes down, even on DelMesh, so an index is not handed
  // out twice for one vessel.
  UINT mesh_count = 0;
  UINT animation_count = 0;
  // Pointers to the module's own variables, not copies. RecordModuleState reads through them
  // later, so the variables must still exist whenever it is called.
  const double *drag_elements[rec::kMaxItems] = {};
  int drag_count = 0;
  // The module's own level variables, as with the drag elements, except that a null pointer keeps
  // its place here.
  const double *stream_levels[rec::kMaxItems] = {};
  int stream_count = 0;
  // The module's own specs, kept by address so that a change the module makes to active is seen in
  // the next state line.
  const BEACONLIGHTSPEC *beacons[rec::kMaxItems] = {};
  int beacon_count = 0;
};

namespace rec {

namespace {

const int kMaxVessels = 32;
// Entries are added and never removed or moved. That lets each VESSEL keep a plain pointer to its
// entry for the whole session.
Vessel vessels[kMaxVessels];
int vessel_count = 0;

// Compares handles by address. A handle of something else, such as a mesh or a dock, matches no
// vessel and gives null, which the callers use as their test for a vessel.
Vessel *Find(const void *h) {
  for (int i = 0; i < vessel_count; ++i) {
    if (vessels[i].handle == h) return &vessels[i];
  }
  return nullptr;
}

// The file handles: a class file's text, a scenario's lines to read, or the lines a save writes.
struct File {
  // The handle given to the module; FindFile leads from it back to this entry.
  Object *h;
  enum Kind { CLASS, SCENARIO_IN, SCENARIO_OUT } kind;
  // A class file is held here as one string. A scenario is held as zero-terminated lines packed
  // one after another: "AB" then "C" start at offsets 0 and 3, and length becomes 5.
  char text[16384];
  size_t length;
  // These point into text of the same File, so a File must not be copied or moved once it has
  // lines.
  char *lines[256];
  int line_count;
  // Index of the line the next oapiReadScenario_nextline hands out; it only moves forward, so a
  // scenario is read once.
  int next;
};
// Slots are not given back, since oapiCloseFile only records the call. This is therefore the limit
// for one session, counting class files, scenarios read and scenarios saved together.
const int kMaxFiles = 16;
File files[kMaxFiles];
int file_count = 0;

// Takes the next slot and gives it a numbered handle. Returns null when the slots are used up,
// which the openers below pass on as a null handle.
File *NewFile(File::Kind kind) {
  if (file_count == kMaxFiles) return nullptr;
  File *f = &files[file_count++];
  f->h = NewObject();
  f->kind = kind;
  f->length = 0;
  f->line_count = 0;
  f->next = 0;
  f->text[0] = '\0';
  return f;
}

File *FindFile(const void *h) {
  for (int i = 0; i < file_count; ++i) {
    if (files[i].h == h) return &files[i];
  }
  return nullptr;
}

// Copies the line, so the caller's buffer may be reused at once. A line that does not fit, or
// comes after the 256th, is dropped without a sign to the caller.
void AddLine(File *f, const char *line) {
  const size_t n = std::strlen(line);
  // The terminator needs a byte too, hence the >=. With length 16380 there are 4 bytes left: a
  // line of 3 characters fits exactly, one of 4 is dropped.
  if (f->line_count == 256 || n >= sizeof f->text - f->length) return;
  std::memcpy(f->text + f->length, line, n + 1);
  f->lines[f->line_count++] = f->text + f->length;
  f->length += n + 1;
}

// The input box the module opened last.
bool (*input_callback)(void *, char *, void *) = nullptr;
// Handed back unchanged as the callback's last argument when the box is answered.
void *input_data = nullptr;

// An emitter has no numbered handle, so its index in this array stands for it in the record, both
// when it is created and when it is activated.
LightEmitter lights[kMaxItems];
int light_count = 0;

// One table for all meshes: oapiMeshMaterial picks the entry by index alone, so material 3 of two
// meshes is the same entry. What a module writes through the pointer stays here for the next
// caller.
MATERIAL materials[kMaxItems];

// strnicmp of the C locale, which both platforms' libraries have under other names.
int CompareNoCase(const char *a, const char *b, size_t n) {
  // Only A to Z are folded, by hand, so the result does not depend on the platform's locale. For n
  // = 4, "Size" and "SIZE = 3" compare equal.
  for (size_t i = 0; i < n; ++i) {
    const int ca = a[i] >= 'A' && a[i] <= 'Z' ? a[i] - 'A' + 'a' : a[i];
    const int cb = b[i] >= 'A' && b[i] <= 'Z' ? b[i] - 'A' + 'a' : b[i];
    // Stops at the first difference, or at a terminator both strings share, so neither string is
    // read beyond its end.
    if (ca != cb || !ca) return ca - cb;
  }
  return 0;
}

// The airfoils' coefficients at a few angles, Mach numbers and Reynolds numbers, as the host would ask for them.
const double kAirfoilPoints[][3] = {{0.0, 0.3, 1e6}, {0.3, 0.9, 5e6}, {-1.2, 2.5, 1e7}, {3.0, 25.0, 1e5}};

// Calls the module's coefficient function at each of the four points and writes one line per
// point: the three inputs, then lift, moment and drag. Callers pass one of cf and cfx and null for
// the other. SDK calls made by the coefficient function appear ahead of the line they contribute
// to, because that line is made after it returns.
void RecordCoefficients(const char *what, AirfoilCoeffFunc cf, AirfoilCoeffFuncEx cfx, VESSEL *v, void *context) {
  for (const auto &p : kAirfoilPoints) {
    // Reset for each point, so an output the callback leaves alone is recorded as 0 and not as the
    // previous point's value.
    double cl = 0, cm = 0, cd = 0;
    if (cf) cf(p[0], p[1], p[2], &cl, &cm, &cd);
    if (cfx) cfx(v, p[0], p[1], p[2], context, &cl, &cm, &cd);
    Line(what) << p[0] << p[1] << p[2] << cl << cm << cd;
  }
}

}  // namespace

// Used for the host's own vessels and for those a module makes with oapiCreateVessel. The new
// entry has no interface yet. Both names must be non-null, and each is cut to 63 characters.
OBJHANDLE NewVessel(const char *name, const char *class_name) {
  if (vessel_count == kMaxVessels) return nullptr;
  Vessel &v = vessels[vessel_count++];
  v.handle = NewObject();
  std::snprintf(v.name, sizeof v.name, "%s", name);
  std::snprintf(v.class_name, sizeof v.class_name, "%s", class_name);
  return v.handle;
}

// Ties the module's object to the vessel after the module has built it. Until then
// oapiGetVesselInterface answers null and SendBufferedKey calls nothing. An unknown handle is
// ignored.
void SetInterface(OBJHANDLE h, VESSEL *iface) {
  if (Vessel *v = Find(h)) v->iface = iface;
}

// Writes down what a module changes without calling the SDK: it moves drag factors, stream levels
// and beacon switches by assigning to its own variables. The values follow in the order they were
// registered, with thruster levels and propellant masses last, so a line can be matched to the
// creation calls.
void RecordModuleState(OBJHANDLE h) {
  const Vessel *v = Find(h);
  if (!v) return;
  Line line("state");
  line << h;
  for (int i = 0; i < v->drag_count; ++i) line << *v->drag_elements[i];
  // A stream without a level variable shows -1, which keeps the later values in their places.
  for (int i = 0; i < v->stream_count; ++i) line << (v->stream_levels[i] ? *v->stream_levels[i] : -1.0);
  for (int i = 0; i < v->beacon_count; ++i) line << v->beacons[i]->active;
  for (int i = 0; i < v->thruster_count; ++i) line << v->thrusters[i].level;
  for (int i = 0; i < v->prop_count; ++i) line << v->props[i].mass;
}

FILEHANDLE OpenClassFile(const char *path) {
  FILE *in = std::fopen(path, "rb");
  // Opened before a slot is taken, so a missing file does not use one up.
  if (!in) return nullptr;
  File *f = NewFile(File::CLASS);
  if (!f) {
    std::fclose(in);
    return nullptr;
  }
  // One byte is held back for the terminator the searches rely on: at most 16383 bytes are read
  // and the rest of a longer file is ignored.
  f->length = std::fread(f->text, 1, sizeof f->text - 1, in);
  f->text[f->length] = '\0';
  std::fclose(in);
  return f->h;
}

// Copies the lines into a fresh File for oapiReadScenario_nextline to hand out in order; the
// caller's array is not needed afterwards.
FILEHANDLE ScenarioToRead(const char *const *lines, int count) {
  File *f = NewFile(File::SCENARIO_IN);
  if (!f) return nullptr;
  for (int i = 0; i < count; ++i) AddLine(f, lines[i]);
  return f->h;
}

// An empty target for a module's save: oapiWriteScenario_string adds the lines, and SavedLineCount
// and SavedLine read them back.
FILEHANDLE ScenarioToWrite() {
  File *f = NewFile(File::SCENARIO_OUT);
  return f ? f->h : nullptr;
}

int SavedLineCount(FILEHANDLE scn) {
  const File *f = FindFile(scn);
  return f ? f->line_count : 0;
}

const char *SavedLine(FILEHANDLE scn, int i) {
  const File *f = FindFile(scn);
  // Null for an unknown handle or an index outside the saved lines. The pointer stays good for the
  // session, because file slots are never reused.
  return f && i >= 0 && i < f->line_count ? f->lines[i] : nullptr;
}

// Plays the user typing into the box the module opened last. The result says whether a box was
// open; whether the module accepted the text is only in the record.
bool AnswerInputBox(const char *text) {
  if (!input_callback) return false;
  // The callback takes a char * it may write to, so it gets a copy of the text, cut to 255
  // characters.
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, "%s", text);
  bool (*callback)(void *, char *, void *) = input_callback;
  // Cleared before the call, not after: the callback may open another box, and clearing afterwards
  // would lose that one.
  input_callback = nullptr;
  { Line("input box answered") << text; }
  // The "answered" line has already left its block and entered the record, so the SDK calls made
  // by the callback appear between "answered" and "closed".
  const bool taken = callback(nullptr, buffer, input_data);
  Line("input box closed").Returns(taken);
  return true;
}

}  // namespace rec

using rec::Line;

// ---------------------------------------------------------------------------------------------------------------
// The simulator's free functions
// ---------------------------------------------------------------------------------------------------------------

// The date of a module as the host logs it: YYMMDD of "Mmm dd yyyy". Not recorded: the SDK date a module gives
// is its build's (the stand-in's glue has the SDK's own date, the Windows start-up the compiler's).
int Date2Int(char *date) {
  // Three letters per month, so month m starts at 3 * m; a name that matches none leaves the month
  // at 0.
  static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  // "Mmm dd yyyy" is 11 characters long; anything shorter, or null, gives 0.
  if (!date || std::strlen(date) < 11) return 0;
  int month = 0;
  for (int m = 0; m < 12; ++m) {
    if (std::strncmp(date, months + 3 * m, 3) == 0) month = m + 1;
  }
  int day = 0, year = 0;
  // Starts after the month's name. %d skips blanks, so a day padded as " 5" reads as 5.
  if (std::sscanf(date + 3, "%d %d", &day, &year) != 2) return 0;
  // "Aug 30 2016" gives 16 * 10000 + 8 * 100 + 30 = 160830.
  return (year % 100) * 10000 + month * 100 + day;
}

MESHHANDLE oapiLoadMesh(const char *fname) {
  // The pattern for most functions here: the temporary Line collects the arguments, Returns writes
  // the answer and passes it on, and the destructor appends the line at the end of the statement.
  // No file is read, and loading the same name twice gives two different handles.
  return (Line("oapiLoadMesh") << static_cast<const char *>(fname)).Returns(rec::NewHandle());
}
OAPI_CONST_RETURN MESHHANDLE oapiLoadMeshGlobal(const char *fname) {
  return (Line("oapiLoadMeshGlobal") << static_cast<const char *>(fname)).Returns(rec::NewHandle());
}
SURFHANDLE oapiLoadTexture(const char *fname, bool dynamic) {
  Line l("oapiLoadTexture");
  l << fname << dynamic;
  return l.Returns(rec::NewHandle());
}
void oapiReleaseTexture(SURFHANDLE hTex) { Line("oapiReleaseTexture") << hTex; }
SURFHANDLE oapiGetTextureHandle(MESHHANDLE hMesh, DWORD texidx) {
  Line l("oapiGetTextureHandle");
  l << hMesh << texidx;
  return l.Returns(rec::NewHandle());
}
// The two oapiSetTexture overloads are recorded under different names, as a handle's number alone
// would not tell which one was called.
bool oapiSetTexture(MESHHANDLE hMesh, DWORD texidx, SURFHANDLE tex) {
  Line l("oapiSetTexture(mesh)");
  l << hMesh << texidx << tex;
  return l.Returns(true);
}
bool oapiSetTexture(DEVMESHHANDLE hMesh, DWORD texidx, SURFHANDLE tex) {
  Line l("oapiSetTexture(devmesh)");
  l << static_cast<const void *>(hMesh) << texidx << tex;
  return l.Returns(true);
}
MATERIAL *oapiMeshMaterial(MESHHANDLE hMesh, DWORD idx) {
  Line l("oapiMeshMaterial");
  l << hMesh << idx;
  // An index of 64 or more has no entry and gives null.
  MATERIAL *m = idx < rec::kMaxItems ? &rec::materials[idx] : nullptr;
  // The table is not among the numbered objects, so Line writes "ptr" for an entry. That keeps
  // addresses, which differ from run to run, out of the record.
  l.Returns(static_cast<const void *>(m));
  return m;
}
int oapiSetMaterial(DEVMESHHANDLE hMesh, DWORD matidx, const MATERIAL *mat) {
  Line l("oapiSetMaterial");
  l << static_cast<const void *>(hMesh) << matidx;
  // The values are recorded but not stored: the materials table that oapiMeshMaterial hands out
  // does not change.
  if (mat) l << mat->diffuse << mat->ambient << mat->specular << mat->emissive << mat->power;
  return l.Returns(0);
}
SURFHANDLE oapiRegisterExhaustTexture(char *name) {
  return (Line("oapiRegisterExhaustTexture") << static_cast<const char *>(name)).Returns(rec::NewHandle());
}
SURFHANDLE oapiRegisterParticleTexture(char *name) {
  return (Line("oapiRegisterParticleTexture") << static_cast<const char *>(name)).Returns(rec::NewHandle());
}
double oapiGetInducedDrag(double cl, double A, double e) {
  Line l("oapiGetInducedDrag");
  l << cl << A << e;
  // A real result, because coefficient functions add it to their drag. For cl = 0.5, A = 2 and e =
  // 0.8 it is 0.25 / 5.027, about 0.0497. A and e must not be zero.
  return l.Returns(cl * cl / (PI * A * e));
}
double oapiGetMass(OBJHANDLE hObj) {
  Line l("oapiGetMass");
  l << hObj;
  const Vessel *v = rec::Find(hObj);
  return l.Returns(v ? v->empty_mass : 0.0);
}
void oapiGetGlobalPos(OBJHANDLE hObj, VECTOR3 *pos) {
  Line l("oapiGetGlobalPos");
  l << hObj;
  // The answer is the script's position whatever object is asked about, and it is not part of the
  // recorded line.
  if (pos) *pos = rec::flight.global_pos;
}
// The focus stays with the first vessel created, and is null while there is none.
OBJHANDLE oapiGetFocusObject() {
  return Line("oapiGetFocusObject")
      .Returns(static_cast<OBJHANDLE>(rec::vessel_count ? rec::vessels[0].handle : nullptr));
}
OBJHANDLE oapiGetObjectByName(char *name) {
  Line l("oapiGetObjectByName");
  l << name;
  OBJHANDLE found = nullptr;
  for (int i = 0; i < rec::vessel_count && name; ++i) {
    // The search runs on after a match, so of two vessels with one name the later one is found. A
    // null name finds nothing.
    if (std::strcmp(rec::vessels[i].name, name) == 0) found = rec::vessels[i].handle;
  }
  return l.Returns(found);
}
VESSEL *oapiGetVesselInterface(OBJHANDLE hVessel) {
  Line l("oapiGetVesselInterface");
  l << hVessel;
  const Vessel *v = rec::Find(hVessel);
  VESSEL *iface = v ? v->iface : nullptr;
  // The interface is the module's memory and would only print as "ptr". The vessel's own handle is
  // written instead, so the record shows whose interface was returned, or null if there was none.
  l.Returns(static_cast<const void *>(v && iface ? v->handle : nullptr));
  return iface;
}
OBJHANDLE oapiCreateVessel(const char *name, const char *classname, const VESSELSTATUS &status) {
  Line l("oapiCreateVessel");
  l << name << classname << status.rpos << status.rvel << status.vrot << status.arot << status.rbody << status.status
    << status.eng_main << status.eng_hovr;
  // The vessel exists for the host from here on, but no module object is built for it: its
  // interface is null until SetInterface is called.
  return l.Returns(rec::NewVessel(name, classname));
}
bool oapiDeleteVessel(OBJHANDLE hVessel, OBJHANDLE hAlternativeCameraTarget) {
  Line l("oapiDeleteVessel");
  l << hVessel << hAlternativeCameraTarget;
  // True for a known vessel, but the entry stays. Its handle is still found afterwards, and the
  // VESSEL pointing at it keeps working.
  return l.Returns(rec::Find(hVessel) != nullptr);
}
int oapiGetObjectType(OBJHANDLE hObj) {
  Line l("oapiGetObjectType");
  l << hObj;
  return l.Returns(rec::Find(hObj) ? OBJTP_VESSEL : OBJTP_INVALID);
}
// No file but the class files of the session is there to open.
FILEHANDLE oapiOpenFile(const char *fname, FileAccessMode mode, PathRoot root) {
  Line l("oapiOpenFile");
  l << fname << static_cast<int>(mode) << static_cast<int>(root);
  // The answer is null for any name and mode, so a module takes the path it has for a file that is
  // not there.
  return l.Returns(static_cast<FILEHANDLE>(nullptr));
}
void oapiCloseFile(FILEHANDLE file, FileAccessMode mode) { Line("oapiCloseFile") << file << static_cast<int>(mode); }

// "Item = value" lines, the item's case ignored, as the host reads a configuration file.
bool oapiReadItem_int(FILEHANDLE f, char *item, int &i) {
  Line l("oapiReadItem_int");
  l << f << item;
  const rec::File *file = rec::FindFile(f);
  bool found = false;
  // Class files only; a scenario's text is packed lines, which this search would not read past the
  // first terminator.
  if (file && file->kind == rec::File::CLASS && item) {
    const size_t n = std::strlen(item);
    for (const char *line = file->text; *line && !found;) {
      const char *end = std::strchr(line, '\n');
      if (!end) end = line + std::strlen(line);
      while (line < end && (*line == ' ' || *line == '\t')) ++line;
      // Strictly longer than the item, which leaves room for what must follow it and keeps the
      // comparison inside the line. For the item "Mass", a line holding just "Mass" is passed
      // over.
      if (static_cast<size_t>(end - line) > n && rec::CompareNoCase(line, item, n) == 0) {
        const char *p = line + n;
        while (p < end && (*p == ' ' || *p == '\t')) ++p;
        // An = must come next, blanks apart, so the item "Size" does not match "SizeX = 3". The
        // first readable match ends the search; without one, i keeps the value the caller gave it.
        if (p < end && *p == '=') found = std::sscanf(p + 1, "%d", &i) == 1;
      }
      // At the last line end is the terminator itself, and stepping past it would leave the text.
      line = *end ? end + 1 : end;
    }
  }
  l.Returns(found);
  if (found) l << i;
  return found;
}
bool oapiReadScenario_nextline(FILEHANDLE scn, char *&line) {
  Line l("oapiReadScenario_nextline");
  l << scn;
  rec::File *f = rec::FindFile(scn);
  // After the last line, or for a handle not opened for reading a scenario, line is left as it
  // was.
  if (!f || f->kind != rec::File::SCENARIO_IN || f->next >= f->line_count) return l.Returns(false);
  // Points into the File's own text, so a module that edits the line edits the host's copy.
  line = f->lines[f->next++];
  l.Returns(true);
  l << static_cast<const char *>(line);
  return true;
}
// Writes a "save" line to the record and also keeps "item string" in the File, in the form
// SavedLine returns and ScenarioToRead accepts. That allows a saved state to be read back in. For
// a handle not opened for saving, only the record gets it.
void oapiWriteScenario_string(FILEHANDLE scn, char *item, char *string) {
  Line l("save");
  l << scn << item << string;
  rec::File *f = rec::FindFile(scn);
  if (!f || f->kind != rec::File::SCENARIO_OUT) return;
  static char line[4096];  // longer than a frame may be without a stack probe
  std::snprintf(line, sizeof line, "%s %s", item ? item : "", string ? string : "");
  rec::AddLine(f, line);
}
void oapiWriteLog(char *line) { Line("oapiWriteLog") << static_cast<const char *>(line); }
// The answer is fixed, so a module that branches on the cockpit mode takes its virtual cockpit
// branch.
int oapiCockpitMode() { return Line("oapiCockpitMode").Returns(COCKPIT_VIRTUAL); }
void oapiCameraAttach(OBJHANDLE hObj, int mode) { Line("oapiCameraAttach") << hObj << mode; }
void oapiCameraSetCockpitDir(double polar, double azimuth, bool transition) {
  Line("oapiCameraSetCockpitDir") << polar << azimuth << transition;
}
void oapiVCRegisterArea(int id, const RECT &tgtrect, int draw_event, int mouse_event, int bkmode, SURFHANDLE tgt) {
  Line("oapiVCRegisterArea") << id << static_cast<int>(tgtrect.left) << static_cast<int>(tgtrect.top)
                             << static_cast<int>(tgtrect.right) << static_cast<int>(tgtrect.bottom) << draw_event
                             << mouse_event << bkmode << tgt;
}
// Recorded under the same name as the overload above; the number of arguments, three against nine,
// tells them apart.
void oapiVCRegisterArea(int id, int draw_event, int mouse_event) {
  Line("oapiVCRegisterArea") << id << draw_event << mouse_event;
}
void oapiVCSetAreaClickmode_Quadrilateral(int id, const VECTOR3 &p1, const VECTOR3 &p2, const VECTOR3 &p3,
                                          const VECTOR3 &p4) {
  Line("oapiVCSetAreaClickmode_Quadrilateral") << id << p1 << p2 << p3 << p4;
}
void oapiVCTriggerRedrawArea(int vc_id, int area_id) { Line("oapiVCTriggerRedrawArea") << vc_id << area_id; }
void oapiVCRegisterHUD(const VCHUDSPEC *spec) {
  Line l("oapiVCRegisterHUD");
  // A null spec leaves only the name in the record; oapiRegisterMFD treats its spec the same way.
  if (spec) l << spec->nmesh << spec->ngroup << spec->hudcnt << spec->size;
}
void oapiRegisterMFD(int mfd, const EXTMFDSPEC *spec) {
  Line l("oapiRegisterMFD");
  l << mfd;
  if (spec) {
    l << static_cast<int>(spec->pos.left) << static_cast<int>(spec->pos.top) << static_cast<int>(spec->pos.right)
      << static_cast<int>(spec->pos.bottom) << spec->nmesh << spec->ngroup << spec->flag << spec->nbt1 << spec->nbt2
      << spec->bt_yofs << spec->bt_ydist;
  }
}
int oapiGetMFDMode(int mfd) {
  Line l("oapiGetMFDMode");
  l << mfd;
  return l.Returns(MFD_NONE);
}
const char *oapiMFDButtonLabel(int mfd, int bt) {
  Line l("oapiMFDButtonLabel");
  l << mfd << bt;
  return l.Returns(static_cast<const char *>(nullptr));
}
bool oapiProcessMFDButton(int mfd, int bt, int event) {
  Line l("oapiProcessMFDButton");
  l << mfd << bt << event;
  return l.Returns(false);
}
int oapiSendMFDKey(int mfd, DWORD key) {
  Line l("oapiSendMFDKey");
  l << mfd << key;
  return l.Returns(0);
}
// No surface of the session can be drawn on.
HDC oapiGetDC(SURFHANDLE surf) {
  Line l("oapiGetDC");
  l << surf;
  l.Returns(static_cast<const void *>(nullptr));
  return nullptr;
}
void oapiReleaseDC(SURFHANDLE surf, HDC hDC) { Line("oapiReleaseDC") << surf << static_cast<const void *>(hDC); }
// Shows nothing and returns at once. The callback waits for AnswerInputBox, and a second box
// opened before that replaces the first.
void oapiOpenInputBox(char *title, bool (*Clbk)(void *, char *, void *), char *buf, int vislen, void *usrdata) {
  Line("oapiOpenInputBox") << static_cast<const char *>(title) << static_cast<const char *>(buf) << vislen << usrdata;
  rec::input_callback = Clbk;
  rec::input_data = usrdata;
}

// ---------------------------------------------------------------------------------------------------------------
// Lights
// ---------------------------------------------------------------------------------------------------------------

LightEmitter::LightEmitter()
    : ltype(LT_NONE),
      visibility(VIS_ALWAYS),
      hRef(nullptr),
      active(false),
      col_diff(),
      col_spec(),
      col_ambi(),
      intens(nullptr),
      lintens(1.0),
      pos(nullptr),
      dir(nullptr),
      lpos(),
      ldir() {}

void LightEmitter::Activate(bool act) {
  active = act;
  // The distance from the start of lights is the number AddSpotLight recorded: the third light
  // reads 2 in both places. It has a meaning only for an emitter that AddSpotLight gave out.
  Line("LightEmitter::Activate") << static_cast<int>(this - rec::lights) << act;
}

// ---------------------------------------------------------------------------------------------------------------
// VESSEL
// ---------------------------------------------------------------------------------------------------------------

VESSEL::VESSEL(OBJHANDLE hVessel, int fmodel)
    : vessel(rec::Find(hVessel)), flightmodel(static_cast<short>(fmodel)), version(2) {}

// Reads through vessel without a check, so a VESSEL must be built on a handle that NewVessel
// returned; for another handle Find leaves that pointer null.
OAPI_CONST_RETURN OBJHANDLE VESSEL::GetHandle() const {
  return (Line("VESSEL::GetHandle") << vessel->handle).Returns(static_cast<OBJHANDLE>(vessel->handle));
}
char *VESSEL::GetName() const {
  (Line("VESSEL::GetName") << vessel->handle).Returns(static_cast<const char *>(vessel->name));
  // The host's own buffer and not a copy: a module that writes to it renames the vessel for
  // oapiGetObjectByName as well.
  return vessel->name;
}
double VESSEL::GetMass() const {
  double m = vessel->empty_mass;
  // An empty mass of 10000 with propellants of 2000 and 500 gives 12500.
  for (int i = 0; i < vessel->prop_count; ++i) m += vessel->props[i].mass;
  return (Line("VESSEL::GetMass") << vessel->handle).Returns(m);
}
double VESSEL::GetEmptyMass() const {
  return (Line("VESSEL::GetEmptyMass") << vessel->handle).Returns(vessel->empty_mass);
}
void VESSEL::SetEmptyMass(double m) const {
  Line("VESSEL::SetEmptyMass") << vessel->handle << m;
  // The member is const, but the state lies in the Vessel behind the pointer, so it can still be
  // changed.
  vessel->empty_mass = m;
}
double VESSEL::GetSize() const { return (Line("VESSEL::GetSize") << vessel->handle).Returns(vessel->size); }
void VESSEL::SetSize(double size) const {
  Line("VESSEL::SetSize") << vessel->handle << size;
  vessel->size = size;
}
void VESSEL::SetPMI(const VECTOR3 &pmi) const { Line("VESSEL::SetPMI") << vessel->handle << pmi; }
void VESSEL::SetCrossSections(const VECTOR3 &cs) const { Line("VESSEL::SetCrossSections") << vessel->handle << cs; }
void VESSEL::SetCW(double cw_z_pos, double cw_z_neg, double cw_x, double cw_y) const {
  Line("VESSEL::SetCW") << vessel->handle << cw_z_pos << cw_z_neg << cw_x << cw_y;
}
void VESSEL::SetRotDrag(const VECTOR3 &rd) const { Line("VESSEL::SetRotDrag") << vessel->handle << rd; }
void VESSEL::SetTouchdownPoints(const TOUCHDOWNVTX *tdvtx, DWORD ntdvtx) const {
  Line l("VESSEL::SetTouchdownPoints");
  l << vessel->handle << ntdvtx;
  // The full count is recorded, but no more than 32 points are followed, and Line drops pieces
  // that no longer fit its buffer.
  for (DWORD i = 0; i < ntdvtx && i < 32; ++i) {
    l << tdvtx[i].pos << tdvtx[i].stiffness << tdvtx[i].damping << tdvtx[i].mu << tdvtx[i].mu_lng;
  }
}
void VESSEL::SetCameraOffset(const VECTOR3 &co) const { Line("VESSEL::SetCameraOffset") << vessel->handle << co; }
void VESSEL::SetCameraDefaultDirection(const VECTOR3 &cd) const {
  Line("VESSEL::SetCameraDefaultDirection") << vessel->handle << cd;
}
void VESSEL::SetCameraRotationRange(double left, double right, double up, double down) const {
  Line("VESSEL::SetCameraRotationRange") << vessel->handle << left << right << up << down;
}

// Gives out indices from 0, sharing the counter with the overload below, so meshes added by name
// and by handle number on from each other. A missing offset is simply left out of the line.
UINT VESSEL::AddMesh(const char *meshname, const VECTOR3 *ofs) const {
  Line l("VESSEL::AddMesh(name)");
  l << vessel->handle << meshname;
  if (ofs) l << *ofs;
  return l.Returns(vessel->mesh_count++);
}
UINT VESSEL::AddMesh(MESHHANDLE hMesh, const VECTOR3 *ofs) const {
  Line l("VESSEL::AddMesh(handle)");
  l << vessel->handle << hMesh;
  if (ofs) l << *ofs;
  return l.Returns(vessel->mesh_count++);
}
bool VESSEL::DelMesh(UINT idx, bool retain_anim) const {
  // True for an index that was once given out. Nothing is removed, so asking again for the same
  // index is true again.
  return (Line("VESSEL::DelMesh") << vessel->handle << idx << retain_anim).Returns(idx < vessel->mesh_count);
}
void VESSEL::SetMeshVisibilityMode(UINT idx, WORD mode) const {
  Line("VESSEL::SetMeshVisibilityMode") << vessel->handle << idx << mode;
}
DEVMESHHANDLE VESSEL::GetDevMesh(VISHANDLE vis, UINT idx) const {
  (Line("VESSEL::GetDevMesh") << vessel->handle << vis << idx).Returns(static_cast<const void *>(nullptr));
  // No visual exists, so a module never gets a device mesh to work on.
  return nullptr;
}

UINT VESSEL::CreateAnimation(double initial_state) const {
  // Animations are numbered from 0 for each vessel; SetAnimation accepts exactly the numbers given
  // out here.
  return (Line("VESSEL::CreateAnimation") << vessel->handle << initial_state).Returns(vessel->animation_count++);
}
ANIMATIONCOMPONENT_HANDLE VESSEL::AddAnimationComponent(UINT anim, double state0, double state1,
                                                        MGROUP_TRANSFORM *trans,
                                                        ANIMATIONCOMPONENT_HANDLE parent) const {
  Line l("VESSEL::AddAnimationComponent");
  l << vessel->handle << anim << state0 << state1 << parent;
  if (trans) {
    l << static_cast<int>(trans->Type()) << trans->mesh << trans->ngrp;
    // The group count is recorded in full before this, the groups themselves up to 64, and none
    // where the list is null.
    for (UINT i = 0; trans->grp && i < trans->ngrp && i < 64; ++i) l << trans->grp[i];
    // The casts below rely on Type() naming the object's real class. Another type is recorded with
    // just its type, mesh and group count.
    switch (trans->Type()) {
      case MGROUP_TRANSFORM::ROTATE: {
        const MGROUP_ROTATE *r = static_cast<const MGROUP_ROTATE *>(trans);
        l << r->ref << r->axis << r->angle;
        break;
      }
      case MGROUP_TRANSFORM::TRANSLATE:
        l << static_cast<const MGROUP_TRANSLATE *>(trans)->shift;
        break;
      case MGROUP_TRANSFORM::SCALE: {
        const MGROUP_SCALE *sc = static_cast<const MGROUP_SCALE *>(trans);
        l << sc->ref << sc->scale;
        break;
      }
      default:
        break;
    }
  }
  // A new number for each component. A later component that names this one as its parent prints
  // the same number, so the tree can be followed in the record.
  return l.Returns(rec::NewHandle());
}
bool VESSEL::SetAnimation(UINT anim, double state) const {
  return (Line("VESSEL::SetAnimation") << vessel->handle << anim << state).Returns(anim < vessel->animation_count);
}

PROPELLANT_HANDLE VESSEL::CreatePropellantResource(double maxmass, double mass, double efficiency) const {
  Line l("VESSEL::CreatePropellantResource");
  l << vessel->handle << maxmass << mass << efficiency;
  if (vessel->prop_count == rec::kMaxItems) return l.Returns(static_cast<PROPELLANT_HANDLE>(nullptr));
  rec::Propellant &p = vessel->props[vessel->prop_count++];
  p.h = rec::NewObject();
  // A negative mass means a full tank: maxmass 5000 with mass -1 stores 5000. The line above keeps
  // the -1 the module passed.
  p.mass = mass < 0 ? maxmass : mass;
  return l.Returns(static_cast<PROPELLANT_HANDLE>(p.h));
}
double VESSEL::GetPropellantMass(PROPELLANT_HANDLE ph) const {
  // A handle that is not one of this vessel's propellants reads as 0.
  double m = 0;
  for (int i = 0; i < vessel->prop_count; ++i) {
    if (vessel->props[i].h == ph) m = vessel->props[i].mass;
  }
  return (Line("VESSEL::GetPropellantMass") << vessel->handle << ph).Returns(m);
}
// The geometry, thrust and propellant are recorded and then forgotten; only the handle and a level
// are kept. Setting a level therefore changes no mass and no motion.
THRUSTER_HANDLE VESSEL::CreateThruster(const VECTOR3 &pos, const VECTOR3 &dir, double maxth0, PROPELLANT_HANDLE hp,
                                       double isp0, double isp_ref, double p_ref) const {
  Line l("VESSEL::CreateThruster");
  l << vessel->handle << pos << dir << maxth0 << hp << isp0 << isp_ref << p_ref;
  if (vessel->thruster_count == rec::kMaxItems * 2) return l.Returns(static_cast<THRUSTER_HANDLE>(nullptr));
  rec::Thruster &t = vessel->thrusters[vessel->thruster_count++];
  t.h = rec::NewObject();
  t.level = 0;
  return l.Returns(static_cast<THRUSTER_HANDLE>(t.h));
}
void VESSEL::SetThrusterLevel(THRUSTER_HANDLE th, double level) const {
  Line("VESSEL::SetThrusterLevel") << vessel->handle << th << level;
  for (int i = 0; i < vessel->thruster_count; ++i) {
    // The level is stored as given, without a limit. An unknown handle changes nothing, though the
    // call is still in the record.
    if (vessel->thrusters[i].h == th) vessel->thrusters[i].level = level;
  }
}
THGROUP_HANDLE VESSEL::CreateThrusterGroup(THRUSTER_HANDLE *th, int nth, THGROUP_TYPE thgt) const {
  Line l("VESSEL::CreateThrusterGroup");
  l << vessel->handle << nth << static_cast<int>(thgt);
  // The members are written out but not kept, so a group is known afterwards only by its type, and
  // its level is not passed on to these thrusters.
  for (int i = 0; th && i < nth; ++i) l << th[i];
  return l.Returns(rec::NewHandle());
}
bool VESSEL::DelThrusterGroup(THGROUP_TYPE thgt, bool delth) const {
  return (Line("VESSEL::DelThrusterGroup") << vessel->handle << static_cast<int>(thgt) << delth).Returns(true);
}
void VESSEL::SetThrusterGroupLevel(THGROUP_TYPE thgt, double level) const {
  Line("VESSEL::SetThrusterGroupLevel") << vessel->handle << static_cast<int>(thgt) << level;
  // The same range test guards the read below, so such a type reads as 0 even after it was set.
  if (thgt >= 0 && thgt < 16) vessel->group_level[thgt] = level;
}
double VESSEL::GetThrusterGroupLevel(THGROUP_TYPE thgt) const {
  const double level = thgt >= 0 && thgt < 16 ? vessel->group_level[thgt] : 0.0;
  return (Line("VESSEL::GetThrusterGroupLevel") << vessel->handle << static_cast<int>(thgt)).Returns(level);
}

UINT VESSEL::AddExhaust(THRUSTER_HANDLE th, double lscale, double wscale, const VECTOR3 &pos, const VECTOR3 &dir,
                        SURFHANDLE tex) const {
  return (Line("VESSEL::AddExhaust") << vessel->handle << th << lscale << wscale << pos << dir << tex).Returns(0u);
}
PSTREAM_HANDLE VESSEL::AddParticleStream(PARTICLESTREAMSPEC *pss, const VECTOR3 &pos, const VECTOR3 &dir,
                                         double *lvl) const {
  Line l("VESSEL::AddParticleStream");
  l << vessel->handle << pos << dir;
  if (pss) {
    l << pss->flags << pss->srcsize << pss->srcrate << pss->v0 << pss->srcspread << pss->lifetime << pss->growthrate
      << pss->atmslowdown << static_cast<int>(pss->ltype) << static_cast<int>(pss->levelmap) << pss->lmin << pss->lmax
      << static_cast<int>(pss->atmsmap) << pss->amin << pss->amax << pss->tex;
  }
  // A null level is kept as well, so that the streams' places in the state line match the order in
  // which they were added.
  if (vessel->stream_count < rec::kMaxItems) vessel->stream_levels[vessel->stream_count++] = lvl;
  return l.Returns(rec::NewHandle());
}
PSTREAM_HANDLE VESSEL::AddExhaustStream(THRUSTER_HANDLE th, const VECTOR3 &pos, PARTICLESTREAMSPEC *pss) const {
  Line l("VESSEL::AddExhaustStream");
  l << vessel->handle << th << pos;
  // The level of such a stream is not a variable of the module, so there is no pointer to keep for
  // the state line.
  if (pss) l << pss->srcsize << pss->srcrate << pss->v0 << pss->lifetime << pss->growthrate << pss->tex;
  return l.Returns(rec::NewHandle());
}
bool VESSEL::DelExhaustStream(PSTREAM_HANDLE ch) const {
  return (Line("VESSEL::DelExhaustStream") << vessel->handle << ch).Returns(true);
}

void VESSEL::AddBeacon(BEACONLIGHTSPEC *bs) {
  Line l("VESSEL::AddBeacon");
  l << vessel->handle;
  if (bs) {
    // A beacon without a position or colour is written with zeros, so the number of arguments
    // stays the same.
    l << bs->shape << (bs->pos ? *bs->pos : _V(0, 0, 0)) << (bs->col ? *bs->col : _V(0, 0, 0)) << bs->size
      << bs->falloff << bs->period << bs->duration << bs->tofs << bs->active;
    // Kept by address, as the module switches the beacon by writing to active; the spec must
    // outlive the later calls of RecordModuleState.
    if (vessel->beacon_count < rec::kMaxItems) vessel->beacons[vessel->beacon_count++] = bs;
  }
}
LightEmitter *VESSEL::AddSpotLight(const VECTOR3 &pos, const VECTOR3 &dir, double range, double att0, double att1,
                                   double att2, double umbra, double penumbra, COLOUR4 diffuse, COLOUR4 specular,
                                   COLOUR4 ambient) const {
  Line l("VESSEL::AddSpotLight");
  l << vessel->handle << pos << dir << range << att0 << att1 << att2 << umbra << penumbra << diffuse << specular
    << ambient;
  if (rec::light_count == rec::kMaxItems) return nullptr;
  // Written before the count goes up, so the number recorded is the index of the emitter returned.
  l.Returns(rec::light_count);
  return &rec::lights[rec::light_count++];
}

void VESSEL::CreateAirfoil(AIRFOIL_ORIENTATION align, const VECTOR3 &ref, AirfoilCoeffFunc cf, double c, double S,
                           double A) const {
  { Line("VESSEL::CreateAirfoil") << vessel->handle << static_cast<int>(align) << ref << c << S << A; }
  // The block above ends the creation line before the coefficient function runs; otherwise the
  // coefficients, and the calls made for them, would come before their airfoil.
  rec::RecordCoefficients("  coefficients", cf, nullptr, nullptr, nullptr);
}
AIRFOILHANDLE VESSEL::CreateAirfoil2(AIRFOIL_ORIENTATION align, const VECTOR3 &ref, AirfoilCoeffFunc cf, double c,
                                     double S, double A) const {
  // Made first because it is both written in the block below and returned after the coefficients.
  AIRFOILHANDLE h = rec::NewHandle();
  { (Line("VESSEL::CreateAirfoil2") << vessel->handle << static_cast<int>(align) << ref << c << S << A).Returns(h); }
  rec::RecordCoefficients("  coefficients", cf, nullptr, nullptr, nullptr);
  return h;
}
AIRFOILHANDLE VESSEL::CreateAirfoil3(AIRFOIL_ORIENTATION align, const VECTOR3 &ref, AirfoilCoeffFuncEx cf,
                                     void *context, double c, double S, double A) const {
  AIRFOILHANDLE h = rec::NewHandle();
  {
    (Line("VESSEL::CreateAirfoil3") << vessel->handle << static_cast<int>(align) << ref << context << c << S << A)
        .Returns(h);
  }
  // The callback gets the object set with SetInterface, and null if the module creates the airfoil
  // before that call has been made.
  rec::RecordCoefficients("  coefficients", nullptr, cf, vessel->iface, context);
  return h;
}
void VESSEL::EditAirfoil(AIRFOILHANDLE hAirfoil, DWORD flag, const VECTOR3 &ref, AirfoilCoeffFunc cf, double c,
                         double S, double A) const {
  { Line("VESSEL::EditAirfoil") << vessel->handle << hAirfoil << flag << ref << c << S << A; }
  // With this bit clear the function is not called, whatever cf holds: flag 0x05 writes just the
  // line above, 0x03 the four coefficient lines too.
  if (flag & 0x02) rec::RecordCoefficients("  coefficients", cf, nullptr, nullptr, nullptr);
}
bool VESSEL::DelAirfoil(AIRFOILHANDLE hAirfoil) const {
  return (Line("VESSEL::DelAirfoil") << vessel->handle << hAirfoil).Returns(true);
}
void VESSEL::CreateVariableDragElement(const double *drag, double factor, const VECTOR3 &ref) const {
  Line("VESSEL::CreateVariableDragElement") << vessel->handle << (drag ? *drag : -1.0) << factor << ref;
  // The value at creation is in the line above; keeping the address lets RecordModuleState follow
  // it. Unlike a stream's level, a null pointer takes no place in the list.
  if (drag && vessel->drag_count < rec::kMaxItems) vessel->drag_elements[vessel->drag_count++] = drag;
}

DOCKHANDLE VESSEL::CreateDock(const VECTOR3 &pos, const VECTOR3 &dir, const VECTOR3 &rot) const {
  Line l("VESSEL::CreateDock");
  l << vessel->handle << pos << dir << rot;
  if (vessel->dock_count == rec::kMaxItems) return l.Returns(static_cast<DOCKHANDLE>(nullptr));
  rec::Object *h = rec::NewObject();
  // The position in this list is the dock's index for GetDockHandle.
  vessel->docks[vessel->dock_count++] = h;
  return l.Returns(static_cast<DOCKHANDLE>(h));
}
void VESSEL::SetDockParams(DOCKHANDLE hDock, const VECTOR3 &pos, const VECTOR3 &dir, const VECTOR3 &rot) const {
  Line("VESSEL::SetDockParams") << vessel->handle << hDock << pos << dir << rot;
}
UINT VESSEL::DockCount() const {
  return (Line("VESSEL::DockCount") << vessel->handle).Returns(static_cast<UINT>(vessel->dock_count));
}
DOCKHANDLE VESSEL::GetDockHandle(UINT n) const {
  // The count is made unsigned to match n; an index at or past it gives null.
  DOCKHANDLE h = n < static_cast<UINT>(vessel->dock_count) ? vessel->docks[n] : nullptr;
  return (Line("VESSEL::GetDockHandle") << vessel->handle << n).Returns(h);
}
OBJHANDLE VESSEL::GetDockStatus(DOCKHANDLE hDock) const {
  // Nothing ever docks here, so no dock has a mate, which agrees with GetSuperstructureCG and
  // Undock answering false.
  return (Line("VESSEL::GetDockStatus") << vessel->handle << hDock).Returns(static_cast<OBJHANDLE>(nullptr));
}
// The session docks nothing: the vessel is a structure of its own.
bool VESSEL::GetSuperstructureCG(VECTOR3 &cg) const {
  cg = _V(0, 0, 0);
  return (Line("VESSEL::GetSuperstructureCG") << vessel->handle).Returns(false);
}
int VESSEL::Dock(OBJHANDLE target, UINT n, UINT tgtn, UINT mode) const {
  return (Line("VESSEL::Dock") << vessel->handle << target << n << tgtn << mode).Returns(1);
}
bool VESSEL::Undock(UINT n, const OBJHANDLE exclude) const {
  return (Line("VESSEL::Undock") << vessel->handle << n << exclude).Returns(false);
}

ATTACHMENTHANDLE VESSEL::CreateAttachment(bool toparent, const VECTOR3 &pos, const VECTOR3 &dir, const VECTOR3 &rot,
                                          const char *id, bool loose) const {
  Line l("VESSEL::CreateAttachment");
  l << vessel->handle << toparent << pos << dir << rot << id << loose;
  if (vessel->attachment_count == rec::kMaxItems) return l.Returns(static_cast<ATTACHMENTHANDLE>(nullptr));
  rec::Attachment &a = vessel->attachments[vessel->attachment_count++];
  a.h = rec::NewObject();
  a.toparent = toparent;
  return l.Returns(static_cast<ATTACHMENTHANDLE>(a.h));
}
bool VESSEL::DelAttachment(ATTACHMENTHANDLE attachment) const {
  // The attachment stays in the list, so counts and indices are the same after the call as before
  // it.
  return (Line("VESSEL::DelAttachment") << vessel->handle << attachment).Returns(true);
}
DWORD VESSEL::AttachmentCount(bool toparent) const {
  DWORD n = 0;
  for (int i = 0; i < vessel->attachment_count; ++i) n += vessel->attachments[i].toparent == toparent;
  return (Line("VESSEL::AttachmentCount") << vessel->handle << toparent).Returns(n);
}
ATTACHMENTHANDLE VESSEL::GetAttachmentHandle(bool toparent, DWORD i) const {
  ATTACHMENTHANDLE h = nullptr;
  DWORD k = 0;
  for (int j = 0; j < vessel->attachment_count && !h; ++j) {
    // The index counts only attachments of the wanted direction, as k goes up only when toparent
    // matches. With the directions false, true, false, asking for (false, 1) passes the first,
    // skips the second and returns the third.
    if (vessel->attachments[j].toparent == toparent && k++ == i) h = vessel->attachments[j].h;
  }
  return (Line("VESSEL::GetAttachmentHandle") << vessel->handle << toparent << i).Returns(h);
}
OBJHANDLE VESSEL::GetAttachmentStatus(ATTACHMENTHANDLE attachment) const {
  return (Line("VESSEL::GetAttachmentStatus") << vessel->handle << attachment).Returns(static_cast<OBJHANDLE>(nullptr));
}
bool VESSEL::AttachChild(OBJHANDLE child, ATTACHMENTHANDLE attachment, ATTACHMENTHANDLE child_attachment) const {
  // The attempt is refused, and GetAttachmentStatus agrees by never naming an attached vessel.
  return (Line("VESSEL::AttachChild") << vessel->handle << child << attachment << child_attachment).Returns(false);
}
bool VESSEL::DetachChild(ATTACHMENTHANDLE attachment, double vel) const {
  return (Line("VESSEL::DetachChild") << vessel->handle << attachment << vel).Returns(false);
}

// The state is the script's flight, with the vessel's axes those of the global frame.
void VESSEL::GetStatus(VESSELSTATUS &status) const {
  Line("VESSEL::GetStatus") << vessel->handle;
  // Clears the fields not set below. The zero arot means no rotation, which agrees with the unit
  // matrix from GetRotationMatrix.
  std::memset(&status, 0, sizeof status);
  status.rpos = rec::flight.global_pos;
  status.rvel = rec::flight.global_vel;
  status.vrot = vessel->angvel;
  status.status = rec::flight.ground_contact ? 1 : 0;
}
void VESSEL::GetGlobalPos(VECTOR3 &pos) const {
  Line("VESSEL::GetGlobalPos") << vessel->handle;
  pos = rec::flight.global_pos;
}
void VESSEL::GetGlobalVel(VECTOR3 &vel) const {
  Line("VESSEL::GetGlobalVel") << vessel->handle;
  vel = rec::flight.global_vel;
}
void VESSEL::GetRotationMatrix(MATRIX3 &R) const {
  Line("VESSEL::GetRotationMatrix") << vessel->handle;
  R = _M(1, 0, 0, 0, 1, 0, 0, 0, 1);
}
void VESSEL::GetAngularVel(VECTOR3 &avel) const {
  Line("VESSEL::GetAngularVel") << vessel->handle;
  avel = vessel->angvel;
}
void VESSEL::SetAngularVel(const VECTOR3 &avel) const {
  Line("VESSEL::SetAngularVel") << vessel->handle << avel;
  // Kept for each vessel, so GetAngularVel and GetStatus give back what the module set. It is the
  // one part of the motion a module can change.
  vessel->angvel = avel;
}
bool VESSEL::GetAirspeedVector(REFFRAME frame, VECTOR3 &v) const {
  // The same vector for any frame, as the vessel's axes are the global ones; the frame asked for
  // is in the record.
  v = rec::flight.airspeed;
  return (Line("VESSEL::GetAirspeedVector") << vessel->handle << static_cast<int>(frame)).Returns(true);
}
double VESSEL::GetAltitude(AltitudeMode mode, int *reslvl) {
  if (reslvl) *reslvl = 0;
  // The mode does not change the answer; it is only recorded, and the resolution level is given as
  // 0.
  return (Line("VESSEL::GetAltitude") << vessel->handle << static_cast<int>(mode)).Returns(rec::flight.altitude);
}
double VESSEL::GetAtmDensity() const {
  return (Line("VESSEL::GetAtmDensity") << vessel->handle).Returns(rec::flight.density);
}
double VESSEL::GetMachNumber() const {
  return (Line("VESSEL::GetMachNumber") << vessel->handle).Returns(rec::flight.mach);
}
bool VESSEL::GroundContact() const {
  return (Line("VESSEL::GroundContact") << vessel->handle).Returns(rec::flight.ground_contact);
}
void VESSEL::GlobalRot(const VECTOR3 &rloc, VECTOR3 &rglob) const {
  Line("VESSEL::GlobalRot") << vessel->handle << rloc;
  rglob = rloc;
}
void VESSEL::Global2Local(const VECTOR3 &global, VECTOR3 &local) const {
  Line("VESSEL::Global2Local") << vessel->handle << global;
  // With parallel axes a shift is enough: at position (100, 0, 0) the global point (130, 5, 0)
  // becomes (30, 5, 0).
  local = global - rec::flight.global_pos;
}
void VESSEL::Local2Rel(const VECTOR3 &local, VECTOR3 &rel) const {
  Line("VESSEL::Local2Rel") << vessel->handle << local;
  // GetStatus gives the same vector as rpos, so this undoes Global2Local exactly.
  rel = local + rec::flight.global_pos;
}
void VESSEL::HorizonInvRot(const VECTOR3 &rhorizon, VECTOR3 &rloc) const {
  Line("VESSEL::HorizonInvRot") << vessel->handle << rhorizon;
  // Swaps y and z: (1, 2, 3) becomes (1, 3, 2).
  rloc = _V(rhorizon.x, rhorizon.z, rhorizon.y);
}
bool VESSEL::DeactivateNavmode(int mode) {
  return (Line("VESSEL::DeactivateNavmode") << vessel->handle << mode).Returns(false);
}
void VESSEL::AddForce(const VECTOR3 &F, const VECTOR3 &r) const {
  // Recorded and nothing more: no motion is computed, so the flight stays as the script has it.
  Line("VESSEL::AddForce") << vessel->handle << F << r;
}

// As the host does: the key goes to the vessel's own key callback, whose answer is the call's.
int VESSEL::SendBufferedKey(DWORD key, bool down, char *kstate) {
  {
    // In a block of its own, so that the key's line enters the record before the lines of the
    // calls its callback makes.
    Line l("VESSEL::SendBufferedKey");
    l << vessel->handle << key << down;
    if (key >= 0x900) {
      l << static_cast<const char *>(kstate);  // a private code's text
    } else if (kstate) {
      // The key state is a table of 256 bytes; the index of each key whose high bit is set is
      // written, which gives the keys held down.
      for (int i = 0; i < 256; ++i) {
        if (kstate[i] & 0x80) l << i;
      }
    }
  }
  // The cast is not checked: the object given to SetInterface must be a VESSEL2 or derived from
  // it. Without an interface the key counts as not consumed.
  const int r = vessel->iface ? static_cast<VESSEL2 *>(vessel->iface)->clbkConsumeBufferedKey(key, down, kstate) : 0;
  return Line("  key consumed").Returns(r);
}
void VESSEL::ParseScenarioLineEx(char *line, void *status) const {
  Line("VESSEL::ParseScenarioLineEx") << vessel->handle << static_cast<const char *>(line) << status;
}

// ---------------------------------------------------------------------------------------------------------------
// VESSEL2 and VESSEL3: the defaults of the callbacks a module does not override
// ---------------------------------------------------------------------------------------------------------------

VESSEL2::VESSEL2(OBJHANDLE hVessel, int fmodel) : VESSEL(hVessel, fmodel) {
  // The base VESSEL writes no line of its own, so this is the first sign in the record that a
  // vessel object is being built.
  Line("VESSEL2::VESSEL2") << hVessel << fmodel;
}
// A line from one of these defaults means that the module does not override the callback, or that
// its override calls the base class.
void VESSEL2::clbkSetClassCaps(FILEHANDLE cfg) { Line("VESSEL2::clbkSetClassCaps") << cfg; }
void VESSEL2::clbkSaveState(FILEHANDLE scn) { Line("VESSEL2::clbkSaveState") << scn; }
void VESSEL2::clbkLoadStateEx(FILEHANDLE scn, void *status) { Line("VESSEL2::clbkLoadStateEx") << scn << status; }
void VESSEL2::clbkSetStateEx(const void *status) { Line("VESSEL2::clbkSetStateEx") << status; }
void VESSEL2::clbkPostCreation() { Line("VESSEL2::clbkPostCreation"); }
void VESSEL2::clbkFocusChanged(bool getfocus, OBJHANDLE hNewVessel, OBJHANDLE hOldVessel) {
  Line("VESSEL2::clbkFocusChanged") << getfocus << hNewVessel << hOldVessel;
}
void VESSEL2::clbkPreStep(double simt, double simdt, double mjd) {
  Line("VESSEL2::clbkPreStep") << simt << simdt << mjd;
}
void VESSEL2::clbkPostStep(double simt, double simdt, double mjd) {
  Line("VESSEL2::clbkPostStep") << simt << simdt << mjd;
}
bool VESSEL2::clbkPlaybackEvent(double simt, double event_t, const char *event_type, const char *event) {
  return (Line("VESSEL2::clbkPlaybackEvent") << simt << event_t << event_type << event).Returns(false);
}
void VESSEL2::clbkVisualCreated(VISHANDLE vis, int refcount) { Line("VESSEL2::clbkVisualCreated") << vis << refcount; }
void VESSEL2::clbkVisualDestroyed(VISHANDLE vis, int refcount) {
  Line("VESSEL2::clbkVisualDestroyed") << vis << refcount;
}
void VESSEL2::clbkDrawHUD(int mode, const HUDPAINTSPEC *hps, HDC hDC) {
  Line("VESSEL2::clbkDrawHUD(HDC)") << mode << static_cast<const void *>(hps) << static_cast<const void *>(hDC);
}
void VESSEL2::clbkRCSMode(int mode) { Line("VESSEL2::clbkRCSMode") << mode; }
void VESSEL2::clbkADCtrlMode(DWORD mode) { Line("VESSEL2::clbkADCtrlMode") << mode; }
void VESSEL2::clbkHUDMode(int mode) { Line("VESSEL2::clbkHUDMode") << mode; }
void VESSEL2::clbkMFDMode(int mfd, int mode) { Line("VESSEL2::clbkMFDMode") << mfd << mode; }
void VESSEL2::clbkNavMode(int mode, bool active) { Line("VESSEL2::clbkNavMode") << mode << active; }
void VESSEL2::clbkDockEvent(int dock, OBJHANDLE mate) { Line("VESSEL2::clbkDockEvent") << dock << mate; }
void VESSEL2::clbkAnimate(double simt) { Line("VESSEL2::clbkAnimate") << simt; }
int VESSEL2::clbkConsumeDirectKey(char *kstate) {
  // The key table is written as a pointer, so its contents are not in the record; 0 says the
  // module took no key.
  return (Line("VESSEL2::clbkConsumeDirectKey") << static_cast<const void *>(kstate)).Returns(0);
}
int VESSEL2::clbkConsumeBufferedKey(DWORD key, bool down, char *kstate) {
  // SendBufferedKey ends up here for a module without a key callback, and passes this 0 on as its
  // own answer.
  return (Line("VESSEL2::clbkConsumeBufferedKey") << key << down << static_cast<const void *>(kstate)).Returns(0);
}
bool VESSEL2::clbkLoadGenericCockpit() { return Line("VESSEL2::clbkLoadGenericCockpit").Returns(false); }
bool VESSEL2::clbkLoadPanel(int id) { return (Line("VESSEL2::clbkLoadPanel") << id).Returns(false); }
bool VESSEL2::clbkPanelMouseEvent(int id, int event, int mx, int my) {
  return (Line("VESSEL2::clbkPanelMouseEvent") << id << event << mx << my).Returns(false);
}
bool VESSEL2::clbkPanelRedrawEvent(int id, int event, SURFHANDLE surf) {
  return (Line("VESSEL2::clbkPanelRedrawEvent") << id << event << surf).Returns(false);
}
bool VESSEL2::clbkLoadVC(int id) { return (Line("VESSEL2::clbkLoadVC") << id).Returns(false); }
bool VESSEL2::clbkVCMouseEvent(int id, int event, VECTOR3 &p) {
  return (Line("VESSEL2::clbkVCMouseEvent") << id << event << p).Returns(false);
}
bool VESSEL2::clbkVCRedrawEvent(int id, int event, SURFHANDLE surf) {
  return (Line("VESSEL2::clbkVCRedrawEvent") << id << event << surf).Returns(false);
}

VESSEL3::VESSEL3(OBJHANDLE hVessel, int fmodel) : VESSEL2(hVessel, fmodel) {
  // Follows the VESSEL2 line, since the base is built first: one VESSEL3 object leaves two lines.
  Line("VESSEL3::VESSEL3") << hVessel << fmodel;
}
bool VESSEL3::clbkPanelMouseEvent(int id, int event, int mx, int my, void *context) {
  // Does not pass the event on to the VESSEL2 version without a context, so an event leaves one
  // line and not two.
  return (Line("VESSEL3::clbkPanelMouseEvent") << id << event << mx << my << context).Returns(false);
}
bool VESSEL3::clbkPanelRedrawEvent(int id, int event, SURFHANDLE surf, void *context) {
  return (Line("VESSEL3::clbkPanelRedrawEvent") << id << event << surf << context).Returns(false);
}
int VESSEL3::clbkGeneric(int msgid, int prm, void *context) {
  return (Line("VESSEL3::clbkGeneric") << msgid << prm << context).Returns(0);
}
bool VESSEL3::clbkLoadPanel2D(int id, PANELHANDLE hPanel, DWORD viewW, DWORD viewH) {
  return (Line("VESSEL3::clbkLoadPanel2D") << id << hPanel << viewW << viewH).Returns(false);
}
bool VESSEL3::clbkDrawHUD(int mode, const HUDPAINTSPEC *hps, oapi::Sketchpad *skp) {
  return (Line("VESSEL3::clbkDrawHUD") << mode << static_cast<const void *>(hps) << static_cast<const void *>(skp))
      .Returns(true);
}
void VESSEL3::clbkRenderHUD(int mode, const HUDPAINTSPEC *hps, SURFHANDLE hDefaultTex) {
  Line("VESSEL3::clbkRenderHUD") << mode << static_cast<const void *>(hps) << hDefaultTex;
}
void VESSEL3::clbkGetRadiationForce(const VECTOR3 &mflux, VECTOR3 &F, VECTOR3 &pos) {
  Line("VESSEL3::clbkGetRadiationForce") << mflux;
  // Both outputs are set, so the caller gets no force at the vessel's origin and not whatever its
  // variables held.
  F = _V(0, 0, 0);
  pos = _V(0, 0, 0);
}
