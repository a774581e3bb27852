// A vessel's life and its configuration: the records it holds released with its module object, its physical
// configuration and camera, its spotlights, beacons and aerodynamic elements.
#include "sim/vessel/vessel.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "sim/vessel/values.h"
#include "sim/visual/mesh.h"

using sim::Finite;
using sim::Text;

namespace {

unsigned long NextSerial() {
  // Atomic, so that vessels made in several threads still get distinct serials; a structure takes
  // its frame from the member with the lowest one.
  static std::atomic<unsigned long> next{0};
  return next++;
}

}  // namespace

Vessel::Vessel(sim::VesselHost &world, std::string name, std::string class_name)
    : world_(world),
      serial_(NextSerial()),
      name_(std::move(name)),
      class_name_(std::move(class_name)),
      anims_(std::make_unique<sim::AnimationSet>([this](UINT mesh) { return MeshGroupCount(mesh); })) {
  // The set reports through this vessel by a captured pointer, which is one reason a Vessel cannot
  // be copied.
  anims_->SetReporter([this](const std::string &m) { Warn("animation", m); });
  const auto td = sim::phys::DefaultTouchdown();
  SetTouchdownPoints(td.data(), static_cast<DWORD>(td.size()));
}

Vessel::~Vessel() { ReleaseEverything(); }

VESSEL2 *Vessel::Interface2() const {
  // The downcast holds only for an interface that reports version 1 or higher; a plain VESSEL and
  // a vessel without a module both give nullptr, which callers test before making a callback.
  return iface_ && iface_->Version() >= 1 ? static_cast<VESSEL2 *>(iface_) : nullptr;
}

void Vessel::Log(const std::string &what) const { world_.Log(name_ + ": " + what); }

void Vessel::Warn(const char *fn, const std::string &what) const { Log(std::string(fn) + ": " + what); }

// What goes with the module object: every record that may point into the module's memory.
void Vessel::ReleaseEverything() {
  lights_.clear();
  beacons_.clear();
  visual_.reset();
  // An empty set instead of a null pointer, because Animations() dereferences it unconditionally.
  // Its group counter answers 0 and no longer refers to this vessel or its meshes.
  anims_ = std::make_unique<sim::AnimationSet>([](UINT) { return UINT(0); });
  meshes_.clear();
  tanks_ = {};
  // The cached sum included the tanks just dropped.
  mass_known_ = false;
  thrusters_ = {};
  groups_ = {};
  // These are bare pointers into groups_, so they have to go together with it.
  group_of_type_ = {};
  exhausts_ = {};
  streams_ = {};
  airfoils_ = {};
  drag_elements_ = {};
  control_surfaces_ = {};
  docks_ = {};
  attachments_ = {};
  mated_ports_ = 0;
  parent_point_ = nullptr;
  children_ = 0;
  levels_unsettled_ = false;
  // With no thruster left, the rule that every live level is +0 holds trivially.
  levels_idle_ = true;
  flight_.binding = {};
}

// --- Physical configuration --------------------------------------------------------------------------------

double Vessel::GetMass() const {
  // The sum is made on the first query after a change and then served from the cache: an empty
  // mass of 1000 with tanks of 200 and 50 gives 1250 until something clears mass_known_.
  if (!mass_known_) {
    double m = phys_.empty_mass;
    for (const sim::Tank *t : tanks_.Live()) m += t->mass;
    mass_ = m;
    mass_known_ = true;
  }
  return mass_;
}

void Vessel::SetEmptyMass(double m) {
  // Zero is accepted; a refused value leaves the old mass and its cache in place.
  if (!Finite(m) || m < 0) return Warn("SetEmptyMass", "refused mass " + std::to_string(m));
  phys_.empty_mass = m;
  mass_known_ = false;
}

void Vessel::SetSize(double size) {
  if (!Finite(size) || size <= 0) return Warn("SetSize", "refused size " + std::to_string(size));
  phys_.size = size;
  // The count marks whatever the aerodynamics derived from the old size as out of date; the other
  // setters of aerodynamic values do the same.
  ++aero_edits_;
}

void Vessel::SetPMI(const VECTOR3 &pmi) {
  if (!Finite(pmi)) return Warn("SetPMI", "refused " + Text(pmi));
  phys_.pmi = pmi;
  phys_.pmi_set = true;
}

