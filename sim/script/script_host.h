// What a mission script asks of the World it runs in (mission_script.h, shared_names.h); the World implements it.
#pragma once

#include <OrbiterAPI.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "sim/vessel/host.h"

class Vessel;

namespace sim {

class ScriptHost {
 public:
  virtual const std::filesystem::path &Root() const = 0;
  virtual double Dt() const = 0;  // [s]
  virtual std::vector<OBJHANDLE> Vessels() const = 0;
  virtual ::Vessel *Find(OBJHANDLE h) const = 0;
  virtual ::Vessel *Find(const std::string &name) const = 0;
  virtual OBJHANDLE Focus() const = 0;
  virtual OBJHANDLE Earth() = 0;
  virtual int SendKey(DWORD key, bool down, OBJHANDLE h, char *kstate) = 0;  // what SendBufferedKey returns
  virtual void Log(const std::string &line) = 0;
  virtual void AddEvent(std::string_view kind, std::string_view text) = 0;
  // The run ends at once (a script stuck where nothing can stop it): `why` goes into the log, which is kept,
  // and every other file not yet written whole is given up. Called from the sandbox's watchdog thread.
  virtual void HardEnd(const std::string &why) = 0;
  // For the names both editions share (shared_names.h).
  virtual double SimTime() const = 0;  // [s] the World's, after the frame's step
  virtual double Mjd() const = 0;      // [days] at SimTime()
  virtual bool IsEarth(OBJHANDLE h) const = 0;
  virtual const CelestialBody &EarthBody() const = 0;
  virtual bool RequestDelete(OBJHANDLE h, OBJHANDLE alternative_focus) = 0;  // oapiDeleteVessel

 protected:
  ~ScriptHost() = default;
};

}  // namespace sim
