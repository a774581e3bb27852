#include "sim/world/flight_engine.h"

#include <algorithm>
#include <cmath>

#include "sim/links/capture.h"
#include "sim/links/geometry.h"
#include "sim/physics/frames.h"
#include "sim/vessel/scratch.h"
#include "sim/vessel/surface.h"
#include "sim/vessel/values.h"

namespace sim {

// --- The flight model of a vessel --------------------------------------------------------------------------

namespace {

unsigned long RecordChanges(const ::Vessel &v) {
  return v.Airfoils().Changes() + v.DragElements().Changes() + v.ControlSurfaces().Changes();
}

}  // namespace

ModelBinding &FlightEngine::BoundModel(::Vessel &v) {
  ModelBinding &b = v.flight_.binding;
  if (b.records != RecordChanges(v)) {
    b.airfoils.resize(v.Airfoils().Count());
    b.drag_elements.resize(v.DragElements().Count());
    b.control_surfaces.resize(v.ControlSurfaces().Count());
    b.records = RecordChanges(v);
    b.edits = ~0ul;
  }
  // Nothing it holds has changed: a frame reads neither the vessel's configuration nor its airfoils' records.
  if (b.edits == v.aero_edits_) return b;
  b.edits = v.aero_edits_;
  const PhysicalConfig &pc = v.Physical();
  b.aero.cs = pc.cross_sections;
  b.aero.cw_z_pos = pc.cw_z_pos;
  b.aero.cw_z_neg = pc.cw_z_neg;
  b.aero.cw_x = pc.cw_x;
  b.aero.cw_y = pc.cw_y;
  b.aero.rot_drag = pc.rot_drag;
  b.aero.wing_aspect = pc.wing_aspect;
  b.aero.wing_effectiveness = pc.wing_effectiveness;
  b.aero.size = pc.size;
  // EditAirfoil may change anything of an airfoil; drag elements are few.
  size_t i = 0;
  for (const Airfoil *a : v.Airfoils().Live()) {
    phys::Airfoil &af = b.airfoils[i++];
    af.align = a->align;
    af.ref = a->ref;
    af.cf = a->cf;
    af.cf_ex = a->cf_ex;
    af.owner = v.Interface();
    af.context = a->context;
    af.c = a->c;
    af.S = a->S;
    af.A = a->A;
  }
  i = 0;
  for (const DragElement *d : v.DragElements().Live()) b.drag_elements[i++] = {d->level, d->factor, d->ref};
  i = 0;
  for (const ControlSurface *c : v.ControlSurfaces().Live()) {
    b.control_surfaces[i++] = {c->axis, c->ref, c->area, c->dCl, 0.0};
  }
  return b;
}

phys::ThrustStepResult FlightEngine::Thrust(::Vessel &v, double pressure, double dt) {
  phys::ThrustStepResult res;
  // Every level +0: each thruster would be left as it is and burn nothing.
  if (v.levels_idle_) return res;
  bool idle = true;
  for (Thruster *t : v.thrusters_.Live()) {
    // The tank's mass as the thrusters before this one in the step have left it.
    if (!t->HasFuel()) {
      t->level = t->level_permanent = t->level_override = 0;
      continue;
    }
    t->UpdateLevel();
    idle = idle && PlusZero(t->level) && PlusZero(t->level_permanent) && PlusZero(t->level_override);
    if (t->level == 0) continue;
    phys::Burn(t->Rating(), t->level, pressure, dt, true, t->tank->efficiency, t->tank->mass, res);
    v.mass_known_ = false;
  }
  v.levels_idle_ = idle;
  return res;
}

// --- The step ----------------------------------------------------------------------------------------------

namespace {

using sim::Finite;
bool Finite(const phys::Loads &l) { return Finite(l.force) && Finite(l.torque); }

}  // namespace

void FlightEngine::Forces(const std::vector<::Vessel *> &vessels, double simt, double dt) {
  for (::Vessel *v : vessels) {
    FlightRecord &f = v->flight_;
    f.mass = OwnMass(*v);
    const phys::RigidState s = v->state_.Rigid();
    // The host's navigation modes act on the levels the pre-step left, before the thrust reads them.
    if (v->NavModes()) v->FlyNavmodes(simt, dt);
    // A vessel on its way out gets no more callbacks, the airfoils' coefficient functions among them.
    const bool aero = !v->ParentAttachment() && !v->Landed() && !v->DeleteRequested();
    // One that fires nothing and has no aerodynamics (at rest on the ground, carried) needs no surface data.
    const phys::FlightData *air = aero || !v->levels_idle_ ? &v->SurfaceNow(simt) : nullptr;
    const phys::ThrustStepResult thrust = Thrust(*v, air ? air->atm.pressure : 0.0, dt);
    v->MoveControlSurfaces(dt);
    f.loads = thrust.loads;
    f.thrusting = thrust.thrusting;
    // What the module added acts in this step, as the real simulator's added forces do; like thrust, it ends
    // a rest on the ground.
    if (length2(f.added.force) > 0.0 || length2(f.added.torque) > 0.0) {
      f.loads += f.added;
      f.thrusting = true;
      f.added = phys::Loads{};
    }
    if (aero && air->altitude < phys::kAtmosphereTop) {
      phys::AeroInput in;
      in.v = air->airspeed.local;
      in.omega = s.omega;
      in.density = air->atm.density;
      in.speed_of_sound = air->atm.speed_of_sound;
      in.mass = f.mass.mass;
      in.pmi = f.mass.pmi;
      in.dt = dt;
      ModelBinding &b = BoundModel(*v);
      size_t k = 0;
      for (const ControlSurface *c : v->ControlSurfaces().Live()) {
        b.control_surfaces[k++].level = v->GetControlSurfaceLevel(c->ctrl);
      }
      const phys::Loads aero = phys::AeroLoads(b.aero, b.airfoils, b.drag_elements, in, b.control_surfaces).loads;
      // A coefficient callback that answers with something that is not a number would spoil the state for
      // good; its step goes without aerodynamics instead.
      if (Finite(aero)) {
        f.loads += aero;
      } else if (!f.bad_aero_logged) {
        f.bad_aero_logged = true;
        v->Warn("aerodynamics", "loads that are not numbers (an airfoil's coefficients?) left out of the step");
      }
    }
  }
}

void FlightEngine::Integrate(const std::vector<::Vessel *> &vessels, double simt1, double dt) {
  for (::Vessel *v : vessels) {
    v->flight_.pre_step = v->state_;
    v->flight_.in_post_step = true;
    v->flight_.integrated = false;
    v->flight_.step_contact.reset();
  }
  for (::Vessel *v : vessels) {
    if (v->flight_.integrated || !v->Docked()) continue;
    Structure &s = KeptMembers(*v);
    for (::Vessel *m : s.vessels) m->flight_.integrated = true;
    IntegrateStructure(s, dt);
  }
  for (::Vessel *v : vessels) {
    if (v->flight_.integrated || v->ParentAttachment()) continue;
    IntegrateFree(*v, simt1, dt);
    v->PlaceChildren();
  }
}

void FlightEngine::IntegrateFree(::Vessel &v, double simt1, double dt) {
  FlightRecord &f = v.flight_;
  FlightState &st = v.state_;
  if (st.status == 1) {
    st.SetRigid(phys::CoRotatingState(st.land_pos, st.land_rot, PlanetPoseAt(simt1)));
    if (!f.thrusting && !f.touchdown_moved) return;
    // A force ends the rest at the end of its step, as the simulator has it: the vessel stays on its place
    // through the step in which the thrust came (burning its propellant), and flies from there, not turning and
    // in contact with the ground, from the next one on.
    v.TakeOff();
    st.status = 0;
    st.omega = _V(0, 0, 0);
    f.landed_test.Reset();
    f.ground_contact = true;
    f.touchdown_moved = false;
    f.step_contact = true;
    return;
  }
  f.touchdown_moved = false;
  const phys::ContactModel contact{&v.phys_.touchdown, v.phys_.size, GroundAt(simt1 - dt)};
  phys::StepReport report;
  st.SetRigid(phys::StepVessel(st.Rigid(), f.mass, f.loads, dt, &contact, f.ground_contact, &report));
  f.step_contact = report.in_contact;
}

void FlightEngine::IntegrateStructure(Structure &s, double dt) {
  // The masses of the step's start, before the thrusters took their propellant.
  FlightRecord &first = s.vessels[0]->flight_;
  std::vector<phys::Loads> &own = first.structure_loads;
  own.clear();
  for (::Vessel *m : s.vessels) own.push_back(m->flight_.loads);
  StepMasses(s);
  const phys::RigidState body = BodyState(s);
  const phys::Loads loads = links::StructureLoads(s.members, s.composite, own);
  const phys::MassProps mp = links::AsMassProps(s.composite);

  double size = 0;  // [m]
  for (size_t i = 0; i < s.vessels.size(); ++i) {
    size = std::max(size, s.vessels[i]->phys_.size + length(s.members[i].pose.P - s.composite.cg));
  }
  // Every member's touchdown points, about the centre of mass on the structure axes.
  std::vector<TOUCHDOWNVTX> &points = first.structure_points;
  points.clear();
  auto gather = [&] {
    for (size_t i = 0; i < s.vessels.size(); ++i) {
      for (TOUCHDOWNVTX p : s.vessels[i]->phys_.touchdown) {
        p.pos = mul(s.members[i].pose.R, p.pos) + s.members[i].pose.P - s.composite.cg;
        points.push_back(p);
      }
    }
  };
  // A structure out of contact and far above the height where contact is looked for (farther than it could come
  // down within many steps) would have its points looked at and found above the ground in every stage: its step
  // is the free one, and its points are gathered only if the contact test after the step needs them.
  const phys::Surface ground = GroundAt(s.vessels[0]->world().SimTime());
  const bool far = !first.ground_contact &&
                   phys::SurfaceAltitude(body, ground) > phys::kContactCeiling + 1e4 + 100 * length(body.vel) * dt;
  if (!far) gather();
  bool cold_start = false;
  const VECTOR3 late_dv = first.late_dv;  // the same for every member
  for (::Vessel *m : s.vessels) {
    cold_start = cold_start || m->flight_.new_structure;
    m->flight_.new_structure = false;
    m->flight_.late_dv = _V(0, 0, 0);
  }
  const phys::ContactModel contact{&points, size, ground};
  const phys::RigidState next =
      phys::StepVessel(body, mp, loads, dt, &contact, first.ground_contact, nullptr, cold_start, late_dv);
  FollowBody(s, next);
  if (far && phys::SurfaceAltitude(next) < 2.0 * size) gather();
  const bool touching = phys::SurfaceContact(points, next, size);
  for (::Vessel *m : s.vessels) m->flight_.ground_contact = touching;
}

void FlightEngine::EndPostStep(const std::vector<::Vessel *> &vessels) {
  for (::Vessel *v : vessels) v->flight_.in_post_step = false;
}

void FlightEngine::PostUpdate(const std::vector<::Vessel *> &vessels, double simt, double dt) {
  Capture(vessels, simt);
  LandedTests(vessels, simt, dt);
}

namespace {

// A carried vessel moves with its parent and cannot join a structure (Dock refuses it).
bool Joinable(const ::Vessel &v) { return !v.ParentAttachment() && !v.DeleteRequested(); }

VECTOR3 GlobalPoint(const FlightState &s, const VECTOR3 &p) { return mul(s.R, p) + s.rpos; }

}  // namespace

void FlightEngine::Capture(const std::vector<::Vessel *> &vessels, double simt) {
  for (size_t i = 0; i < vessels.size(); ++i) {
    ::Vessel &me = *vessels[i];
    FlightRecord &f = me.flight_;
    if (!Joinable(me) || !links::MayScan(!me.Landed(), me.DockCount(), simt, f.last_undock)) continue;
    const size_t j = f.scan.Next(vessels.size(), i);
    if (j == links::ScanCursor::npos) continue;
    ::Vessel &other = *vessels[j];
    if (!Joinable(other) || other.DockCount() == 0) continue;
    const FlightState &a = me.State(), &b = other.State();
    if (!links::CandidateInRange(length(b.rpos - a.rpos), me.GetSize(), other.GetSize())) continue;
    if (SameStructure(me, other)) continue;

    bool docked = false;
    UINT p = 0;
    for (auto mi = me.Docks().Live().begin(); mi != me.Docks().Live().end() && !docked; ++mi, ++p) {
      DockPort &mine = **mi;
      if (mine.mate) continue;
      UINT q = 0;
      for (auto ti = other.Docks().Live().begin(); ti != other.Docks().Live().end() && !docked; ++ti, ++q) {
        const DockPort &theirs = **ti;
        if (theirs.mate) continue;
        links::CaptureSample sample;
        sample.port_me = GlobalPoint(a, mine.pos);
        sample.port_target = GlobalPoint(b, theirs.pos);
        sample.vel_me = a.rvel;
        sample.vel_target = b.rvel;
        sample.dir_me = mul(a.R, mine.dir);
        if (mine.capture.Check(other.Handle(), q, sample) == links::Verdict::kDock) {
          me.Dock(other.Handle(), p, q, 0);
          docked = true;
        }
      }
    }
  }
}

void FlightEngine::LandedTests(const std::vector<::Vessel *> &vessels, double simt, double dt) {
  const MATRIX3 rp = PlanetRotationAt(simt);
  const double t0 = simt - dt;  // the test runs while the step's start is still the current time [s]
  for (::Vessel *v : vessels) {
    FlightRecord &f = v->flight_;
    if (v->Docked() || v->ParentAttachment()) {  // a structure's contact comes from its integration
      f.landed_test.Reset();
      continue;
    }
    if (v->Landed() || v->DeleteRequested()) {
      f.ground_contact = v->Landed();
      f.landed_test.Reset();
      continue;
    }
    const phys::RigidState s = v->state_.Rigid();
    f.ground_contact = phys::SurfaceContact(v->phys_.touchdown, s, v->GetSize());
    const VECTOR3 planet_pos = tmul(rp, s.pos);
    if (f.landed_test.Update(f.ground_contact, f.thrusting, t0, planet_pos, s.R)) {
      v->Land(planet_pos, mul(phys::Transpose(rp), s.R), simt);
      v->TouchDown(v->BaseNearby());
    }
  }
}

}  // namespace sim
