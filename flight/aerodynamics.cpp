// Capsule aerodynamics: the drag elements, airfoils and coefficient functions that add to the simulator's own
// drag model, and the configuration changes of each descent phase.
#include <algorithm>
#include <cmath>

#include "flight/reentry_aero.h"
#include "module/kq2_capsule.h"

namespace {

// Tabulated every 22.5 degrees from -180 to +180 degrees. The body lift is the chute table with its sign
// reversed.
const int kTableSize = 17;
const double kChuteTable[kTableSize] = {0.0,  0.1,  0.2,  0.1, 0.0,  0.1,  0.2,  0.1, 0.0,
                                        -0.1, -0.2, -0.1, 0.0, -0.1, -0.2, -0.1, 0.0};
const double kLiftTable[kTableSize] = {0.0, -0.1, -0.2, -0.1, 0.0, -0.1, -0.2, -0.1, 0.0,
                                       0.1, 0.2,  0.1,  0.0,  0.1, 0.2,  0.1,  0.0};

const double kBodyLiftGain = 18.0;
const double kBodyLiftDrag = 0.00001;
const double kChuteBaseDrag = 2.5;
const double kChuteAspect = 0.16;      // of the induced-drag term
const double kChuteEfficiency = 0.2;   // of the induced-drag term
const double kBodyLiftChord = 1.4;     // [m]
const double kBodyLiftBaseArea = 3.0;  // [m^2]

// EditAirfoil: replace the reference point, chord, area and aspect ratio; keep the coefficient function.
const DWORD kEditGeometry = 0x01 | 0x04 | 0x08 | 0x10;

const VECTOR3 kMainsRestoreRef = {{0, -1, 82}};  // [m], the canopies fully out
const VECTOR3 kHangPivot = {{0, -1.5, 2}};       // [m], where the riser line meets the capsule
const double kHangArm = 5.0;                     // [m], from the pivot to the chutes' point of action

// The table lookup both coefficient functions share. The simulator calls them for every airfoil in every step,
// so the step and its reciprocal are worked out once, on first use.
double Interpolate(const double (&table)[kTableSize], double aoa) {
  static const double step = 22.5 * RAD;
  static const double istep = 1.0 / step;
  // The simulator hands angles within [-pi, pi]; anything else is held to the table's ends rather than
  // truncated into an out-of-range index.
  double a = (aoa + PI) * istep;
  if (!(a >= 0.0)) a = 0.0;
  if (a > kTableSize - 1) a = kTableSize - 1;
  // 15, not 16, so that i + 1 stays inside the table; +180 degrees then interpolates with weight 1.
  const int i = (std::min)(static_cast<int>(a), kTableSize - 2);
  return table[i] + (table[i + 1] - table[i]) * (a - i);
}

// The main chutes give drag only; the tabulated value enters through the induced-drag term.
void ChuteDragCoeff(double aoa, double /*M*/, double /*Re*/, double *cl, double *cm, double *cd) {
  const double t = Interpolate(kChuteTable, aoa);
  *cl = 0.0;
  *cm = 0.0;
  *cd = kChuteBaseDrag + oapiGetInducedDrag(t, kChuteAspect, kChuteEfficiency);
}

// The bare capsule's lift, peaking at 3.6 at +-45 and +-135 degrees, with negligible drag of its own.
void BodyLiftCoeff(double aoa, double /*M*/, double /*Re*/, double *cl, double *cm, double *cd) {
  *cl = kBodyLiftGain * Interpolate(kLiftTable, aoa);
  *cm = 0.0;
  *cd = kBodyLiftDrag;
}

}  // namespace

// The simulator reads the levels through these pointers every step, so the level fields must never move.
void kq2_capsule::CreateDragElements() {
  const struct {
    const double *level;
    double factor;  // [m^2]
    VECTOR3 ref;    // point of action [m]
  } elements[] = {
      {&body_drag, 1.0, _V(0, -0.044, 0.25)},
      {&body_drag, 19.0, _V(0, 0, 0)},
      {&drogue_drag, 3.0, _V(0, -0.5, 10.0)},
  };
  for (const auto &e : elements) CreateVariableDragElement(e.level, e.factor, e.ref);
}

void kq2_capsule::CreateBodyLiftAirfoils() {
  af_body_v = CreateAirfoil2(LIFT_VERTICAL, _V(0, 0, 0), BodyLiftCoeff, kBodyLiftChord, kBodyLiftBaseArea, 1.0);
  af_body_h = CreateAirfoil2(LIFT_HORIZONTAL, _V(0, 0, 0), BodyLiftCoeff, kBodyLiftChord, kBodyLiftBaseArea, 1.0);
}

