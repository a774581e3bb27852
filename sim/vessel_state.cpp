// The vessel's state and the queries on it. These are placeholders for the flight-physics integration that
// follows: the central body sits still at the global origin, its planet-local frame turns about the global
// +y axis with its sidereal period from simulation time 0, there is no atmosphere and no terrain, and the
// World does not move vessels. Frames and Euler angles follow the real simulator's conventions (left-handed
// frames; R maps vessel-local to global; AROT gives R = Rx(a) Ry(b) Rz(g)).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "sim/vessel.h"
#include "sim/world.h"

namespace {

MATRIX3 Transpose(const MATRIX3 &m) { return _M(m.m11, m.m21, m.m31, m.m12, m.m22, m.m32, m.m13, m.m23, m.m33); }

MATRIX3 RotationFromEuler(const VECTOR3 &arot) {
  const double ca = cos(arot.x), sa = sin(arot.x), cb = cos(arot.y), sb = sin(arot.y), cg = cos(arot.z),
               sg = sin(arot.z);
  const MATRIX3 rx = _M(1, 0, 0, 0, ca, sa, 0, -sa, ca);
  const MATRIX3 ry = _M(cb, 0, -sb, 0, 1, 0, sb, 0, cb);
  const MATRIX3 rz = _M(cg, sg, 0, -sg, cg, 0, 0, 0, 1);
  return mul(mul(rx, ry), rz);
}

VECTOR3 EulerFromRotation(const MATRIX3 &r) {
  return _V(atan2(r.m23, r.m33), -asin(std::clamp(r.m13, -1.0, 1.0)), atan2(r.m12, r.m11));
}

// Planet-local to global: the planet has turned by `angle` about +y, east longitude from +x toward +z.
MATRIX3 PlanetRotation(double angle) {
  const double c = cos(angle), s = sin(angle);
  return _M(c, 0, -s, 0, 1, 0, s, 0, c);
}

// Planet-local to local horizon: rows east, up, north.
MATRIX3 HorizonOf(double lng, double lat) {
  const double sl = sin(lng), cl = cos(lng), sp = sin(lat), cp = cos(lat);
  return _M(-sl, 0, cl, cp * cl, sp, cp * sl, -sp * cl, cp, -sp * sl);
}

}  // namespace

namespace {

struct Place {
  double lng, lat, radius;
};

Place PlaceOf(const VECTOR3 &local) {
  const double r = length(local);
  return {atan2(local.z, local.x), r > 0 ? asin(std::clamp(local.y / r, -1.0, 1.0)) : 0.0, r};
}

// Turn of the planet-local frame at the current simulation time.
double PlanetAngle(const sim::World &w) { return 2 * PI * w.SimTime() / w.EarthBody().rotation_period; }

}  // namespace

void Vessel::GetStatus(VESSELSTATUS &status) const {
  std::memset(&status, 0, sizeof status);
  status.rbody = world_.Earth();
  status.rpos = state_.rpos;
  status.rvel = state_.rvel;
  status.vrot = state_.omega;
  status.arot = EulerFromRotation(state_.R);
  if (const sim::Tank *t = tanks_.At(0)) status.fuel = t->max_mass > 0 ? t->mass / t->max_mass : 0;
  status.eng_main = GetThrusterGroupLevel(THGROUP_MAIN) - GetThrusterGroupLevel(THGROUP_RETRO);
  status.eng_hovr = GetThrusterGroupLevel(THGROUP_HOVER);
  status.status = state_.status;
  if (state_.status == 1) {
    // Landed: the attitude relative to the planet-local frame, and the altitude in vrot.x.
    status.arot = EulerFromRotation(mul(Transpose(PlanetRotation(PlanetAngle(world_))), state_.R));
    status.vrot = _V(GetAltitude(), 0, 0);
    status.vdata[0] = _V(state_.lng, state_.lat, state_.heading);
  }
}

namespace {

// The attitude of a vessel standing on the surface at (lng, lat) with its nose toward `heading`.
MATRIX3 LandedAttitude(double lng, double lat, double heading, double planet_angle) {
  const MATRIX3 to_global = mul(PlanetRotation(planet_angle), Transpose(HorizonOf(lng, lat)));
  const VECTOR3 east = mul(to_global, _V(1, 0, 0)), up = mul(to_global, _V(0, 1, 0)),
                north = mul(to_global, _V(0, 0, 1));
  const VECTOR3 nose = north * cos(heading) + east * sin(heading);
  const VECTOR3 right = east * cos(heading) - north * sin(heading);
  return _M(right.x, up.x, nose.x, right.y, up.y, nose.y, right.z, up.z, nose.z);
}

}  // namespace

