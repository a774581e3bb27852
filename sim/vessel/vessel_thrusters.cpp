// A vessel's propellant, thrusters and thruster groups, and the exhaust flames and particle streams that show
// them.
#include <algorithm>
#include <cmath>
#include <string>

#include "sim/vessel/values.h"
#include "sim/vessel/vessel.h"

using sim::Finite;
using sim::Text;

namespace {

// The stream an AddParticleStream or AddExhaustStream call without a PARTICLESTREAMSPEC gets.
PARTICLESTREAMSPEC DefaultStreamSpec() {
  // The empty braces zero the whole struct first, so a field not assigned below stays at zero.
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

}  // namespace

namespace sim {

// The plain mean of the members' effective levels: two thrusters at 1.0 and 0.5 give 0.75. An
// empty group answers 0 before the division by its size.
double ThrusterGroup::Level() const {
  if (members.empty()) return 0;
  double sum = 0;
  for (const Thruster *t : members) sum += t->level;
  return sum / static_cast<double>(members.size());
}

// A referenced level wins over the thruster, and the stored value counts only when there is
// neither. The reference is read at each call, so the flame follows later changes of the value
// behind it.
double ExhaustFlame::Level() const {
  if (level_ref) return *level_ref;
  if (thruster) return thruster->level;
  return level_value;
}

VECTOR3 ExhaustFlame::Position() const { return pos_ref ? *pos_ref : pos; }

// Exhaust leaves against the thrust, hence the minus sign: a thruster pushing along (0,0,1) shows
// its flame along (0,0,-1). A referenced direction comes first and is used as it stands.
VECTOR3 ExhaustFlame::Direction() const {
  if (dir_ref) return *dir_ref;
  if (dir_from_thruster && thruster) return -thruster->dir;
  return dir;
}

// The thruster comes before the reference here, the reverse of the order in ExhaustFlame::Level.
// With neither, the level is 0.
double ParticleStream::Level() const {
  if (thruster) return thruster->level;
  return level_ref ? *level_ref : 0.0;
}

VECTOR3 ParticleStream::Position() const { return pos_from_thruster && thruster ? thruster->pos : pos; }

VECTOR3 ParticleStream::Direction() const { return thruster ? -thruster->dir : dir; }

}  // namespace sim

// --- Propellant and thrusters ------------------------------------------------------------------------------

PROPELLANT_HANDLE Vessel::CreatePropellantResource(double maxmass, double mass, double efficiency) {
  if (!Finite(maxmass) || maxmass < 0) {
    Warn("CreatePropellantResource", "maximum mass " + std::to_string(maxmass) + " taken as 0");
    maxmass = 0;
  }
  // A negative or non-finite start mass means a full tank, not an empty one: maxmass 500 with mass
  // -1 gives 500.
  if (!Finite(mass) || mass < 0) mass = maxmass;
  sim::Tank t;
  t.max_mass = maxmass;
  t.mass = std::min(mass, maxmass);
  t.efficiency = Finite(efficiency) && efficiency > 0 ? efficiency : 1.0;
  // A new tank changes the vessel's mass, so a mass worked out earlier no longer counts as known;
  // SetPropellantMass clears the same flag.
  mass_known_ = false;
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
  // A mass that is not a number leaves the tank as it was. Others are held between 0 and max_mass:
  // 120 for a tank of 100 gives 100.
  tank.mass = Finite(mass) ? std::clamp(mass, 0.0, tank.max_mass) : tank.mass;
  mass_known_ = false;
}

THRUSTER_HANDLE Vessel::CreateThruster(const VECTOR3 &pos, const VECTOR3 &dir, double maxth0, PROPELLANT_HANDLE hp,
                                       double isp0, double isp_ref, double p_ref) {
  sim::Thruster t;
  t.pos = pos;
  const double len = length(dir);
  if (len > 0 && Finite(len)) {
    // The direction is stored with unit length, so max_thrust alone carries the size of the force;
    // the moment sum in CreateThrusterGroup multiplies the two.
    t.dir = dir / len;
  } else {
    Warn("CreateThruster", "direction " + Text(dir) + " has no length; the thruster pushes nowhere");
    t.dir = _V(0, 0, 0);
  }
  t.max_thrust = Finite(maxth0) ? maxth0 : 0;
  // A zero, negative or NaN isp0 fails the comparison and gets the vessel's default.
  t.isp = isp0 > 0 ? isp0 : phys_.default_isp;
  t.isp_ref = isp_ref;
  t.p_ref = p_ref;
  t.tank = tanks_.Find(hp);
  // A null hp passes without a warning; only a handle that matches no tank is reported, and the
  // thruster is still made.
  if (hp && !t.tank) Warn("CreateThruster", "not a propellant resource of this vessel; the thruster has none");
  return thrusters_.Add(t);
}

// The lookup shared by the calls that take a thruster handle. `fn` names the public call in the
// warning, and callers must test the result for null.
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
  // The permanent level is kept even when there is no propellant, so that ClearLevelOverrides can
  // still bring the effective level up to it.
  t.level_permanent = std::clamp(level, 0.0, 1.0);
  // The group calls skip their work while levels_idle_ is set, so a level other than +0 has to
  // clear it here.
  if (!sim::PlusZero(t.level_permanent)) levels_idle_ = false;
  if (t.HasFuel()) {
    // The override adds to the permanent level and the sum is clamped again: 0.8 with an override
    // of 0.5 gives 1.0.
    t.level = std::clamp(t.level_permanent + t.level_override, 0.0, 1.0);
  } else {
    levels_unsettled_ = true;  // propellant that comes before the frame ends brings the level up
  }
}

