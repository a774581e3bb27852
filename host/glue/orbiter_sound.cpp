// Sound add-on SDK routines, linked into the vessel module. They bind the
// add-on's entry points by name in the already loaded "OrbiterSound.dll".
#include "OrbiterSoundSDK40.h"

namespace {

// Each pointer is bound on its own and stays null when the add-on does not export that name, so a
// wrapper tests its own pointer before it calls through it.
struct SoundExports {
  int (*get_vessel_sound_id)(void *hVessel);
  int (*replace_stock)(int id, const char *file, int which);
  int (*load_wave)(int id, int wav, const char *file, int extended);
  int (*option)(int id, int option, int onoff);
  int (*play)(int id, int wav, int loop, int volume, int frequency);
  int (*play_exclusive)(int id, int wav, int loop, int volume, int frequency);
  int (*is_playing)(int id, int wav);
  int (*stop)(int id, int wav);
};

// Shared by every vessel of the library; bound at the first connection.
SoundExports sound = {};
// Turns true only once the ID lookup has been found. ValidId tests it, so no wrapper passes a call
// on before a connection has bound the table.
bool bound = false;

// GetProcAddress's FARPROC is a function type of its own on Windows (int-returning, WINAPI); a cast from it to
// another is flagged, a cast through void (*)(), the one function type every other converts to, is not.
template <typename F>
void Bind(HMODULE module, const char *name, F &fn) {
  fn = reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

bool BindSound() {
  if (bound) return true;
  // GetModuleHandleA finds a library that is already loaded and loads nothing. If it is not there
  // yet, bound stays false and the next connection tries again.
  HMODULE module = GetModuleHandleA("OrbiterSound.dll");
  if (!module) return false;
  Bind(module, "GetVesselSoundID3", sound.get_vessel_sound_id);
  Bind(module, "ReplaceStockOBSound3", sound.replace_stock);
  Bind(module, "LoadVesselWaveOBSound3", sound.load_wave);
  Bind(module, "SoundOption3", sound.option);
  Bind(module, "PlayVesselWaveOBSound3", sound.play);
  Bind(module, "PlayVesselExclusiveWaveOBSound3", sound.play_exclusive);
  Bind(module, "IsPlayingVesselWave3", sound.is_playing);
  Bind(module, "StopVesselWave3", sound.stop);
  // Only the ID lookup decides success, since without an ID no other routine can be used. The rest
  // may be missing one by one.
  bound = sound.get_vessel_sound_id != nullptr;
  return bound;
}

// Refuses the -1 that a failed connection returns, so a caller may keep that value and go on
// calling: the wrappers then return FALSE.
bool ValidId(int id) { return bound && id >= 0 && id <= 59; }
// Slots count from 1, unlike the vessel IDs, which start at 0.
bool ValidSlot(int wav) { return wav >= 1 && wav <= 60; }

}  // namespace

int ConnectToOrbiterSoundDLL(OBJHANDLE Obj) {
  if (!BindSound()) return -1;
  return sound.get_vessel_sound_id(Obj);
}

BOOL ReplaceStockSound(int iMyId, char *cMyCustomWavName, int iWhichSoundToReplace) {
  if (!ValidId(iMyId) || !sound.replace_stock || !cMyCustomWavName) return FALSE;
  return sound.replace_stock(iMyId, cMyCustomWavName, iWhichSoundToReplace);
}

BOOL RequestLoadVesselWave(int MyID, int WavNumber, char *SoundName, EXTENDEDPLAY extended) {
  if (!ValidId(MyID) || !ValidSlot(WavNumber) || !sound.load_wave || !SoundName) return FALSE;
  return sound.load_wave(MyID, WavNumber, SoundName, extended);
}

BOOL SoundOptionOnOff(int MyID, int Option, BOOL Status) {
  if (!ValidId(MyID) || Option < 1 || Option > 24 || !sound.option) return FALSE;
  return sound.option(MyID, Option, Status);
}

BOOL PlayVesselWave(int MyID, int WavNumber, int Loop, int Volume, int Frequency) {
  if (!ValidId(MyID) || !ValidSlot(WavNumber) || !sound.play) return FALSE;
  return sound.play(MyID, WavNumber, Loop, Volume, Frequency);
}

BOOL PlayVesselRadioExclusiveWave(int MyID, int WavNumber, int Volume) {
  if (!ValidId(MyID) || !ValidSlot(WavNumber) || !sound.play_exclusive) return FALSE;
  return sound.play_exclusive(MyID, WavNumber, NOLOOP, Volume, 0);
}

BOOL IsPlaying(int MyID, int WavNumber) {
  if (!ValidId(MyID) || !ValidSlot(WavNumber) || !sound.is_playing) return FALSE;
  return sound.is_playing(MyID, WavNumber);
}

BOOL StopVesselWave(int MyID, int WavNumber) {
  if (!ValidId(MyID) || !ValidSlot(WavNumber) || !sound.stop) return FALSE;
  return sound.stop(MyID, WavNumber);
}
