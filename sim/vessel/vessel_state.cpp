// The vessel's state and the queries on it. The central body sits at the global origin and turns with its
// obliquity and precession (sim/physics/planet.h); frames and Euler angles follow the real simulator's conventions
// (left-handed frames; R maps vessel-local to global; AROT gives R = Rx(a) Ry(b) Rz(g)).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "sim/physics/frames.h"
#include "sim/vessel/scratch.h"
#include "sim/vessel/structure.h"
#include "sim/vessel/surface.h"
#include "sim/vessel/values.h"
#include "sim/vessel/vessel.h"

using sim::Finite;

namespace {

// Bit values of VESSELSTATUS2::flag.
constexpr DWORD kFuelReset = 0x01, kFuelList = 0x02, kThrustReset = 0x04, kThrustList = 0x08;

// A landed attitude in a VESSELSTATUS2 is used only when its arot.x is at most this ("STATUS Landed" sets 10
// as "unset").
constexpr double kLandedArotUnset = 4.0;

}  // namespace

void Vessel::GetStatus(VESSELSTATUS &status) const {
  const sim::FlightState &s = Pose();
  std::memset(&status, 0, sizeof status);
  status.rbody = world_.Earth();
  status.rpos = s.rpos;
  status.rvel = s.rvel;
  status.vrot = s.omega;
  status.arot = sim::phys::MatrixToEuler(s.R);
  if (const sim::Tank *t = tanks_.At(0)) status.fuel = t->max_mass > 0 ? t->mass / t->max_mass : 0;
  status.eng_main = GetThrusterGroupLevel(THGROUP_MAIN) - GetThrusterGroupLevel(THGROUP_RETRO);
  status.eng_hovr = GetThrusterGroupLevel(THGROUP_HOVER);
  status.status = s.status;
  if (s.status == 1) {
    // Landed: the attitude relative to the planet-local frame, and the altitude in vrot.x.
    status.arot = sim::phys::MatrixToEuler(s.land_rot);
    status.vrot = _V(length(s.rpos) - sim::phys::kEarthRadius, 0, 0);
    status.vdata[0] = _V(s.lng, s.lat, s.heading);
  }
}

// At rest on the planet at (lng, lat): either on the touchdown points with the nose toward `heading`, or,
// when the attitude is given (vessel -> planet-local), with the origin `alt` above the mean radius.
void Vessel::PlaceLanded(double lng, double lat, double heading, const MATRIX3 *planet_rot, double alt) {
  MATRIX3 rot;
  double height = alt;  // [m]
  if (planet_rot) {
    rot = *planet_rot;
  } else {
    const double radius = world_.EarthBody().radius;                            // [m]
    const double weight = sim::phys::kEarthGM * GetMass() / (radius * radius);  // [N]
    const sim::phys::RestPose rest = sim::phys::RestOnPoints(phys_.touchdown, weight, heading);
    rot = mul(sim::phys::Transpose(sim::phys::HorizonMatrix(lng, lat)), rest.horizon_rot);
    height = rest.height;
  }
  const VECTOR3 pos =
      sim::phys::GeoToPlanetLocal({lng, lat, 1.0}) * (sim::phys::kEarthRadius + (std::isfinite(height) ? height : 0));
  for (sim::DockPort *d : docks_.Live()) d->capture.Clear();
  Land(pos, rot, world_.SimTime(), heading);
}

sim::SurfaceBase *Vessel::BaseNearby() const {
  const VECTOR3 planet_pos = Landed() ? state_.land_pos : tmul(sim::PlanetPoseAt(world_.SimTime()).rp, state_.rpos);
  return sim::NearestBase(world_.Bases(), planet_pos, world_.EarthBody().radius);
}

void Vessel::TouchDown(sim::SurfaceBase *base) {
  if (!base || sim::ReportTouchdown(*base, this, state_.lng, state_.lat, world_.EarthBody().radius) < 0) return;
  if (!world_.RefuelOnPad()) return;
  for (sim::Tank *t : tanks_.Live()) SetPropellantMass(*t, t->max_mass);
}

void Vessel::TakeOff() {
  if (sim::SurfaceBase *base = BaseNearby()) sim::ReleasePads(*base, this);
}