void Vessel::DefaultPmiIfUnset() {
  // A size of 5 gives (10, 10, 5). The flag is then set even for this default, so a later change
  // of size no longer alters the moments.
  if (!phys_.pmi_set) phys_.pmi = _V(2 * phys_.size, 2 * phys_.size, phys_.size);
  phys_.pmi_set = true;
}

void Vessel::DefaultNavRadiosIfNone() {
  if (phys_.focusable && scenario_.nav_steps.empty()) scenario_.nav_steps.assign(2, 0);
}

void Vessel::EnableTransponder() {
  // A channel that is already there is kept, so enabling twice does not reset it.
  if (scenario_.xpdr.empty()) scenario_.xpdr.assign(1, '0');
}

void Vessel::SetTransponderStep(double step) {
  // Written as a negated condition so that NaN, which fails every comparison, is refused too. The
  // range check also makes the cast to long below exact.
  if (!(step >= 0 && step <= 1e6 && step == std::floor(step))) {
    return Warn("XPDR", "needs a whole channel number from 0 to 1000000, not " + std::to_string(step));
  }
  scenario_.xpdr = std::to_string(static_cast<long>(step));
}

void Vessel::SetCrossSections(const VECTOR3 &cs) {
  if (!Finite(cs)) return Warn("SetCrossSections", "refused " + Text(cs));
  phys_.cross_sections = cs;
  ++aero_edits_;
}

void Vessel::SetCW(double z_pos, double z_neg, double x, double y) {
  phys_.cw_z_pos = z_pos;
  phys_.cw_z_neg = z_neg;
  phys_.cw_x = x;
  phys_.cw_y = y;
  ++aero_edits_;
}

void Vessel::SetRotDrag(const VECTOR3 &rd) {
  if (!Finite(rd)) return Warn("SetRotDrag", "refused " + Text(rd));
  phys_.rot_drag = rd;
  ++aero_edits_;
}

void Vessel::SetTouchdownPoints(const TOUCHDOWNVTX *tdvtx, DWORD ntdvtx) {
  if (!tdvtx || ntdvtx < 3) {
    return Warn("SetTouchdownPoints", "needs at least 3 points, got " + std::to_string(tdvtx ? ntdvtx : 0));
  }
  // The points are copied, so the caller's array may be temporary, as the one in the three-point
  // form is.
  phys_.touchdown.assign(tdvtx, tdvtx + ntdvtx);
  // Like a force, new points end a landed vessel's rest.
  if (state_.status == 1) flight_.touchdown_moved = true;
}

void Vessel::SetTouchdownPoints(const VECTOR3 &pt1, const VECTOR3 &pt2, const VECTOR3 &pt3) {
  // Stiffness follows the empty mass at the time of the call, and a later SetEmptyMass does not
  // update it. An empty mass of 5000 gives k = 1e5 and c = 1e4; exactly 1000 takes the fixed 1e6
  // instead of 20000.
  const double k = phys_.empty_mass == 1000 ? 1e6 : 20 * phys_.empty_mass;  // [N/m]
  const double c = 0.1 * k;                                                 // [N s/m]
  TOUCHDOWNVTX td[3] = {{pt1, k, c, 0.5, 0.1}, {pt2, k, c, 0.5, 0.1}, {pt3, k, c, 0.5, 0.1}};
  SetTouchdownPoints(td, 3);
}

// --- Camera ------------------------------------------------------------------------------------------------

void Vessel::SetCameraDefaultDirection(const VECTOR3 &cd, double tilt) {
  // A zero vector has no direction, and unit() would divide by its length.
  if (!Finite(cd) || length(cd) == 0) return Warn("SetCameraDefaultDirection", "refused " + Text(cd));
  camera_.direction = unit(cd);
  camera_.tilt = tilt;
}

void Vessel::SetCameraRotationRange(double left, double right, double up, double down) {
  camera_.left = left;
  camera_.right = right;
  camera_.up = up;
  camera_.down = down;
}

// --- Lights ------------------------------------------------------------------------------------------------

void Vessel::AddBeacon(BEACONLIGHTSPEC *bs) {
  if (!bs) return Warn("AddBeacon", "no BEACONLIGHTSPEC");
  // Beacons are held by address, so the same spec is listed once, and the module's struct must
  // outlive its entry here.
  if (std::find(beacons_.begin(), beacons_.end(), bs) != beacons_.end()) return;
  beacons_.push_back(bs);
}