THGROUP_HANDLE Vessel::CreateThrusterGroup(THRUSTER_HANDLE *th, int nth, THGROUP_TYPE thgt) {
  const bool standard = thgt >= THGROUP_MAIN && thgt <= THGROUP_ATT_BACK;
  // A type outside the standard range is accepted only from THGROUP_USER upward, and is then
  // stored as THGROUP_USER.
  if (!standard && thgt < THGROUP_USER) {
    Warn("CreateThrusterGroup", "unknown group type " + std::to_string(static_cast<int>(thgt)));
    return nullptr;
  }
  sim::ThrusterGroup g;
  g.type = standard ? thgt : THGROUP_USER;
  if (nth > 0 && !th) Warn("CreateThrusterGroup", "no thruster list; the group is empty");
  if (th && nth > 0) g.members.reserve(static_cast<size_t>(nth));
  for (int i = 0; th && i < nth; ++i) {
    // A handle that is not a thruster of this vessel is reported and left out, so the group can
    // end up with fewer than nth members.
    if (sim::Thruster *t = ThrusterOf("CreateThrusterGroup", th[i])) g.members.push_back(t);
  }
  // For the rotational attitude types, the length of the summed moments at full thrust, taken as
  // force x position. Two thrusters of 100 N, pushing along +z at y = 2 m and along -z at y = -2
  // m, each give -200 about x, so max_moment is 400 N m. Moments that oppose each other cancel in
  // the sum.
  if (thgt >= THGROUP_ATT_PITCHUP && thgt <= THGROUP_ATT_BANKRIGHT) {
    VECTOR3 moment = _V(0, 0, 0);
    for (const sim::Thruster *t : g.members) moment += crossp(t->dir * t->max_thrust, t->pos);
    g.max_moment = length(moment);
  }
  // A standard type has one group: a new one replaces the old, whose thrusters stay.
  if (standard) {
    // This has to come before the new group takes the slot in group_of_type_, while the lookup
    // still finds the old one.
    if (sim::ThrusterGroup *old = GroupOfType(thgt)) RemoveGroup(*old, false);
  }
  sim::ThrusterGroup *made = groups_.Add(std::move(g));
  if (standard) group_of_type_[thgt] = made;
  return made;
}

sim::ThrusterGroup *Vessel::GroupOfType(THGROUP_TYPE type) const {
  // The range check keeps a user type from indexing past the table; such groups are reached by
  // handle only.
  return type >= 0 && type < kStandardGroupTypes ? group_of_type_[type] : nullptr;
}

