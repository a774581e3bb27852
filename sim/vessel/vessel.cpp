// Vessel bookkeeping: physical configuration, meshes, animations, propellant, thrusters and groups, exhaust
// flames, particle streams, lights and aerodynamic elements.
#include "sim/vessel/vessel.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "sim/visual/mesh.h"
#include "sim/platform/platform.h"

namespace {

bool Finite(double d) { return std::isfinite(d); }
bool Finite(const VECTOR3 &v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }

std::string Text(const VECTOR3 &v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%g, %g, %g)", v.x, v.y, v.z);
  return buf;
}

// The stream an AddParticleStream or AddExhaustStream call without a PARTICLESTREAMSPEC gets.
PARTICLESTREAMSPEC DefaultStreamSpec() {
  PARTICLESTREAMSPEC s = {};
  s.flags = 0;
  s.srcsize = 1.0;
  s.srcrate = 10.0;
  s.v0 = 10.0;
  s.srcspread = 0.1;
  s.lifetime = 1.0;
  s.growthrate = 1.0;
  s.atmslowdown = 1.0;
  s.ltype = PARTICLESTREAMSPEC::EMISSIVE;
  s.levelmap = PARTICLESTREAMSPEC::LVL_LIN;
  s.lmin = 0;
  s.lmax = 1;
  s.atmsmap = PARTICLESTREAMSPEC::ATM_FLAT;
  s.amin = 1;
  s.amax = 1;
  s.tex = nullptr;
  return s;
}

unsigned long NextSerial() {
  static std::atomic<unsigned long> next{0};
  return next++;
}

}  // namespace

namespace sim {

double ThrusterGroup::Level() const {
  if (members.empty()) return 0;
  double sum = 0;
  for (const Thruster *t : members) sum += t->level;
  return sum / static_cast<double>(members.size());
}

double ExhaustFlame::Level() const {
  if (level_ref) return *level_ref;
  if (thruster) return thruster->level;
  return level_value;
}

VECTOR3 ExhaustFlame::Position() const { return pos_ref ? *pos_ref : pos; }

VECTOR3 ExhaustFlame::Direction() const {
  if (dir_ref) return *dir_ref;
  if (dir_from_thruster && thruster) return -thruster->dir;
  return dir;
}

double ParticleStream::Level() const {
  if (thruster) return thruster->level;
  return level_ref ? *level_ref : 0.0;
}

VECTOR3 ParticleStream::Position() const { return pos_from_thruster && thruster ? thruster->pos : pos; }

VECTOR3 ParticleStream::Direction() const { return thruster ? -thruster->dir : dir; }

}  // namespace sim

// ---------------------------------------------------------------------------------------------------------

Vessel::Vessel(sim::VesselHost &world, std::string name, std::string class_name)
    : world_(world),
      serial_(NextSerial()),
      name_(std::move(name)),
      class_name_(std::move(class_name)),
      anims_(std::make_unique<sim::AnimationSet>([this](UINT mesh) { return MeshGroupCount(mesh); })) {
  anims_->SetReporter([this](const std::string &m) { Warn("animation", m); });
  const auto td = sim::phys::DefaultTouchdown();
  SetTouchdownPoints(td.data(), static_cast<DWORD>(td.size()));
}

Vessel::~Vessel() { ReleaseEverything(); }

VESSEL2 *Vessel::Interface2() const {
  return iface_ && iface_->Version() >= 1 ? static_cast<VESSEL2 *>(iface_) : nullptr;
}

void Vessel::Log(const std::string &what) const { world_.Log(name_ + ": " + what); }

void Vessel::Warn(const char *fn, const std::string &what) const { Log(std::string(fn) + ": " + what); }

// What goes with the module object: every record that may point into the module's memory.
void Vessel::ReleaseEverything() {
  lights_.clear();
  beacons_.clear();
  visual_.reset();
  anims_ = std::make_unique<sim::AnimationSet>([](UINT) { return UINT(0); });
  meshes_.clear();
  tanks_ = {};
  thrusters_ = {};
  groups_ = {};
  group_of_type_ = {};
  exhausts_ = {};
  streams_ = {};
  airfoils_ = {};
  drag_elements_ = {};
  docks_ = {};
  attachments_ = {};
  mated_ports_ = 0;
  parent_point_ = nullptr;
  children_ = 0;
  levels_unsettled_ = false;
  flight_.binding = {};
}

