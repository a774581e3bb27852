/*
 * Senses the air around a vessel and advances the vessel by one step. FlightStep turns the air
 * data of the starting state into thrust and aerodynamic loads, adds the caller's loads and hands
 * the sum to StepVessel. The model carries tanks, thruster levels and the contact flag from one
 * call to the next, so steps must run in time order.
 */
#include "sim/physics/flight.h"

#include <cmath>

namespace sim::phys {

FlightData Sense(const FlightModel &model, const RigidState &s, double t) {
  FlightData fd;
  fd.planet = model.planet.Pose(t);
  fd.geo = PlanetLocalToGeo(tmul(fd.planet.rp, s.pos));
  fd.altitude = fd.geo.rad - model.surface.radius;
  fd.atm = Atmosphere(fd.altitude);
  fd.airspeed = AirspeedVectors(s.R, fd.planet, s.pos, s.vel);
  const double speed = length(fd.airspeed.local);
  fd.aoa = AngleOfAttack(fd.airspeed.local);
  fd.slip = SlipAngle(fd.airspeed.local);
  fd.mach = MachNumber(speed, fd.atm);
  fd.dynamic_pressure = 0.5 * fd.atm.density * speed * speed;
  return fd;
}

RigidState FlightStep(FlightModel &model, const RigidState &s, double t, double dt, const Loads &applied,
                      FlightStepInfo *info) {
  FlightStepInfo local;
  FlightStepInfo &out = info ? *info : local;
  // Clears a reused `info`, so aerodynamic loads stay zero when that branch is skipped.
  out = FlightStepInfo{};
  out.before = Sense(model, s, t);
  // Taken before ThrustStep, which draws on the tanks that Mass() sums.
  const MassProps mp{model.Mass(), model.pmi};

  const ThrustStepResult th = ThrustStep(model.thrusters, model.tanks, out.before.atm.pressure, dt, model.limited_fuel);
  out.thrust = th.loads;
  out.thrusting = th.thrusting;

  if (out.before.altitude < kAtmosphereTop) {
    AeroInput in;
    in.v = out.before.airspeed.local;
    in.omega = s.omega;
    in.density = out.before.atm.density;
    in.speed_of_sound = out.before.atm.speed_of_sound;
    in.mass = mp.mass;
    in.pmi = mp.pmi;
    in.dt = dt;
    out.aero_detail = AeroLoads(model.aero, model.airfoils, model.drag_elements, in);
    out.aero = out.aero_detail.loads;
  }

  Loads fixed = out.thrust;
  fixed += out.aero;
  fixed += applied;
  const ContactModel contact{&model.touchdown, model.aero.size, model.surface};
  const RigidState next = StepVessel(s, mp, fixed, dt, &contact, model.ground_contact, &out.propagation);
  // StepVessel reads the old flag above, so it is replaced only now, from the new state.
  model.ground_contact = SurfaceContact(model.touchdown, next, model.aero.size, model.surface);
  for (Thruster &thr : model.thrusters) thr.level_override = 0.0;
  return next;
}

}  // namespace sim::phys