LightEmitter *Vessel::AddSpotLight(const VECTOR3 &pos, const VECTOR3 &dir, double range, double att0, double att1,
                                   double att2, double umbra, double penumbra, COLOUR4 diffuse, COLOUR4 specular,
                                   COLOUR4 ambient) {
  lights_.push_back(std::make_unique<SpotLight>(Handle(), pos, dir, range, att0, att1, att2, umbra, penumbra, diffuse,
                                                specular, ambient));
  // The vector owns the light through a pointer, so the address returned stays valid when later
  // lights make the vector grow.
  return lights_.back().get();
}

// --- Aerodynamics ------------------------------------------------------------------------------------------

AIRFOILHANDLE Vessel::CreateAirfoil(AIRFOIL_ORIENTATION align, const VECTOR3 &ref, AirfoilCoeffFunc cf,
                                    AirfoilCoeffFuncEx cf_ex, void *context, double c, double S, double A) {
  // This only logs; the airfoil is still made and its handle returned.
  if (!cf && !cf_ex) Warn("CreateAirfoil", "no coefficient function");
  sim::Airfoil a;
  a.align = align;
  a.ref = ref;
  a.cf = cf;
  a.cf_ex = cf_ex;
  a.context = context;
  a.c = c;
  a.S = S;
  a.A = A;
  return airfoils_.Add(a);
}

void Vessel::EditAirfoil(AIRFOILHANDLE hAirfoil, DWORD flag, const VECTOR3 &ref, AirfoilCoeffFunc cf, double c,
                         double S, double A) {
  sim::Airfoil *a = airfoils_.Find(hAirfoil);
  if (!a) return Warn("EditAirfoil", "not an airfoil of this vessel");
  ++aero_edits_;
  // Each bit selects one value, and arguments without their bit are ignored: flag 0x05 changes ref
  // and c and leaves the rest.
  if (flag & 0x01) a->ref = ref;
  if (flag & 0x02) {
    // This call carries only the plain coefficient function, so the extended one and its context
    // are dropped rather than left beside the new function.
    a->cf = cf;
    a->cf_ex = nullptr;
    a->context = nullptr;
  }
  if (flag & 0x04) a->c = c;
  if (flag & 0x08) a->S = S;
  if (flag & 0x10) a->A = A;
}

bool Vessel::DelAirfoil(AIRFOILHANDLE hAirfoil) {
  sim::Airfoil *a = airfoils_.Find(hAirfoil);
  if (!a) return false;
  airfoils_.Remove(*a);
  return true;
}

void Vessel::CreateVariableDragElement(const double *drag, double factor, const VECTOR3 &ref) {
  if (!drag) return Warn("CreateVariableDragElement", "no drag level");
  // The record keeps the pointer, not the level behind it, so the module's variable must stay in
  // place as long as the element does.
  drag_elements_.Add(sim::DragElement{drag, factor, ref});
}

namespace {

// Guards the index into control_levels_, which has one entry for each type up to
// AIRCTRL_RUDDERTRIM.
bool ControlType(AIRCTRL_TYPE type) { return type >= AIRCTRL_ELEVATOR && type <= AIRCTRL_RUDDERTRIM; }

// The axis a surface of each kind turns about when the module leaves it to the simulator: ailerons by the side
// they are on.
int AutomaticAxis(AIRCTRL_TYPE type, const VECTOR3 &ref) {
  switch (type) {
    case AIRCTRL_RUDDER:
    case AIRCTRL_RUDDERTRIM:
      return AIRCTRL_AXIS_YPOS;
    case AIRCTRL_AILERON:
      // The test is strict, so an aileron on the centre line (x = 0) turns about the negative
      // axis.
      return ref.x > 0 ? AIRCTRL_AXIS_XPOS : AIRCTRL_AXIS_XNEG;
    default:
      return AIRCTRL_AXIS_XPOS;
  }
}

}  // namespace

