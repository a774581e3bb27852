// What a vessel asks of the World it lives in: the clock, the log and the timeline, the other objects, the
// platform's services, and while a scenario is being read, where it is and what its status lines collect.
// The vessel room declares it and the World implements it, so that a vessel never reaches up into the World.
#pragma once

#include <OrbiterAPI.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/physics/earth.h"
#include "sim/physics/planet.h"
#include "sim/vessel/surface_base.h"

class Vessel;

namespace sim {

class File;
class Platform;

// The central body. Its handle is the address of this record.
struct CelestialBody {
  std::string name = "Earth";
  double radius = phys::kEarthRadius;  // [m] mean radius
  double mass = phys::kEarthMass;      // [kg]
  phys::RotationElements rotation = phys::kEarthRotation;
  std::vector<SurfaceBase> bases;  // read once with the body and never resized: handles stay valid
};

// Storage behind the fuel/thruster/dockinfo lists of a VESSELSTATUS2 that ParseScenarioLineEx fills.
struct StatusLists {
  std::vector<VESSELSTATUS2::FUELSPEC> fuel;
  std::vector<VESSELSTATUS2::THRUSTSPEC> thruster;
  std::vector<VESSELSTATUS2::DOCKINFOSPEC> dockinfo;
  std::vector<std::string> dock_mates;  // names of the DOCKINFO mates, parallel to dockinfo
  std::vector<std::string> dock_where;  // "file:line" of each DOCKINFO entry, parallel to dockinfo
  double eng_main = 0, eng_hovr = 0;    // ENGINE_MAIN (-1..1, below 0 the retro group), ENGINE_HOVR
  bool has_eng_main = false, has_eng_hovr = false;
  struct Attached {
    DWORD child_point = 0, parent_point = 0;  // indices among the child's toparent / the parent's child points
    std::string parent;
    std::string where;  // "file:line"
  };
  std::optional<Attached> attached;  // the last ATTACHED line counts
  std::string alt_where;             // "file:line" of an ALT line; empty: none
};

class VesselHost {
 public:
  // --- Clock, log and timeline -------------------------------------------------------------------------
  virtual double SimTime() const = 0;  // [s]
  virtual double Mjd() const = 0;      // [days] at SimTime()
  virtual void Log(const std::string &line) = 0;
  virtual void LogObsolete(const std::string &function) = 0;  // the warning block, on the first call only
  virtual void AddEvent(std::string_view kind, std::string_view text) = 0;

  // --- Objects -----------------------------------------------------------------------------------------
  virtual ::Vessel *Find(OBJHANDLE h) const = 0;  // nullptr unless h is a live vessel
  virtual OBJHANDLE Earth() = 0;
  virtual const CelestialBody &EarthBody() const = 0;
  virtual bool IsEarth(OBJHANDLE h) const = 0;
  virtual std::vector<SurfaceBase> &Bases() = 0;  // the central body's
  virtual bool RefuelOnPad() const = 0;           // a vessel that comes to rest on a pad is refuelled
  virtual const phys::PlanetRotation &Planet() const = 0;
  // Dock hands the moved side the other's motion, as the real simulator does (WorldConfig::dock_rule).
  virtual bool HostDockMotion() const = 0;
  virtual Platform &platform() = 0;

  // --- Scenario reading --------------------------------------------------------------------------------
  virtual File *FindFile(FILEHANDLE h) const = 0;  // an open file, or nullptr
  virtual StatusLists &ListsOf(const void *status) = 0;
  // Where the scenario line being read came from, for messages ("file:line"); empty outside a load.
  virtual std::string ScenarioPosition() const = 0;
  virtual void ReportScenarioError(const std::string &message) = 0;  // logged; the load then fails with it

 protected:
  ~VesselHost() = default;
};

}  // namespace sim
