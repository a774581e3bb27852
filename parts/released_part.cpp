// The vessel module kq2_parts: the parts the capsule lets go of (its trunk, the drogue, the main chutes), as
// vessels that fall and come to rest upright where they land, at every step length up to 0.3 s.
//
// - Touchdown points. A class file's TouchdownPoints get a fixed stiffness of 1e6 N/m and damping of 1e5 N s/m
//   whatever the mass, far too stiff for a 12 kg drogue or a 90 kg canopy and no longer stable at long steps
//   even for the 1 500 kg trunk. The module sets the points itself, their springs sized for the part's mass, with
//   hull points so that no attitude sinks into the ground.
// - Drag. The simulator computes drag once per step and holds it over the step. For a canopy, whose drag is
//   large for its mass, a drag that would stop its motion through the air several times over within one step
//   throws it back and forth and away; the module caps each step's drag at what halves that motion.
// - Attitude. The trunk gets a moment that turns its base (-z) into the airflow during entry, as its heavy
//   adapter ring would, so that it reaches the ground on its base. The drogue leaves the capsule upright and the
//   main chutes are let go on the ground: they need none.
#include <algorithm>
#include <cmath>
#include <new>

#include "Orbitersdk.h"

namespace {

// What the class file's PartType item names.
enum PartType { kTrunk = 1, kDrogue = 2, kMainChutes = 3 };

struct PartSpec {
  int type;
  double mass;          // [kg] empty mass
  double base_z;        // [m] plane of the three points it rests on
  double base_radius;   // [m] of their triangle
  double top_z;         // [m] plane of the hull points
  double top_radius;    // [m]
  double axial_area;    // [m^2] drag area with the flow along z
  double lateral_area;  // [m^2] drag area with the flow across z
  double moment;        // righting-moment coefficient (per drag area and length); 0: none
};

// The drag areas are those the class's cross sections and drag coefficients give in the simulator's model
// without airfoils (half of CW times the cross section), so the parts fall as fast as in that model. The trunk's
// moment is weak enough that, held over a whole step, it stays stable at 0.3 s steps at the peak of entry.
constexpr PartSpec kParts[] = {
    {kTrunk, 1500, -1.5, 1.6, 1.5, 1.2, 3.15, 4.95, 0.02},
    {kDrogue, 12, -1.5, 1.2, 1.5, 1.2, 12.0, 8.0, 0},
    {kMainChutes, 90, -1.0, 4.0, 2.0, 4.0, 455.0, 175.0, 0},
};

// The resting springs: heave at 10 rad/s (a 0.1 m sag), damped at 0.7 of critical. Their stiffness per unit
// mass keeps the contact stable at every step up to 0.3 s (ten substeps of the eighth-order scheme).
constexpr double kRestFrequency = 10.0;  // [rad/s]
constexpr double kRestDamping = 0.7;     // of critical
constexpr double kFriction = 0.5;        // both ways: the parts have no wheels
// A step's drag takes at most this share of the motion through the air.
constexpr double kDragShare = 0.5;

// The drag coefficient (per axial area) at angle of attack `aoa` [rad].
double DragCoefficient(const PartSpec &p, double aoa) {
  return (p.axial_area * std::fabs(std::cos(aoa)) + p.lateral_area * std::fabs(std::sin(aoa))) / p.axial_area;
}

class ReleasedPart final : public VESSEL2 {
 public:
  ReleasedPart(OBJHANDLE hvessel, int fmodel) : VESSEL2(hvessel, fmodel) {}

  void clbkSetClassCaps(FILEHANDLE cfg) override {
    int type = 0;
    oapiReadItem_int(cfg, const_cast<char *>("PartType"), type);
    for (const PartSpec &p : kParts) {
      if (p.type == type) Configure(p);
    }
  }