// --- Physical configuration --------------------------------------------------------------------------------

double Vessel::GetMass() const {
  double m = phys_.empty_mass;
  for (const sim::Tank *t : tanks_.Live()) m += t->mass;
  return m;
}

void Vessel::SetEmptyMass(double m) {
  if (!Finite(m) || m < 0) return Warn("SetEmptyMass", "refused mass " + std::to_string(m));
  phys_.empty_mass = m;
}

void Vessel::SetSize(double size) {
  if (!Finite(size) || size <= 0) return Warn("SetSize", "refused size " + std::to_string(size));
  phys_.size = size;
}

void Vessel::SetPMI(const VECTOR3 &pmi) {
  if (!Finite(pmi)) return Warn("SetPMI", "refused " + Text(pmi));
  phys_.pmi = pmi;
  phys_.pmi_set = true;
}

void Vessel::DefaultPmiIfUnset() {
  if (!phys_.pmi_set) phys_.pmi = _V(2 * phys_.size, 2 * phys_.size, phys_.size);
  phys_.pmi_set = true;
}

void Vessel::DefaultNavRadiosIfNone() {
  if (phys_.focusable && scenario_.nav_steps.empty()) scenario_.nav_steps.assign(2, 0);
}

void Vessel::EnableTransponder() {
  if (scenario_.xpdr.empty()) scenario_.xpdr.assign(1, '0');
}

void Vessel::SetTransponderStep(double step) {
  if (!(step >= 0 && step <= 1e6 && step == std::floor(step))) {
    return Warn("XPDR", "needs a whole channel number from 0 to 1000000, not " + std::to_string(step));
  }
  scenario_.xpdr = std::to_string(static_cast<long>(step));
}

void Vessel::SetCrossSections(const VECTOR3 &cs) {
  if (!Finite(cs)) return Warn("SetCrossSections", "refused " + Text(cs));
  phys_.cross_sections = cs;
}

void Vessel::SetCW(double z_pos, double z_neg, double x, double y) {
  phys_.cw_z_pos = z_pos;
  phys_.cw_z_neg = z_neg;
  phys_.cw_x = x;
  phys_.cw_y = y;
}

void Vessel::SetRotDrag(const VECTOR3 &rd) {
  if (!Finite(rd)) return Warn("SetRotDrag", "refused " + Text(rd));
  phys_.rot_drag = rd;
}

void Vessel::SetTouchdownPoints(const TOUCHDOWNVTX *tdvtx, DWORD ntdvtx) {
  if (!tdvtx || ntdvtx < 3) {
    return Warn("SetTouchdownPoints", "needs at least 3 points, got " + std::to_string(tdvtx ? ntdvtx : 0));
  }
  phys_.touchdown.assign(tdvtx, tdvtx + ntdvtx);
  // Like a force, new points end a landed vessel's rest.
  if (state_.status == 1) flight_.touchdown_moved = true;
}

void Vessel::SetTouchdownPoints(const VECTOR3 &pt1, const VECTOR3 &pt2, const VECTOR3 &pt3) {
  const double k = phys_.empty_mass == 1000 ? 1e6 : 20 * phys_.empty_mass;  // [N/m]
  const double c = 0.1 * k;                                                 // [N s/m]
  TOUCHDOWNVTX td[3] = {{pt1, k, c, 0.5, 0.1}, {pt2, k, c, 0.5, 0.1}, {pt3, k, c, 0.5, 0.1}};
  SetTouchdownPoints(td, 3);
}

// --- Camera ------------------------------------------------------------------------------------------------