void kq2_capsule::CreateMainsAirfoils(const VECTOR3 &ref, double chord, double area, double aspect) {
  af_mains_v = CreateAirfoil2(LIFT_VERTICAL, ref, ChuteDragCoeff, chord, area, aspect);
  af_mains_h = CreateAirfoil2(LIFT_HORIZONTAL, ref, ChuteDragCoeff, chord, area, aspect);
}

void kq2_capsule::EditMainsAirfoils(const VECTOR3 &ref, double chord, double area, double aspect) {
  if (af_mains_v) EditAirfoil(af_mains_v, kEditGeometry, ref, nullptr, chord, area, aspect);
  if (af_mains_h) EditAirfoil(af_mains_h, kEditGeometry, ref, nullptr, chord, area, aspect);
}

void kq2_capsule::SetDrogueInflatingAero() {
  const double c = 16.0 * drogue_drag + 4.0;  // [m^2]
  SetCrossSections(_V(c, c, c));
}

void kq2_capsule::SetDrogueDeployedAero() { SetRotDrag(_V(1, 1, 1)); }

// The chutes' point of action runs out from 2 m to 82 m ahead as they come out.
void kq2_capsule::SetMainsInflatingAero() {
  SetRotDrag(_V(3, 3, 3));
  SetPMI(_V(16, 16, 16));
  EditMainsAirfoils(_V(0, 1, 80.0 * main_open + 2.0), main_area_factor * chute_chord, main_area_factor * chute_area,
                    1.0);
  SetMainsCrossSections();
}

void kq2_capsule::SetMainsInflatedAero() {
  SetMainsCrossSections();
  SetRotDrag(_V(1, 1, 1));
}

// The capsule hangs under the chutes: their point of action swings on the riser line, away from the centre of
// mass, which gives the pendulum its moment.
void kq2_capsule::SetMainsHangingAero() {
  const VECTOR3 ref = kHangPivot + _V(0, -std::sin(mains_tilt), std::cos(mains_tilt)) * kHangArm;
  EditMainsAirfoils(ref, main_area_factor * chute_chord, main_area_factor * chute_area, main_area_factor);
  SetMainsCrossSections();
}

void kq2_capsule::SetMainsCrossSections() {
  const double k = main_area_factor;
  SetCrossSections(_V(192.0 * k + 8.0, 192.0 * k + 8.0, 342.0 * k + 8.0));
}

void kq2_capsule::DeleteMainsAirfoils() {
  if (af_mains_v) DelAirfoil(af_mains_v);
  if (af_mains_h) DelAirfoil(af_mains_h);
  af_mains_v = nullptr;
  af_mains_h = nullptr;
}

void kq2_capsule::SetTouchdownAero() {
  DeleteMainsAirfoils();
  SetCrossSections(_V(8, 8, 8));
}

void kq2_capsule::UpdateReentryAero(const FlightConditions &air) {
  body_drag = kq2::BodyDragLevel(air.altitude);
  const double area = kq2::BodyLiftArea(body_drag);
  if (af_body_v) EditAirfoil(af_body_v, kEditGeometry, _V(0, 0, 0), nullptr, kBodyLiftChord, area, 1.0);
  if (af_body_h) EditAirfoil(af_body_h, kEditGeometry, _V(0, 0, 0), nullptr, kBodyLiftChord, area, 1.0);
  reentry_level = kq2::ReentryLevel(GetMachNumber(), air.density);
}

// The airfoils and parameters a loaded state implies. The first pre-step then takes the chute parameters over.
void kq2_capsule::RestoreAero() {
  if (main_state < MAIN_PACKED) {
    CreateMainsAirfoils(kMainsRestoreRef, chute_chord, chute_area, 1.0);
    const double k = main_area_factor;
    SetCrossSections(_V(150.0 * k + 50.0, 150.0 * k + 50.0, 300.0 * k + 50.0));
    SetRotDrag(_V(3, 3, 3));
    SetPMI(_V(16, 16, 16));
  } else if (drogue_state == DROGUE_DEPLOYED) {
    SetRotDrag(_V(1, 1, 1));
    SetCrossSections(_V(20, 20, 20));
  }
  if (trunk_jettisoned == 1) CreateBodyLiftAirfoils();
  if (landed == 1) SetTouchdownAero();
}
