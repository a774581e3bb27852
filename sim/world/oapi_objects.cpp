// The SDK's object, vessel, log and input-box functions, on the live World. None of them throws: what the
// World refuses is written to the simulator log and answered with NULL, false or 0.
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "sim/files/files.h"
#include "sim/vessel/vessel.h"
#include "sim/world/world.h"

using sim::LiveWorld;

double oapiGetMass(OBJHANDLE hObj) {
  sim::World *w = LiveWorld("oapiGetMass");
  if (!w) return 0;
  // Earth is no vessel and Find would not know it, so it is answered first.
  if (w->IsEarth(hObj)) return w->EarthBody().mass;
  ::Vessel *v = w->Find(hObj);
  // An unknown handle gives 0 without a log line.
  return v ? v->GetMass() : 0;
}

void oapiGetGlobalPos(OBJHANDLE hObj, VECTOR3 *pos) {
  sim::World *w = LiveWorld("oapiGetGlobalPos");
  if (!w || !pos) return;
  // Earth is the origin of the global frame. For an unknown handle *pos is left untouched, so the
  // caller sees its old value.
  if (w->IsEarth(hObj)) {
    *pos = _V(0, 0, 0);
  } else if (::Vessel *v = w->Find(hObj)) {
    *pos = v->GlobalPos();
  } else {
    w->Log("oapiGetGlobalPos: not an object");
  }
}

OBJHANDLE oapiGetFocusObject() {
  sim::World *w = LiveWorld("oapiGetFocusObject");
  return w ? w->Focus() : nullptr;
}

OBJHANDLE oapiGetObjectByName(char *name) {
  sim::World *w = LiveWorld("oapiGetObjectByName");
  if (!w || !name) return nullptr;
  // Earth's name is compared first, ignoring case, and so hides a vessel named the same. The
  // explicit std::string in the next lookup matters: a plain char pointer would convert to an
  // OBJHANDLE and pick the overload that looks for handles.
  if (sim::EqualsNoCase(name, w->EarthBody().name)) return w->Earth();
  ::Vessel *v = w->Find(std::string(name));
  return v ? v->Handle() : nullptr;
}

VESSEL *oapiGetVesselInterface(OBJHANDLE hVessel) {
  sim::World *w = LiveWorld("oapiGetVesselInterface");
  if (!w) return nullptr;
  ::Vessel *v = w->Find(hVessel);
  if (!v) {
    w->Log("oapiGetVesselInterface: not a vessel");
    return nullptr;
  }
  return v->Interface();
}

OBJHANDLE oapiCreateVessel(const char *name, const char *classname, const VESSELSTATUS &status) {
  sim::World *w = LiveWorld("oapiCreateVessel");
  if (!w) return nullptr;
  if (!name) {
    w->Log("oapiCreateVessel: a vessel needs a name");
    return nullptr;
  }
  try {
    // Without a class name the vessel's own name serves as one, so name "Probe" with a null class
    // asks for class "Probe".
    return w->CreateVessel(name, classname ? classname : name, status);
  } catch (const sim::Error &e) {
    // A sim::Error must not travel into the calling module, so it becomes a log line and a null
    // handle.
    w->Log(std::string("oapiCreateVessel: ") + e.what());
    return nullptr;
  }
}

bool oapiDeleteVessel(OBJHANDLE hVessel, OBJHANDLE hAlternativeCameraTarget) {
  sim::World *w = LiveWorld("oapiDeleteVessel");
  if (!w) return false;
  if (!w->RequestDelete(hVessel, hAlternativeCameraTarget)) {
    w->Log("oapiDeleteVessel: not a vessel");
    return false;
  }
  return true;
}

int oapiGetObjectType(OBJHANDLE hObj) {
  sim::World *w = LiveWorld("oapiGetObjectType");
  if (!w) return OBJTP_INVALID;
  if (w->IsEarth(hObj)) return OBJTP_PLANET;
  return w->Find(hObj) ? OBJTP_VESSEL : OBJTP_INVALID;
}

void oapiWriteLog(char *line) {
  if (!line) return;
  // Asks Current() and not LiveWorld(), which would complain on the terminal about each line
  // logged while no World runs; the line itself goes there instead.
  if (sim::World *w = sim::World::Current()) {
    w->Log(line);
  } else {
    std::fprintf(stderr, "%s\n", line);
  }
}

void oapiWriteLogV(const char *format, ...) {
  if (!format) return;
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf uses up args, so the second pass needs its own copy, taken before.
  va_copy(again, args);
  // Measures only: with "%d" and 42, n is 2 and the buffer below gets 3 characters, one for the
  // terminator.
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  // An empty result or a formatting error (n negative) leaves a single terminator, and an empty
  // line is logged.
  std::vector<char> text(n > 0 ? static_cast<size_t>(n) + 1 : 1, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  oapiWriteLog(text.data());
}

void oapiOpenInputBox(char *title, bool (*Clbk)(void *, char *, void *), char *buf, int vislen, void *usrdata) {
  sim::World *w = LiveWorld("oapiOpenInputBox");
  if (!w) return;
  // The box opens all the same; AnswerInputBox closes it and returns false when it finds no
  // callback.
  if (!Clbk) w->Log("oapiOpenInputBox: no callback; the box can only be cancelled");
  sim::InputBox box;
  // Title and initial text are copied, so the module's buffers need not outlive the call. usrdata
  // stays a bare pointer and must be valid until the box is answered or dropped.
  box.title = title ? title : "";
  box.callback = Clbk;
  box.initial = buf ? buf : "";
  box.visible_length = vislen;
  box.usrdata = usrdata;
  w->OpenInputBox(std::move(box));
}