CTRLSURFHANDLE Vessel::CreateControlSurface(AIRCTRL_TYPE type, double area, double dCl, const VECTOR3 &ref, int axis,
                                            double delay, UINT anim) {
  if (!ControlType(type)) {
    Warn("CreateControlSurface", "refused control type " + std::to_string(static_cast<int>(type)));
    return nullptr;
  }
  if (!Finite(area) || !Finite(dCl) || !Finite(ref) || !Finite(delay) || delay < 0) {
    Warn("CreateControlSurface", "refused an area, lift, point or delay that is not a number (or a delay below 0)");
    return nullptr;
  }
  // The delay belongs to the kind of surface: the last one made sets it for all of its kind.
  control_levels_[type].delay = delay;
  // The automatic axis is settled here, from the position at creation; any other axis is stored as
  // given.
  return control_surfaces_.Add(
      sim::ControlSurface{type, area, dCl, ref, axis == AIRCTRL_AXIS_AUTO ? AutomaticAxis(type, ref) : axis, anim});
}

bool Vessel::DelControlSurface(CTRLSURFHANDLE h) {
  sim::ControlSurface *c = control_surfaces_.Find(h);
  if (!c) return false;
  control_surfaces_.Remove(*c);
  return true;
}

void Vessel::ClearControlSurfaceDefinitions() {
  // Only the surface records go. The levels and delays, kept per type, stay for surfaces made
  // afterwards.
  for (sim::ControlSurface *c : control_surfaces_.Live()) control_surfaces_.Remove(*c);
}

void Vessel::SetControlSurfaceLevel(AIRCTRL_TYPE type, double level, bool transient, bool direct) {
  if (!ControlType(type)) return Warn("SetControlSurfaceLevel", "no control type " + std::to_string(type));
  if (!Finite(level)) return Warn("SetControlSurfaceLevel", "refused a level that is not a number");
  level = (std::min)(1.0, (std::max)(-1.0, level));
  (transient ? control_levels_[type].transient : control_levels_[type].permanent) = level;
  // One flag serves all types, so the last call before the step decides for every surface still
  // under way: a direct call makes them all jump, and an ordinary call after it puts them back on
  // their delays.
  control_sync_ = direct ? 2 : 1;
}

double Vessel::GetControlSurfaceLevel(AIRCTRL_TYPE type) const {
  return ControlType(type) ? control_levels_[type].current : 0.0;
}

void Vessel::MoveControlSurfaces(double dt) {
  if (!control_sync_) return;
  const bool direct = control_sync_ == 2;
  // Cleared before the loop, which sets it to 1 again if some surface falls short of its target;
  // otherwise later steps return at once.
  control_sync_ = 0;
  std::array<bool, kControlTypes> moved{};
  bool any = false;
  for (int i = 0; i < kControlTypes; ++i) {
    sim::ControlLevel &c = control_levels_[i];
    // The sum is clamped again, since two values in range can leave it together: 0.8 + 0.5 becomes
    // 1.
    const double target = (std::max)(-1.0, (std::min)(1.0, c.permanent + c.transient));
    // Exact comparison is enough, because a surface that arrives is assigned the target itself.
    if (target == c.current) continue;
    double level = target;
    if (!direct && c.delay > 0) {
      // The delay is the time for a level change of 1: with a delay of 2 s and dt of 0.1 s a step
      // moves 0.05, so going from 0 to 1 takes about 20 steps.
      const double step = dt / c.delay;
      if (target - c.current > step) {
        level = c.current + step;
        control_sync_ = 1;
      } else if (target - c.current < -step) {
        level = c.current - step;
        control_sync_ = 1;
      }
    }
    c.current = level;
    moved[i] = any = true;
  }
  if (!any) return;
  for (const sim::ControlSurface *s : control_surfaces_.Live()) {
    if (s->anim != static_cast<UINT>(-1) && moved[s->ctrl]) {
      // Levels from -1 to 1 map onto animation states from 0 to 1, so neutral is 0.5 and a level
      // of 0.05 gives 0.525. An anim of -1 marks a surface without an animation.
      SetAnimation(s->anim, (control_levels_[s->ctrl].current + 1) * 0.5);
    }
  }
}

void Vessel::SetADCtrlMode(DWORD mode) {
  if (mode > 7) return Warn("SetADCtrlMode", "refused mode " + std::to_string(mode) + " (bits 1, 2 and 4 only)");
  if (static_cast<int>(mode) == scenario_.afc_mode) return;
  // Stored before the callback, so a module that reads the mode there sees the new one, and one
  // that sets the same mode again returns above instead of recursing.
  scenario_.afc_mode = static_cast<int>(mode);
  if (VESSEL2 *v2 = Interface2()) v2->clbkADCtrlMode(mode);
}