void Vessel::SetStatus(const VESSELSTATUS &vs) {
  if (vs.rbody && !world_.IsEarth(vs.rbody)) Log("status: reference body is not the central body; taken as Earth");
  flight_.landed_test.Reset();
  // The propellant first: a landed vessel stands on its springs as far down as the mass it will have pushes them.
  if (vs.flag[0] & 2) {
    if (sim::Tank *t = tanks_.At(0)) SetPropellantMass(*t, vs.fuel * t->max_mass);
  }
  if (vs.status == 1) {
    if (!Finite(vs.vdata[0])) Log("status: landed position is not a number; taken as 0");
    const VECTOR3 d = Finite(vs.vdata[0]) ? vs.vdata[0] : _V(0, 0, 0);
    // A status may name a base and pad to hold; the vessel stands where vdata puts it all the same.
    if (vs.base) {
      sim::SurfaceBase *base = sim::FindBase(world_.Bases(), vs.base);
      if (!base) {
        Log("status: base is not a surface base of the central body; taken as none");
      } else if (vs.port >= 0 && static_cast<size_t>(vs.port) < base->pads.size()) {
        sim::OccupyPad(*base, static_cast<size_t>(vs.port), this);
      }
    }
    PlaceLanded(d.x, d.y, d.z, nullptr, 0);
  } else {
    if (!Finite(vs.rpos) || !Finite(vs.rvel) || !Finite(vs.arot) || !Finite(vs.vrot)) {
      Log("status: a position, velocity or attitude that is not a number is taken as 0");
    }
    auto finite = [](const VECTOR3 &v) { return Finite(v) ? v : _V(0, 0, 0); };
    state_.rpos = finite(vs.rpos);
    if (!(length(state_.rpos) >= sim::phys::kEarthRadius)) state_.rpos = _V(0, 0, 1.1 * sim::phys::kEarthRadius);
    state_.rvel = finite(vs.rvel);
    state_.R = sim::phys::EulerToMatrix(finite(vs.arot));
    state_.omega = finite(vs.vrot);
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
  PlaceChildren();
}

void Vessel::SetStatus2(const VESSELSTATUS2 &vs) {
  // Propellant and thrusters before the state, as the simulator sets them: a landed vessel is placed for the
  // mass it will have.
  if (vs.flag & kFuelReset) {
    for (sim::Tank *t : tanks_.Live()) t->mass = 0;
    mass_known_ = false;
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

  VESSELSTATUS v1;
  std::memset(&v1, 0, sizeof v1);
  v1.rbody = vs.rbody;
  v1.rpos = vs.rpos;
  v1.rvel = vs.rvel;
  v1.vrot = vs.vrot;
  v1.arot = vs.arot;
  v1.status = vs.status;
  v1.vdata[0] = _V(vs.surf_lng, vs.surf_lat, vs.surf_hdg);
  v1.base = vs.status == 1 ? vs.base : nullptr;
  v1.port = vs.port;
  SetStatus(v1);
  if (vs.status == 1 && vs.arot.x <= kLandedArotUnset && Finite(vs.arot)) {
    // A saved landed state: the attitude relative to the planet-local frame, the altitude in vrot.x.
    const MATRIX3 rot = sim::phys::EulerToMatrix(vs.arot);
    PlaceLanded(state_.lng, state_.lat, vs.surf_hdg, &rot, vs.vrot.x);
    PlaceChildren();
  }
  // On a base, the vessel reports its touchdown there: it holds the pad it stands on and, on a pad, is
  // refuelled (after it was placed for the propellant it had).
  if (vs.status == 1 && vs.base) TouchDown(sim::FindBase(world_.Bases(), vs.base));
}

void Vessel::SetAngularVel(const VECTOR3 &avel) {
  if (!Finite(avel)) return Warn("SetAngularVel", "refused an angular velocity that is not a number");
  if (!Docked()) {
    state_.omega = avel;
    PlaceChildren();
    return;
  }
  const sim::Scratch<sim::Structure> s;
  sim::StructureOf(*this, *s);
  const int k = s->IndexOf(this);
  sim::phys::RigidState body = sim::BodyState(*s, static_cast<size_t>(k));
  body.omega = mul(s->members[k].pose.R, avel);
  sim::FollowBody(*s, body);
}

void Vessel::AddForce(const VECTOR3 &F, const VECTOR3 &r) {
  if (!Finite(F) || !Finite(r)) return Warn("AddForce", "refused a force or point that is not a number");
  flight_.added.AddAt(F, r);
}

const sim::phys::FlightData &Vessel::SurfaceNow(double simt) const {
  sim::SurfaceCache &c = flight_.surface;
  const sim::SurfaceCache::Key key{state_.rpos, state_.rvel, state_.R, simt, world_.Mjd()};
  // Compared bit for bit: the same state gives the same answer, and a state that is not a number is computed
  // again each time rather than never.
  if (!c.valid || std::memcmp(&key, &c.key, sizeof key) != 0) {
    c.data = sim::SurfaceData(state_, simt);
    c.key = key;
    c.valid = true;
  }
  return c.data;
}

const ::Vessel &Vessel::SurfaceSource() const {
  const ::Vessel *v = this;
  // AttachChild refuses a child that carries its parent, so the chain ends; the bound only guards that.
  for (int i = 0; i < 1000; ++i) {
    const sim::AttachmentPoint *up = v->ParentAttachment();
    if (!up || !up->other) break;
    v = up->other;
  }
  return *v;
}

bool Vessel::GetAirspeedVector(REFFRAME frame, VECTOR3 &v) const {
  // A carried vessel answers with the root's vector, its local one in the root's frame.
  const sim::phys::Airspeed &a = SurfaceSource().SurfaceNow(world_.SimTime()).airspeed;
  switch (frame) {
    case FRAME_GLOBAL:
      v = a.global;
      return true;
    case FRAME_LOCAL:
      v = a.local;
      return true;
    case FRAME_REFLOCAL:
      v = a.planet;
      return true;
    case FRAME_HORIZON:
      v = a.horizon;
      return true;
  }
  return false;
}

double Vessel::GetAltitude() const { return length(state_.rpos) - sim::phys::kEarthRadius; }

double Vessel::GetAtmDensity() const { return sim::phys::Atmosphere(GetAltitude()).density; }

double Vessel::GetMachNumber() const { return SurfaceNow(world_.SimTime()).mach; }

bool Vessel::GroundContact() const {
  if (state_.status == 1) return true;
  // In the post-step the simulator still answers what its integration flagged: a step that met the ground
  // counts as in contact even if it ended above it.
  if (flight_.in_post_step && flight_.step_contact) return *flight_.step_contact;
  return sim::phys::SurfaceContact(phys_.touchdown, state_.Rigid(), phys_.size);
}

bool Vessel::MetGroundInLastStep() const { return flight_.step_contact.value_or(false); }

void Vessel::GlobalRot(const VECTOR3 &rloc, VECTOR3 &rglob) const { rglob = mul(Pose().R, rloc); }

void Vessel::Global2Local(const VECTOR3 &global, VECTOR3 &local) const { local = tmul(Pose().R, global - Pose().rpos); }

// The central body is the gravity reference and sits at the origin: relative and global positions share
// their axes and differ by nothing.
void Vessel::Local2Rel(const VECTOR3 &local, VECTOR3 &rel) const { rel = mul(Pose().R, local) + Pose().rpos; }

void Vessel::HorizonInvRot(const VECTOR3 &rhorizon, VECTOR3 &rloc) const {
  const sim::phys::FlightData &sp = SurfaceNow(world_.SimTime());
  rloc = sim::phys::HorizonInvRot(sim::phys::HorizonMatrix(sp.geo.lng, sp.geo.lat), sp.planet.rp, Pose().R, rhorizon);
}

void Vessel::Land(const VECTOR3 &planet_pos, const MATRIX3 &planet_rot, double simt, std::optional<double> heading) {
  sim::FlightState &st = state_;
  const sim::phys::PlanetPose planet = sim::PlanetPoseAt(simt);
  const MATRIX3 &rp = planet.rp;
  st.status = 1;
  st.land_pos = planet_pos;
  st.land_rot = planet_rot;
  st.SetRigid(sim::phys::CoRotatingState(planet_pos, planet_rot, planet));
  const sim::phys::Geo geo = sim::phys::PlanetLocalToGeo(planet_pos);
  st.lng = geo.lng;
  st.lat = geo.lat;
  st.heading = heading && std::isfinite(*heading) ? *heading : sim::phys::Attitude(st.R, rp, st.rpos).heading;
  flight_.landed_test.Reset();
  PlaceChildren();
}