void Vessel::SetCameraDefaultDirection(const VECTOR3 &cd, double tilt) {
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

// --- Meshes ------------------------------------------------------------------------------------------------

UINT Vessel::AddMesh(const char *meshname, const VECTOR3 *ofs) {
  MESHHANDLE h = meshname ? world_.platform().meshes().LoadGlobal(meshname) : nullptr;
  if (!meshname) Warn("AddMesh", "no mesh name");
  UINT idx = AddMesh(h, ofs);
  if (!h && meshname) meshes_[idx].name = meshname;
  return idx;
}

UINT Vessel::AddMesh(MESHHANDLE hMesh, const VECTOR3 *ofs) {
  sim::MeshStore &store = world_.platform().meshes();
  sim::VesselMesh entry;
  entry.source = hMesh;
  if (hMesh) {
    if (const sim::Mesh *tmpl = store.FindMesh(hMesh)) {
      entry.name = tmpl->name;
      entry.copy = store.Instance(hMesh);
    } else {
      Warn("AddMesh", "not a mesh handle");
    }
  }
  if (ofs) entry.offset = *ofs;
  meshes_.push_back(std::move(entry));
  return static_cast<UINT>(meshes_.size() - 1);
}

bool Vessel::DelMesh(UINT idx, bool retain_anim) {
  (void)retain_anim;  // the groups of a deleted mesh are gone either way
  if (idx >= meshes_.size() || meshes_[idx].deleted) return false;
  world_.AddEvent("mesh", MeshLabel(idx) + " of " + name_ + " removed");
  meshes_[idx].deleted = true;
  meshes_[idx].copy.reset();
  anims_->ForgetMesh(idx);
  return true;
}

void Vessel::SetMeshVisibilityMode(UINT idx, WORD mode) {
  if (idx >= meshes_.size()) return Warn("SetMeshVisibilityMode", "no mesh " + std::to_string(idx));
  sim::VesselMesh &m = meshes_[idx];
  // A part hidden or shown again is something a person watching the flight sees happen.
  if ((m.visibility == MESHVIS_NEVER) != (mode == MESHVIS_NEVER)) {
    world_.AddEvent("mesh", MeshLabel(idx) + " of " + name_ + (mode == MESHVIS_NEVER ? " hidden" : " shown"));
  }
  m.visibility = mode;
}

std::string Vessel::MeshLabel(UINT idx) const {
  return meshes_[idx].name.empty() ? "mesh " + std::to_string(idx) : meshes_[idx].name;
}

DEVMESHHANDLE Vessel::GetDevMesh(VISHANDLE vis, UINT idx) {
  if (!vis || vis != visual_.get() || idx >= meshes_.size() || !meshes_[idx].copy) return nullptr;
  return reinterpret_cast<DEVMESHHANDLE>(meshes_[idx].copy.get());
}

void Vessel::RenewDeviceMeshes() {
  sim::MeshStore &store = world_.platform().meshes();
  for (sim::VesselMesh &m : meshes_) {
    if (m.deleted || !m.source || !store.FindMesh(m.source)) continue;
    m.copy = store.Instance(m.source);
  }
}

UINT Vessel::MeshGroupCount(UINT idx) const {
  return idx < meshes_.size() && meshes_[idx].copy ? meshes_[idx].copy->group_count : 0;
}

// --- Animations --------------------------------------------------------------------------------------------

UINT Vessel::CreateAnimation(double initial_state) { return anims_->Create(initial_state); }

ANIMATIONCOMPONENT_HANDLE Vessel::AddAnimationComponent(UINT anim, double state0, double state1,
                                                        MGROUP_TRANSFORM *trans, ANIMATIONCOMPONENT_HANDLE parent) {
  return anims_->AddComponent(anim, state0, state1, trans, parent);
}

bool Vessel::SetAnimation(UINT anim, double state) { return anims_->Set(anim, state); }

// --- Propellant and thrusters ------------------------------------------------------------------------------

PROPELLANT_HANDLE Vessel::CreatePropellantResource(double maxmass, double mass, double efficiency) {
  if (!Finite(maxmass) || maxmass < 0) {
    Warn("CreatePropellantResource", "maximum mass " + std::to_string(maxmass) + " taken as 0");
    maxmass = 0;
  }
  if (!Finite(mass) || mass < 0) mass = maxmass;
  sim::Tank t;
  t.max_mass = maxmass;
  t.mass = std::min(mass, maxmass);
  t.efficiency = Finite(efficiency) && efficiency > 0 ? efficiency : 1.0;
  return tanks_.Add(t);
}

double Vessel::GetPropellantMass(PROPELLANT_HANDLE ph) const {
  const sim::Tank *t = tanks_.Find(ph);
  if (!t) {
    Warn("GetPropellantMass", "not a propellant resource of this vessel");
    return 0;
  }
  return t->mass;
}

void Vessel::SetPropellantMass(sim::Tank &tank, double mass) {
  tank.mass = Finite(mass) ? std::clamp(mass, 0.0, tank.max_mass) : tank.mass;
}

THRUSTER_HANDLE Vessel::CreateThruster(const VECTOR3 &pos, const VECTOR3 &dir, double maxth0, PROPELLANT_HANDLE hp,
                                       double isp0, double isp_ref, double p_ref) {
  sim::Thruster t;
  t.pos = pos;
  const double len = length(dir);
  if (len > 0 && Finite(len)) {
    t.dir = dir / len;
  } else {
    Warn("CreateThruster", "direction " + Text(dir) + " has no length; the thruster pushes nowhere");
    t.dir = _V(0, 0, 0);
  }
  t.max_thrust = Finite(maxth0) ? maxth0 : 0;
  t.isp = isp0 > 0 ? isp0 : phys_.default_isp;
  t.isp_ref = isp_ref;
  t.p_ref = p_ref;
  t.tank = tanks_.Find(hp);
  if (hp && !t.tank) Warn("CreateThruster", "not a propellant resource of this vessel; the thruster has none");
  return thrusters_.Add(t);
}

sim::Thruster *Vessel::ThrusterOf(const char *fn, THRUSTER_HANDLE th) const {
  sim::Thruster *t = thrusters_.Find(th);
  if (!t) Warn(fn, "not a thruster of this vessel");
  return t;
}

void Vessel::SetThrusterLevel(THRUSTER_HANDLE th, double level) {
  if (sim::Thruster *t = ThrusterOf("SetThrusterLevel", th)) SetThrusterLevel(*t, level);
}

void Vessel::SetThrusterLevel(sim::Thruster &t, double level) {
  if (!Finite(level)) return;
  t.level_permanent = std::clamp(level, 0.0, 1.0);
  if (t.HasFuel()) {
    t.level = std::clamp(t.level_permanent + t.level_override, 0.0, 1.0);
  } else {
    levels_unsettled_ = true;  // propellant that comes before the frame ends brings the level up
  }
}

THGROUP_HANDLE Vessel::CreateThrusterGroup(THRUSTER_HANDLE *th, int nth, THGROUP_TYPE thgt) {
  const bool standard = thgt >= THGROUP_MAIN && thgt <= THGROUP_ATT_BACK;
  if (!standard && thgt < THGROUP_USER) {
    Warn("CreateThrusterGroup", "unknown group type " + std::to_string(static_cast<int>(thgt)));
    return nullptr;
  }
  sim::ThrusterGroup g;
  g.type = standard ? thgt : THGROUP_USER;
  if (nth > 0 && !th) Warn("CreateThrusterGroup", "no thruster list; the group is empty");
  if (th && nth > 0) g.members.reserve(static_cast<size_t>(nth));
  for (int i = 0; th && i < nth; ++i) {
    if (sim::Thruster *t = ThrusterOf("CreateThrusterGroup", th[i])) g.members.push_back(t);
  }
  // A standard type has one group: a new one replaces the old, whose thrusters stay.
  if (standard) {
    if (sim::ThrusterGroup *old = GroupOfType(thgt)) RemoveGroup(*old, false);
  }
  sim::ThrusterGroup *made = groups_.Add(std::move(g));
  if (standard) group_of_type_[thgt] = made;
  return made;
}

sim::ThrusterGroup *Vessel::GroupOfType(THGROUP_TYPE type) const {
  return type >= 0 && type < kStandardGroupTypes ? group_of_type_[type] : nullptr;
}

void Vessel::RemoveGroup(sim::ThrusterGroup &g, bool delth) {
  groups_.Remove(g);
  if (g.type < kStandardGroupTypes && group_of_type_[g.type] == &g) group_of_type_[g.type] = nullptr;
  if (!delth) return;
  const std::vector<sim::Thruster *> members = g.members;
  for (sim::Thruster *t : members) {
    if (!t->deleted) RemoveThruster(*t);
  }
}

// A thruster leaves every group it is in, and its flames and streams go with it.
void Vessel::RemoveThruster(sim::Thruster &t) {
  thrusters_.Remove(t);
  for (sim::ThrusterGroup *g : groups_.All()) {
    auto &m = g->members;
    m.erase(std::remove(m.begin(), m.end(), &t), m.end());
  }
  for (sim::ExhaustFlame *e : exhausts_.All()) {
    if (e->thruster == &t) exhausts_.Remove(*e);
  }
  for (sim::ParticleStream *s : streams_.All()) {
    if (s->thruster == &t) streams_.Remove(*s);
  }
}

bool Vessel::DelThrusterGroup(THGROUP_TYPE thgt, bool delth) {
  sim::ThrusterGroup *g = GroupOfType(thgt);
  if (!g) return false;
  RemoveGroup(*g, delth);
  return true;
}

bool Vessel::DelThrusterGroup(THGROUP_HANDLE thg, bool delth) {
  sim::ThrusterGroup *g = groups_.Find(thg);
  if (!g) return false;
  RemoveGroup(*g, delth);
  return true;
}

void Vessel::SetThrusterGroupLevel(THGROUP_TYPE thgt, double level) {
  if (sim::ThrusterGroup *g = GroupOfType(thgt)) SetThrusterGroupLevel(g, level);
}

void Vessel::SetThrusterGroupLevel(THGROUP_HANDLE thg, double level) {
  sim::ThrusterGroup *g = groups_.Find(thg);
  if (!g) return Warn("SetThrusterGroupLevel", "not a thruster group of this vessel");
  if (!Finite(level)) return;
  level = std::clamp(level, 0.0, 1.0);
  for (sim::Thruster *t : g->members) SetThrusterLevel(*t, level);
}

double Vessel::GetThrusterGroupLevel(THGROUP_TYPE thgt) const {
  const sim::ThrusterGroup *g = GroupOfType(thgt);
  return g ? g->Level() : 0.0;
}

double Vessel::GetThrusterGroupLevel(THGROUP_HANDLE thg) const {
  const sim::ThrusterGroup *g = groups_.Find(thg);
  if (!g && thg) Warn("GetThrusterGroupLevel", "not a thruster group of this vessel");
  return g ? g->Level() : 0.0;
}

void Vessel::ClearLevelOverrides() {
  if (!levels_unsettled_) return;
  levels_unsettled_ = false;
  for (sim::Thruster *t : thrusters_.Live()) {
    t->level_override = 0;
    if (t->HasFuel()) t->level = std::clamp(t->level_permanent, 0.0, 1.0);
  }
}

// --- Exhaust and particle streams --------------------------------------------------------------------------

UINT Vessel::AddExhaust(THRUSTER_HANDLE th, double lscale, double wscale, double lofs, SURFHANDLE tex) {
  sim::Thruster *t = ThrusterOf("AddExhaust", th);
  if (!t) return static_cast<UINT>(-1);
  sim::ExhaustFlame e;
  e.thruster = t;
  e.pos_ref = &t->pos;
  e.dir_from_thruster = true;
  e.lsize = lscale;
  e.wsize = wscale;
  e.lofs = lofs;
  e.tex = tex;
  exhausts_.Add(e);
  return static_cast<UINT>(exhausts_.All().size() - 1);
}

UINT Vessel::AddExhaust(THRUSTER_HANDLE th, double lscale, double wscale, const VECTOR3 &pos, const VECTOR3 &dir,
                        SURFHANDLE tex) {
  sim::Thruster *t = ThrusterOf("AddExhaust", th);
  if (!t) return static_cast<UINT>(-1);
  sim::ExhaustFlame e;
  e.thruster = t;
  e.pos = pos;
  e.dir = dir;
  e.lsize = lscale;
  e.wsize = wscale;
  e.tex = tex;
  exhausts_.Add(e);
  return static_cast<UINT>(exhausts_.All().size() - 1);
}

UINT Vessel::AddExhaust(EXHAUSTSPEC *spec) {
  if (!spec) {
    Warn("AddExhaust", "no EXHAUSTSPEC");
    return static_cast<UINT>(-1);
  }
  sim::Thruster *t = nullptr;
  if (spec->th && !(t = ThrusterOf("AddExhaust", spec->th))) return static_cast<UINT>(-1);
  if (!t && (!spec->level || !spec->lpos || !spec->ldir)) {
    Warn("AddExhaust", "a flame without a thruster needs its level, position and direction");
    return static_cast<UINT>(-1);
  }
  sim::ExhaustFlame e;
  e.thruster = t;
  if (spec->level) {
    if (spec->flags & EXHAUST_CONSTANTLEVEL) {
      e.level_value = *spec->level;
    } else {
      e.level_ref = spec->level;
    }
  }
  if (spec->lpos) {
    if (spec->flags & EXHAUST_CONSTANTPOS) {
      e.pos = *spec->lpos;
    } else {
      e.pos_ref = spec->lpos;
    }
  } else {
    e.pos_ref = &t->pos;
  }
  if (spec->ldir) {
    if (spec->flags & EXHAUST_CONSTANTDIR) {
      e.dir = *spec->ldir;
    } else {
      e.dir_ref = spec->ldir;
    }
  } else {
    e.dir_from_thruster = true;
  }
  e.lsize = spec->lsize;
  e.wsize = spec->wsize;
  e.lofs = spec->lofs;
  e.modulate = spec->modulate;
  e.tex = spec->tex;
  e.flags = spec->flags;
  exhausts_.Add(e);
  return static_cast<UINT>(exhausts_.All().size() - 1);
}

PSTREAM_HANDLE Vessel::AddParticleStream(PARTICLESTREAMSPEC *pss, const VECTOR3 &pos, const VECTOR3 &dir, double *lvl) {
  if (!lvl) Warn("AddParticleStream", "no level; the stream stays at level 0");
  sim::ParticleStream s;
  s.spec = pss ? *pss : DefaultStreamSpec();
  s.pos = pos;
  s.dir = dir;
  s.level_ref = lvl;
  return streams_.Add(s);
}

PSTREAM_HANDLE Vessel::AddExhaustStream(THRUSTER_HANDLE th, const VECTOR3 *pos, PARTICLESTREAMSPEC *pss) {
  sim::Thruster *t = ThrusterOf("AddExhaustStream", th);
  if (!t) return nullptr;
  sim::ParticleStream s;
  s.spec = pss ? *pss : DefaultStreamSpec();
  s.thruster = t;
  s.pos_from_thruster = !pos;
  if (pos) s.pos = *pos;
  return streams_.Add(s);
}

bool Vessel::DelExhaustStream(PSTREAM_HANDLE ch) {
  sim::ParticleStream *s = streams_.Find(ch);
  if (!s) return false;
  streams_.Remove(*s);
  return true;
}

// --- Lights ------------------------------------------------------------------------------------------------

void Vessel::AddBeacon(BEACONLIGHTSPEC *bs) {
  if (!bs) return Warn("AddBeacon", "no BEACONLIGHTSPEC");
  if (std::find(beacons_.begin(), beacons_.end(), bs) != beacons_.end()) return;
  beacons_.push_back(bs);
}

LightEmitter *Vessel::AddSpotLight(const VECTOR3 &pos, const VECTOR3 &dir, double range, double att0, double att1,
                                   double att2, double umbra, double penumbra, COLOUR4 diffuse, COLOUR4 specular,
                                   COLOUR4 ambient) {
  lights_.push_back(std::make_unique<SpotLight>(Handle(), pos, dir, range, att0, att1, att2, umbra, penumbra, diffuse,
                                                specular, ambient));
  return lights_.back().get();
}

// --- Aerodynamics ------------------------------------------------------------------------------------------

AIRFOILHANDLE Vessel::CreateAirfoil(AIRFOIL_ORIENTATION align, const VECTOR3 &ref, AirfoilCoeffFunc cf,
                                    AirfoilCoeffFuncEx cf_ex, void *context, double c, double S, double A) {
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
  if (flag & 0x01) a->ref = ref;
  if (flag & 0x02) {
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
  drag_elements_.Add(sim::DragElement{drag, factor, ref});
}

// --- Inputs ------------------------------------------------------------------------------------------------

int Vessel::SendBufferedKey(DWORD key, bool down, char *kstate) {
  static char no_keys[256] = {};
  std::fill(std::begin(no_keys), std::end(no_keys), 0);
  VESSEL2 *v2 = Interface2();
  if (!v2) return 0;
  // The simulator's own default key handling (nav modes, RCS, HUD ...) is not part of the stand-in.
  char *keys = kstate ? kstate : no_keys;
  // A code beyond the keyboard's is a module's private one, whose third argument need not be a key state.
  const bool keyboard = key < 256;
  const bool ctrl = keyboard && KEYMOD_CONTROL(keys), shift = keyboard && KEYMOD_SHIFT(keys);
  const int used = v2->clbkConsumeBufferedKey(key, down, keys);
  buffered_keys_.push_back({key, down, ctrl, shift, used});
  return used;
}

bool Vessel::DeactivateNavmode(int mode) {
  if (mode < NAVMODE_KILLROT || mode > NAVMODE_HOLDALT) return false;
  const int bit = 1 << (mode - 1);
  const bool was_active = navmodes_ & bit;
  navmodes_ &= ~bit;
  if (was_active) {
    if (VESSEL2 *v2 = Interface2()) v2->clbkNavMode(mode, false);
  }
  return was_active;
}
