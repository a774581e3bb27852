// The functions a module calls by name outside the World's SDK: the Windows calls (module handles, the GDI
// of the cockpit labels), the sound add-on's entry points, and the SDK's helpers that need no World. Each acts
// on the current platform.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>

#include "sim/files/files.h"
#include "sim/platform/platform.h"

namespace sim {

namespace {

SoundAddon &Addon() { return CurrentPlatform().sound(); }

// The add-on's entry points, with the names and parameters the vessel binds by name.
int GetVesselSoundID3(void *hVessel) { return Addon().VesselSoundId(hVessel); }
int ReplaceStockOBSound3(int id, const char *file, int which) { return Addon().ReplaceStock(id, file, which); }
int LoadVesselWaveOBSound3(int id, int wav, const char *file, int extended) {
  return Addon().LoadWave(id, wav, file, extended);
}
int SoundOption3(int id, int option, int onoff) { return Addon().Option(id, option, onoff); }
int PlayVesselWaveOBSound3(int id, int wav, int loop, int volume, int frequency) {
  return Addon().PlayWave(id, wav, loop, volume, frequency, false);
}
int PlayVesselExclusiveWaveOBSound3(int id, int wav, int loop, int volume, int frequency) {
  return Addon().PlayWave(id, wav, loop, volume, frequency, true);
}
int IsPlayingVesselWave3(int id, int wav) { return Addon().IsPlaying(id, wav); }
int StopVesselWave3(int id, int wav) { return Addon().Stop(id, wav); }

template <typename F>
FARPROC Export(F *fn) {
  return reinterpret_cast<FARPROC>(fn);
}

}  // namespace

std::vector<std::pair<std::string, FARPROC>> SoundAddonExports() {
  return {
      {"GetVesselSoundID3", Export(&GetVesselSoundID3)},
      {"ReplaceStockOBSound3", Export(&ReplaceStockOBSound3)},
      {"LoadVesselWaveOBSound3", Export(&LoadVesselWaveOBSound3)},
      {"SoundOption3", Export(&SoundOption3)},
      {"PlayVesselWaveOBSound3", Export(&PlayVesselWaveOBSound3)},
      {"PlayVesselExclusiveWaveOBSound3", Export(&PlayVesselExclusiveWaveOBSound3)},
      {"IsPlayingVesselWave3", Export(&IsPlayingVesselWave3)},
      {"StopVesselWave3", Export(&StopVesselWave3)},
  };
}

}  // namespace sim

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) { return sim::CurrentPlatform().modules().Find(lpModuleName); }

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  return sim::CurrentPlatform().modules().Proc(hModule, lpProcName);
}

int Date2Int(char *date) {
  static const char *const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
  if (!date) return 0;
  std::istringstream in(date);
  std::string month_name, rest;
  long day = 0, year = 0;
  // The compiler's __DATE__ pads a one-digit day with a blank ("Aug  8 2016"); >> skips it.
  if (!(in >> month_name >> day >> year) || (in >> rest)) return 0;
  month_name = sim::Lower(month_name);
  int month = 0;
  for (int i = 0; i < 12; ++i)
    if (month_name == kMonths[i]) month = i + 1;
  if (!month || year < 1000 || year > 9999) return 0;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int days = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  if (day < 1 || day > days) return 0;
  return static_cast<int>((year % 100) * 10000 + month * 100 + day);
}

double oapiGetInducedDrag(double cl, double A, double e) {
  // With no span (A e = 0) the formula has no value; an infinite or negative
  // drag coefficient would only poison the flight, so it is taken as none.
  const double span = PI * A * e;
  if (!(span > 0.0)) return 0.0;
  return cl * cl / span;
}

namespace {
sim::Gdi &TheGdi() { return sim::CurrentPlatform().gdi(); }
}  // namespace

HFONT WINAPI CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                         DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision, DWORD iClipPrecision,
                         DWORD iQuality, DWORD iPitchAndFamily, LPCSTR pszFaceName) {
  return TheGdi().CreateFont(cHeight, cWidth, cEscapement, cOrientation, cWeight, bItalic, bUnderline, bStrikeOut,
                             iCharSet, iOutPrecision, iClipPrecision, iQuality, iPitchAndFamily, pszFaceName);
}

BOOL WINAPI DeleteObject(HGDIOBJ ho) { return TheGdi().DeleteObject(ho); }

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) { return TheGdi().SelectObject(hdc, h); }

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) { return TheGdi().SetTextColor(hdc, color); }

int WINAPI SetBkMode(HDC hdc, int mode) { return TheGdi().SetBkMode(hdc, mode); }

UINT WINAPI SetTextAlign(HDC hdc, UINT align) { return TheGdi().SetTextAlign(hdc, align); }

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c) { return TheGdi().TextOut(hdc, x, y, lpString, c); }