void Vessel::SetStatus(const VESSELSTATUS &vs) {
  if (vs.rbody && !world_.IsEarth(vs.rbody)) Log("status: reference body is not the central body; taken as Earth");
  const double radius = world_.EarthBody().radius;
  if (vs.status == 1) {
    const double lng = vs.vdata[0].x, lat = vs.vdata[0].y, hdg = vs.vdata[0].z;
    const double angle = PlanetAngle(world_);
    const VECTOR3 local = _V(cos(lat) * cos(lng), sin(lat), cos(lat) * sin(lng)) * radius;
    state_.rpos = mul(PlanetRotation(angle), local);
    const double w = 2 * PI / world_.EarthBody().rotation_period;  // [rad/s]
    state_.rvel = _V(-state_.rpos.z, 0, state_.rpos.x) * w;
    state_.R = LandedAttitude(lng, lat, hdg, angle);
    state_.omega = _V(0, 0, 0);
    state_.status = 1;
    state_.lng = lng;
    state_.lat = lat;
    state_.heading = hdg;
  } else {
    state_.rpos = vs.rpos;
    if (length(state_.rpos) < radius) state_.rpos = _V(0, 0, 1.1 * radius);
    state_.rvel = vs.rvel;
    state_.R = RotationFromEuler(vs.arot);
    state_.omega = vs.vrot;
    state_.status = 0;
  }
  if (vs.flag[0] & 1) {
    if (vs.eng_main >= 0) {
      SetThrusterGroupLevel(THGROUP_MAIN, vs.eng_main);
    } else {
      SetThrusterGroupLevel(THGROUP_RETRO, -vs.eng_main);
    }
    SetThrusterGroupLevel(THGROUP_HOVER, vs.eng_hovr);
  }
  if (vs.flag[0] & 2) {
    if (sim::Tank *t = tanks_.At(0)) SetPropellantMass(*t, vs.fuel * t->max_mass);
  }
  PlaceChildren();
}

void Vessel::SetStatus2(const VESSELSTATUS2 &vs) {
  VESSELSTATUS v1;
  std::memset(&v1, 0, sizeof v1);
  v1.rbody = vs.rbody;
  v1.rpos = vs.rpos;
  v1.rvel = vs.rvel;
  v1.vrot = vs.vrot;
  v1.arot = vs.arot;
  v1.status = vs.status;
  v1.vdata[0] = _V(vs.surf_lng, vs.surf_lat, vs.surf_hdg);
  SetStatus(v1);
  if (vs.status == 1 && vs.arot.x <= 4) {
    // A landed attitude given in the scenario, relative to the planet-local frame.
    state_.R = mul(PlanetRotation(PlanetAngle(world_)), RotationFromEuler(vs.arot));
  }

  // Bit values of VESSELSTATUS2::flag.
  constexpr DWORD kFuelReset = 0x01, kFuelList = 0x02, kThrustReset = 0x04, kThrustList = 0x08;
  if (vs.flag & kFuelReset) {
    for (sim::Tank *t : tanks_.Live()) t->mass = 0;
  }
  if ((vs.flag & kFuelList) && vs.fuel) {
    for (DWORD i = 0; i < vs.nfuel; ++i) {
      sim::Tank *t = tanks_.At(vs.fuel[i].idx);
      if (!t) {
        Log("status: no propellant resource " + std::to_string(vs.fuel[i].idx));
        continue;
      }
      SetPropellantMass(*t, vs.fuel[i].level * t->max_mass);
    }
  }
  if (vs.flag & kThrustReset) {
    for (sim::Thruster *t : thrusters_.Live()) t->level = t->level_permanent = 0;
  }
  if ((vs.flag & kThrustList) && vs.thruster) {
    for (DWORD i = 0; i < vs.nthruster; ++i) {
      sim::Thruster *t = thrusters_.At(vs.thruster[i].idx);
      if (!t) {
        Log("status: no thruster " + std::to_string(vs.thruster[i].idx));
        continue;
      }
      SetThrusterLevel(*t, vs.thruster[i].level);
    }
  }
}

bool Vessel::GetAirspeedVector(REFFRAME frame, VECTOR3 &v) const {
  // The atmosphere turns with the planet.
  const double w = 2 * PI / world_.EarthBody().rotation_period;  // [rad/s]
  const VECTOR3 air = state_.rvel - _V(-state_.rpos.z, 0, state_.rpos.x) * w;
  const MATRIX3 rp = PlanetRotation(PlanetAngle(world_));
  switch (frame) {
    case FRAME_GLOBAL:
      v = air;
      return true;
    case FRAME_LOCAL:
      v = tmul(state_.R, air);
      return true;
    case FRAME_REFLOCAL:
      v = tmul(rp, air);
      return true;
    case FRAME_HORIZON: {
      const VECTOR3 local = tmul(rp, state_.rpos);
      const Place p = PlaceOf(local);
      v = mul(HorizonOf(p.lng, p.lat), tmul(rp, air));
      return true;
    }
  }
  return false;
}

double Vessel::GetAltitude() const { return length(state_.rpos) - world_.EarthBody().radius; }

double Vessel::GetAtmDensity() const { return 0; }

double Vessel::GetMachNumber() const { return 0; }

bool Vessel::GroundContact() const {
  if (state_.status == 1) return true;
  const double radius = world_.EarthBody().radius;
  if (phys_.touchdown.empty()) return GetAltitude() < 0;
  return std::any_of(phys_.touchdown.begin(), phys_.touchdown.end(),
                     [&](const TOUCHDOWNVTX &t) { return length(mul(state_.R, t.pos) + state_.rpos) < radius; });
}

void Vessel::GlobalRot(const VECTOR3 &rloc, VECTOR3 &rglob) const { rglob = mul(state_.R, rloc); }

void Vessel::Global2Local(const VECTOR3 &global, VECTOR3 &local) const { local = tmul(state_.R, global - state_.rpos); }

void Vessel::Local2Rel(const VECTOR3 &local, VECTOR3 &rel) const { rel = mul(state_.R, local) + state_.rpos; }

void Vessel::HorizonInvRot(const VECTOR3 &rhorizon, VECTOR3 &rloc) const {
  const MATRIX3 rp = PlanetRotation(PlanetAngle(world_));
  const Place p = PlaceOf(tmul(rp, state_.rpos));
  rloc = tmul(state_.R, mul(rp, tmul(HorizonOf(p.lng, p.lat), rhorizon)));
}
