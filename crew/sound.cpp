// The capsule's sounds, through the sound add-on when the player has it: the connection at post-creation,
// the four docking sounds in their wave slots, and the plays the docking port asks for. Without the add-on
// every call does nothing and no slot is ever playing.
#include "OrbiterSoundSDK40.h"
#include "module/kq2_capsule.h"

namespace {

// The add-on's SDK takes its file names as writable text; it never writes them.
char kAttitudeSustainFile[] = "Sound\\Vessel\\attsustain.wav";

struct WaveSlot {
  int slot;
  char *file;
};
char kDockingFile[] = "Sound\\Vessel\\docking.wav";
char kDockCompleteFile[] = "Sound\\_CustomVesselsSounds\\KQ2\\zel_dock_cplt.wav";
char kSoftCaptureFile[] = "Sound\\_CustomVesselsSounds\\KQ2\\zel_sft_cap.wav";
char kUndockingFile[] = "Sound\\Vessel\\undocking_radio.wav";
// In the order they are loaded.
const WaveSlot kWaves[] = {{2, kDockingFile}, {3, kDockCompleteFile}, {1, kSoftCaptureFile}, {4, kUndockingFile}};

const int kFullVolume = 255;
// Passed as the numbers they are: the add-on's stock sound 10 (its main-thrust sound) and its option 8 (its own
// docking sounds, which would play over the capsule's).
const int kReplacedStockSound = 10;
const int kOptionSwitchedOff = 8;

}  // namespace

void kq2_capsule::ConnectSound() {
  snd_id = ConnectToOrbiterSoundDLL(GetHandle());
  ReplaceStockSound(snd_id, kAttitudeSustainFile, kReplacedStockSound);
  for (const WaveSlot &w : kWaves) RequestLoadVesselWave(snd_id, w.slot, w.file, DEFAULT);
  SoundOptionOnOff(snd_id, kOptionSwitchedOff, FALSE);
}

void kq2_capsule::PlayWave(int slot) { PlayVesselWave(snd_id, slot, NOLOOP, kFullVolume, 0); }

void kq2_capsule::PlayExclusiveWave(int slot) { PlayVesselRadioExclusiveWave(snd_id, slot, kFullVolume); }

bool kq2_capsule::IsWavePlaying(int slot) { return IsPlaying(snd_id, slot) != FALSE; }