  void clbkPreStep(double /*simt*/, double simdt, double /*mjd*/) override {
    if (!spec) return;
    VECTOR3 v;
    GetAirspeedVector(FRAME_LOCAL, v);
    const double speed = length(v);                                                            // [m/s]
    const double q = 0.5 * GetAtmDensity() * speed * speed;                                    // [Pa]
    const double drag = q * spec->axial_area * DragCoefficient(*spec, std::atan2(-v.y, v.z));  // [N]
    const double most = kDragShare * GetMass() * speed / simdt;                                // [N]
    drag_scale = drag > most ? most / drag : 1.0;
  }

 private:
  void Configure(const PartSpec &p) {
    spec = &p;
    SetEmptyMass(p.mass);
    SetTouchdown(p);
    const double length = p.top_z - p.base_z;  // [m] the moment's reference length
    CreateAirfoil3(LIFT_VERTICAL, _V(0, 0, 0), Coefficients, this, length, p.axial_area, 1.0);
    if (p.moment != 0) CreateAirfoil3(LIFT_HORIZONTAL, _V(0, 0, 0), SideCoefficients, this, length, p.axial_area, 1.0);
  }

  // Points 0..2 on the base (their normal is +z), three more at its edge between them and three around the top.
  void SetTouchdown(const PartSpec &p) {
    const double k = p.mass * kRestFrequency * kRestFrequency / 3;    // [N/m] per point
    const double c = 2 * kRestDamping * p.mass * kRestFrequency / 3;  // [N s/m] per point
    const double s = std::sqrt(3.0) / 2;
    auto at = [&](double x, double y, double z) { return TOUCHDOWNVTX{_V(x, y, z), k, c, kFriction, kFriction}; };
    const double b = p.base_radius, t = p.top_radius;
    const TOUCHDOWNVTX points[] = {
        at(0, -b, p.base_z), at(-b * s, b / 2, p.base_z),  at(b * s, b / 2, p.base_z),
        at(0, b, p.base_z),  at(-b * s, -b / 2, p.base_z), at(b * s, -b / 2, p.base_z),
        at(0, t, p.top_z),   at(-t * s, -t / 2, p.top_z),  at(t * s, -t / 2, p.top_z),
    };
    SetTouchdownPoints(points, sizeof points / sizeof points[0]);
  }

  // The drag, capped for the step, and the moment that turns α toward ±π: the base into the flow.
  static void Coefficients(VESSEL *, double aoa, double, double, void *context, double *cl, double *cm, double *cd) {
    const ReleasedPart &part = *static_cast<const ReleasedPart *>(context);
    *cl = 0;
    *cm = part.spec->moment * std::sin(aoa);
    *cd = part.drag_scale * DragCoefficient(*part.spec, aoa);
  }

  // The same moment about y, without drag (the vertical airfoil carries all of it). A positive moment about y
  // turns the nose toward -x, so it rights the part with the opposite sign.
  static void SideCoefficients(VESSEL *, double beta, double, double, void *context, double *cl, double *cm,
                               double *cd) {
    const ReleasedPart &part = *static_cast<const ReleasedPart *>(context);
    *cl = 0;
    *cm = -part.spec->moment * std::sin(beta);
    *cd = 0;
  }

  const PartSpec *spec = nullptr;  // nullptr: a PartType this module does not know
  double drag_scale = 1;           // [-] this step's cap on the drag
};

}  // namespace

DLLCLBK VESSEL *ovcInit(OBJHANDLE hvessel, int flightmodel) {
  return new (std::nothrow) ReleasedPart(hvessel, flightmodel);
}

// VESSEL has no virtual destructor: the object is deleted as what it is.
DLLCLBK void ovcExit(VESSEL *vessel) { delete static_cast<ReleasedPart *>(vessel); }

// The simulator's log names the module with this date when it loads it; the parts are released with the capsule
// and carry its date.
DLLCLBK char *ModuleDate() {
  static char date[] = "Jul 17 2020";
  return date;
}
