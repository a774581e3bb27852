// A module with two imports the check must refuse: a member the 2016 executable does not export, and a function
// of a DLL a module may not import from.
struct __declspec(dllimport) VESSEL {
  double GetMassTwice() const;
};
extern "C" __declspec(dllimport) long __stdcall RegCloseKey(void *key);
extern "C" int _fltused = 0;

extern "C" __declspec(dllexport) double Planted(const VESSEL *v) {
  RegCloseKey(nullptr);
  return v->GetMassTwice();
}