void Vessel::RemoveGroup(sim::ThrusterGroup &g, bool delth) {
  groups_.Remove(g);
  // The slot is cleared only if it still points at this very group. The record `g` is read after
  // its removal from the list, here and below.
  if (g.type < kStandardGroupTypes && group_of_type_[g.type] == &g) group_of_type_[g.type] = nullptr;
  if (!delth) return;
  // A copy, because RemoveThruster erases each thruster from the member lists of the groups while
  // this loop runs.
  const std::vector<sim::Thruster *> members = g.members;
  for (sim::Thruster *t : members) {
    // A thruster listed twice in the group is removed once; the second entry finds it marked
    // deleted.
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
    // A flame holds the thruster's pointer and may hold the address of its position, so it must
    // not outlive the thruster.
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

// Setting +0 on an idle vessel changes nothing: every member's levels are +0 already. (A member without propellant
// would mark the levels unsettled, and the end of the frame would find them settled.)
void Vessel::SetThrusterGroupLevel(THGROUP_TYPE thgt, double level) {
  // A level of -0.5 clamps to +0 and also ends here. One that is not a number goes on, and the
  // handle overload drops it.
  if (levels_idle_ && Finite(level) && sim::PlusZero(std::clamp(level, 0.0, 1.0))) return;
  if (sim::ThrusterGroup *g = GroupOfType(thgt)) SetThrusterGroupLevel(g, level);
}

void Vessel::SetThrusterGroupLevel(THGROUP_HANDLE thg, double level) {
  // The type overload passes its group pointer as the handle, so both ways in meet at this lookup.
  sim::ThrusterGroup *g = groups_.Find(thg);
  if (!g) return Warn("SetThrusterGroupLevel", "not a thruster group of this vessel");
  if (!Finite(level)) return;
  level = std::clamp(level, 0.0, 1.0);
  if (levels_idle_ && sim::PlusZero(level)) return;
  for (sim::Thruster *t : g->members) SetThrusterLevel(*t, level);
}

// The mean of levels that are all +0 is 0.
double Vessel::GetThrusterGroupLevel(THGROUP_TYPE thgt) const {
  if (levels_idle_) return 0.0;
  const sim::ThrusterGroup *g = GroupOfType(thgt);
  return g ? g->Level() : 0.0;
}

double Vessel::GetThrusterGroupLevel(THGROUP_HANDLE thg) const {
  const sim::ThrusterGroup *g = groups_.Find(thg);
  // A null handle answers 0 without a warning; only a non-null one that is unknown is reported.
  if (!g && thg) Warn("GetThrusterGroupLevel", "not a thruster group of this vessel");
  return g && !levels_idle_ ? g->Level() : 0.0;
}

// The single-step levels of the navigation modes and the pilot's keys go, as the host's thrust pass ends them;
// the effective levels stay those of the step until the next one, as the host's do.
void Vessel::ClearLevelOverrides() {
  // Only the overrides are zeroed in this pass. With a permanent level of 0.2 and an override of
  // 0.5, an effective 0.7 stays 0.7 unless the pass below runs.
  if (overrides_set_) {
    overrides_set_ = false;
    for (sim::Thruster *t : thrusters_.Live()) t->level_override = 0;
  }
  // Reached when a level was set on a thruster without propellant. If its tank was filled since, a
  // permanent 0.4 now becomes the effective level; if not, the level stays as it is.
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
  // The address, not a copy: the flame moves along if the thruster's position is changed later.
  e.pos_ref = &t->pos;
  e.dir_from_thruster = true;
  e.lsize = lscale;
  e.wsize = wscale;
  e.lofs = lofs;
  e.tex = tex;
  exhausts_.Add(e);
  // The flame's number is its place at the end of the full list; the largest UINT marks failure.
  return static_cast<UINT>(exhausts_.All().size() - 1);
}

UINT Vessel::AddExhaust(THRUSTER_HANDLE th, double lscale, double wscale, const VECTOR3 &pos, const VECTOR3 &dir,
                        SURFHANDLE tex) {
  sim::Thruster *t = ThrusterOf("AddExhaust", th);
  if (!t) return static_cast<UINT>(-1);
  sim::ExhaustFlame e;
  e.thruster = t;
  // Position and direction are copied here, so this flame keeps its place on the vessel while its
  // level comes from the thruster.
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
  // A null `th` is allowed and leaves `t` null, but a handle that is given must belong to this
  // vessel.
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
      // Without the constant flag the caller's own variable is read whenever the flame is queried,
      // so it must live as long as the flame. The same holds for position and direction below.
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
    // `t` cannot be null here: without a thruster, the check above has already refused a missing
    // lpos.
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
  // The pointer is kept and read at each query, so the caller's variable must outlive the stream.
  // A null one makes ParticleStream::Level answer 0.
  s.level_ref = lvl;
  return streams_.Add(s);
}

PSTREAM_HANDLE Vessel::AddExhaustStream(THRUSTER_HANDLE th, const VECTOR3 *pos, PARTICLESTREAMSPEC *pss) {
  sim::Thruster *t = ThrusterOf("AddExhaustStream", th);
  if (!t) return nullptr;
  sim::ParticleStream s;
  s.spec = pss ? *pss : DefaultStreamSpec();
  s.thruster = t;
  // Without a position the stream sits at the thruster and follows it; a given one is copied. In
  // both cases the direction comes from the thruster.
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
