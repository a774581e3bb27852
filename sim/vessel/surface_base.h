// Surface bases of the central body as the simulator keeps them: where a base is, its landing pads, and
// which vessel stands on each pad. The World reads them from the planet's configuration
// (sim/world/world_planet.cpp); a vessel asks for them through VesselHost.
#pragma once

#include <OrbiterAPI.h>

#include <string>
#include <vector>

#include "sim/physics/frames.h"

class Vessel;

namespace sim {

// Its handle (VESSELSTATUS::base) is the address of this record.
struct SurfaceBase {
  std::string name;
  double lng = 0, lat = 0;  // [rad]
  // Each pad's POS in the base's frame [m], in the order of the base file: x points south, z east (the
  // simulator's own mapping: a pad lies x/R south and z/(R cos lat) east of the base).
  std::vector<VECTOR3> pads;
  std::vector<const ::Vessel *> occupant;  // per pad, the vessel standing on it; nullptr: free
};

// The base of that handle, or of that name (exactly, as the simulator finds a scenario's BASE), or nullptr.
SurfaceBase *FindBase(std::vector<SurfaceBase> &bases, const void *handle);
SurfaceBase *FindBase(std::vector<SurfaceBase> &bases, const std::string &name);

// Where pad `pad` (0-based) of the base lies, on a planet of mean radius `radius`; the base's own place for a
// pad it does not have.
phys::Geo PadPosition(const SurfaceBase &base, size_t pad, double radius);

// The base nearest to a planet-local position, or nullptr when there are none.
SurfaceBase *NearestBase(std::vector<SurfaceBase> &bases, const VECTOR3 &planet_pos, double radius);

// The pad the vessel holds on the base, or -1.
int PadOf(const SurfaceBase &base, const ::Vessel *v);

// A vessel put on a pad by its status: it holds the pad whoever held it before.
void OccupyPad(SurfaceBase &base, size_t pad, const ::Vessel *v);

// A vessel come to rest at (lng, lat): it holds the first pad within 30 m of it, and no other of the base.
// Returns that pad, or -1 (and then the vessel keeps what it held).
int ReportTouchdown(SurfaceBase &base, const ::Vessel *v, double lng, double lat, double radius);

// A vessel gone from the base (lifted off, deleted): every pad it held is free.
void ReleasePads(SurfaceBase &base, const ::Vessel *v);

}  // namespace sim
