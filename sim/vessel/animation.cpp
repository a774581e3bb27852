/*
 * Moves mesh groups and point lists as animation states change. Create makes an animation,
 * AddComponent hangs transforms on it, and Set turns a change of state into one incremental Affine
 * per component, from the old fraction of its range to the new one. That step is applied to the
 * component's own targets and then to all its descendants, whose reference points, axes and shifts
 * are carried along. Mesh groups only accumulate a transform in groups_, while point lists and
 * transform parameters are rewritten in the caller's memory.
 */
#include "sim/vessel/animation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace sim {

namespace {

// A scale factor that has reached zero has flattened its groups for good; the
// divisor floor only keeps the return trip finite.
constexpr double kScaleFloor = 1e-12;

std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

}  // namespace

// The type is copied when the component is made, but the parameters stay in the caller's object
// behind trans and are read afresh at each move.
struct AnimationSet::Comp {
  size_t index;
  UINT anim;
  double state0, state1;
  MGROUP_TRANSFORM *trans;
  MGROUP_TRANSFORM::TYPE type;
  size_t parent;
  // Every component below this one, in creation order: a parent's motion is
  // applied to each of them once, whatever the depth.
  std::vector<size_t> descendants;
};

AnimationSet::AnimationSet(std::function<UINT(UINT mesh)> group_count) : group_count_(std::move(group_count)) {}
AnimationSet::~AnimationSet() = default;
AnimationSet::AnimationSet(AnimationSet &&) noexcept = default;
AnimationSet &AnimationSet::operator=(AnimationSet &&) noexcept = default;

void AnimationSet::SetReporter(std::function<void(const std::string &)> report) { report_ = std::move(report); }

void AnimationSet::Report(const std::string &message) {
  ++problems_;
  if (report_) {
    report_(message);
  } else {
    std::fprintf(stderr, "animation: %s\n", message.c_str());
  }
}

UINT AnimationSet::Create(double initial_state) {
  if (std::isnan(initial_state)) {
    Report("CreateAnimation: initial state is NaN; using 0");
    initial_state = 0.0;
  }
  // anims_ and states_ must grow together, as the returned id indexes both.
  anims_.push_back(Anim{initial_state, {}});
  states_.push_back(initial_state);
  return static_cast<UINT>(anims_.size() - 1);
}

ANIMATIONCOMPONENT_HANDLE AnimationSet::AddComponent(UINT anim, double state0, double state1, MGROUP_TRANSFORM *trans,
                                                     ANIMATIONCOMPONENT_HANDLE parent) {
  const std::string where = "AddAnimationComponent(anim " + std::to_string(anim) + "): ";
  if (anim >= anims_.size()) {
    Report(where + "no such animation (" + std::to_string(anims_.size()) + " defined); component not added");
    return nullptr;
  }
  if (!trans) {
    Report(where + "no transform given; component not added");
    return nullptr;
  }
  if (std::isnan(state0) || std::isnan(state1)) {
    Report(where + "state range is NaN; component not added");
    return nullptr;
  }
  size_t parent_index = kNoParent;
  if (parent) {
    // The handle is only looked up as an address, never dereferenced, so a stray pointer is
    // refused without being read. As a parent must already be registered, its index is lower than
    // the child's and the tree can have no cycle.
    auto it = handle_index_.find(parent);
    if (it == handle_index_.end()) {
      Report(where + "parent handle is not a component of this vessel; component not added");
      return nullptr;
    }
    parent_index = it->second;
  }
  // This and the next check only report; the component is still added.
  if (!(state1 > state0)) {
    Report(where + "state range [" + Num(state0) + ", " + Num(state1) + "] is empty; the component jumps at " +
           Num(state0));
  }
  if (trans->mesh == LOCALVERTEXLIST && !trans->grp && trans->ngrp > 0) {
    Report(where + "vertex list component without a point array; it moves nothing");
  }

  const size_t index = comps_.size();
  comps_.push_back(std::make_unique<Comp>(Comp{index, anim, state0, state1, trans, trans->Type(), parent_index, {}}));
  // Enters the new component with every ancestor, not just its parent: with C under B under A, C
  // lands in the lists of both B and A. Set can then carry a whole subtree with one flat loop.
  for (size_t a = parent_index; a != kNoParent; a = comps_[a]->parent) comps_[a]->descendants.push_back(index);
  anims_[anim].comps.push_back(index);
  ANIMATIONCOMPONENT_HANDLE handle = comps_.back().get();
  handle_index_.emplace(handle, index);
  return handle;
}

// Maps a state to the share of the motion done, held within 0 to 1. For a range of 0.2 to 0.6,
// state 0.3 gives 0.25 and state 0.9 gives 1. An empty range would divide by zero or run
// backwards, so it switches from 0 to 1 at state0.
double AnimationSet::Fraction(const Comp &c, double state) const {
  if (!(c.state1 > c.state0)) return state >= c.state0 ? 1.0 : 0.0;
  if (state <= c.state0) return 0.0;
  if (state >= c.state1) return 1.0;
  return (state - c.state0) / (c.state1 - c.state0);
}

// Gives the motion between two fractions, not from the rest pose, because the targets already
// stand at f_old.
Affine AnimationSet::Delta(const Comp &c, double f_old, double f_new) const {
  Affine d;
  switch (c.type) {
    case MGROUP_TRANSFORM::ROTATE: {
      const auto &r = *static_cast<const MGROUP_ROTATE *>(c.trans);
      // The axis is used as given, as the real simulator does; only a parent's
      // motion renormalises it.
      const double a = (f_new - f_old) * static_cast<double>(r.angle);
      const double co = std::cos(a), si = std::sin(a), t = 1.0 - co;
      const double x = r.axis.x, y = r.axis.y, z = r.axis.z;
      // v cos a + (k x v) sin a + k (k.v)(1 - cos a)
      d.m = _M(t * x * x + co, t * x * y - si * z, t * x * z + si * y,  //
               t * x * y + si * z, t * y * y + co, t * y * z - si * x,  //
               t * x * z - si * y, t * y * z + si * x, t * z * z + co);
      // This offset keeps the reference point fixed: m * ref + t gives ref again. Scaling uses the
      // same form.
      d.t = r.ref - mul(d.m, r.ref);
      break;
    }
    case MGROUP_TRANSFORM::TRANSLATE: {
      const auto &tr = *static_cast<const MGROUP_TRANSLATE *>(c.trans);
      d.t = tr.shift * (f_new - f_old);
      break;
    }
    case MGROUP_TRANSFORM::SCALE: {
      const auto &sc = *static_cast<const MGROUP_SCALE *>(c.trans);
      double k[3];
      for (int i = 0; i < 3; ++i) {
        // Scaling steps multiply, so the step is the ratio of the new factor to the old. With a
        // scale of 3, going from fraction 0.5 to 1 takes the factor from 2 to 3, and k is 1.5.
        const double s_old = 1.0 + f_old * (sc.scale.data[i] - 1.0);
        const double s_new = 1.0 + f_new * (sc.scale.data[i] - 1.0);
        const double divisor = std::fabs(s_old) < kScaleFloor ? std::copysign(kScaleFloor, s_old) : s_old;
        k[i] = s_new / divisor;
      }
      d.m = _M(k[0], 0, 0, 0, k[1], 0, 0, 0, k[2]);
      d.t = sc.ref - mul(d.m, sc.ref);
      break;
    }
    default:
      break;
  }
  return d;
}

void AnimationSet::MoveTargets(Comp &c, const Affine &d) {
  MGROUP_TRANSFORM &tr = *c.trans;
  if (tr.mesh == LOCALVERTEXLIST) {
    if (!tr.grp) return;
    VECTOR3 *p = reinterpret_cast<VECTOR3 *>(tr.grp);
    // The caller's points are overwritten, so they hold the current position and the next step
    // must start from there.
    for (UINT i = 0; i < tr.ngrp; ++i) p[i] = d.Apply(p[i]);
    return;
  }
  auto move = [&](UINT group) {
    // A group not moved before starts here as the identity; the new step then goes after all
    // earlier ones.
    Affine &a = groups_[Key(tr.mesh, group)];
    a = d.After(a);
  };
  if (!tr.grp) {
    const UINT n = group_count_ ? group_count_(tr.mesh) : 0;
    for (UINT g = 0; g < n; ++g) move(g);
  } else {
    for (UINT i = 0; i < tr.ngrp; ++i) move(tr.grp[i]);
  }
}

// Moves a descendant's own parameters with its parent, so that its next Delta turns about the
// hinge where it now is, not where it was modelled.
void AnimationSet::CarryParameters(Comp &c, const Affine &d) {
  switch (c.type) {
    case MGROUP_TRANSFORM::ROTATE: {
      auto &r = *static_cast<MGROUP_ROTATE *>(c.trans);
      r.ref = d.Apply(r.ref);
      const VECTOR3 axis = d.ApplyDirection(r.axis);
      const double len = length(axis);
      // A parent that flattens everything leaves no direction to follow; the
      // old axis is kept rather than turned into NaN.
      if (len > 0.0 && std::isfinite(len)) r.axis = axis / len;
      break;
    }
    case MGROUP_TRANSFORM::TRANSLATE: {
      auto &tr = *static_cast<MGROUP_TRANSLATE *>(c.trans);
      // A shift is a difference between points, so the parent's translation is left out; its
      // length does follow a parent's scaling.
      tr.shift = d.ApplyDirection(tr.shift);
      break;
    }
    case MGROUP_TRANSFORM::SCALE: {
      auto &sc = *static_cast<MGROUP_SCALE *>(c.trans);
      sc.ref = d.Apply(sc.ref);
      break;
    }
    default:
      break;
  }
}

bool AnimationSet::Set(UINT anim, double state) {
  if (anim >= anims_.size()) {
    Report("SetAnimation(anim " + std::to_string(anim) + "): no such animation (" + std::to_string(anims_.size()) +
           " defined)");
    return false;
  }
  if (std::isnan(state)) {
    Report("SetAnimation(anim " + std::to_string(anim) + "): state is NaN; kept at " + Num(states_[anim]));
    return false;
  }
  const double old = states_[anim];
  if (state == old) return true;
  states_[anim] = state;
  const Anim &a = anims_[anim];

  auto run = [&](size_t ci) {
    Comp &c = *comps_[ci];
    if (c.type == MGROUP_TRANSFORM::NULLTRANSFORM) return;
    const double f_old = Fraction(c, old), f_new = Fraction(c, state);
    // Both states lie on the same side of the range, or the change is too small to alter the
    // fraction, so nothing moves.
    if (f_old == f_new) return;
    const Affine d = Delta(c, f_old, f_new);
    MoveTargets(c, d);
    for (size_t di : c.descendants) {
      Comp &dc = *comps_[di];
      MoveTargets(dc, d);
      CarryParameters(dc, d);
    }
  };
  // Rotations and shifts do not commute, so the way back must undo the last motion first. If A
  // then B ran on the way up, B is undone before A on the way down; the same order both ways would
  // leave the groups displaced.
  if (state > old) {
    for (size_t ci : a.comps) run(ci);
  } else {
    for (auto it = a.comps.rbegin(); it != a.comps.rend(); ++it) run(*it);
  }
  return true;
}

double AnimationSet::State(UINT anim) const { return anim < states_.size() ? states_[anim] : 0.0; }

double AnimationSet::InitialState(UINT anim) const { return anim < anims_.size() ? anims_[anim].initial : 0.0; }

// The span looks into the animation's own list, so adding a component to that animation may
// invalidate it.
std::span<const size_t> AnimationSet::ComponentsOf(UINT anim) const {
  if (anim >= anims_.size()) return {};
  return anims_[anim].comps;
}

// Unlike the other lookups, a bad index throws here, as no ComponentInfo stands for "none".
AnimationSet::ComponentInfo AnimationSet::Component(size_t index) const {
  if (index >= comps_.size()) {
    throw std::out_of_range("animation component " + std::to_string(index) + " of " + std::to_string(comps_.size()));
  }
  const Comp &c = *comps_[index];
  ComponentInfo info;
  info.index = index;
  info.anim = c.anim;
  info.state0 = c.state0;
  info.state1 = c.state1;
  info.type = c.type;
  info.mesh = c.trans->mesh;
  info.grp = c.trans->grp;
  info.ngrp = c.trans->ngrp;
  info.whole_mesh = c.trans->mesh != LOCALVERTEXLIST && !c.trans->grp;
  info.parent = c.parent;
  info.trans = c.trans;
  info.handle = comps_[index].get();
  return info;
}

std::span<const VECTOR3> AnimationSet::LocalVertices(size_t index) const {
  if (index >= comps_.size()) return {};
  const MGROUP_TRANSFORM &tr = *comps_[index]->trans;
  if (tr.mesh != LOCALVERTEXLIST || !tr.grp) return {};
  return {reinterpret_cast<const VECTOR3 *>(tr.grp), tr.ngrp};
}

Affine AnimationSet::GroupTransform(UINT mesh, UINT group) const {
  auto it = groups_.find(Key(mesh, group));
  return it == groups_.end() ? Affine{} : it->second;
}

std::vector<AnimationSet::GroupRecord> AnimationSet::MovedGroups() const {
  std::vector<GroupRecord> out;
  out.reserve(groups_.size());
  for (const auto &[key, affine] : groups_) {
    out.push_back({static_cast<UINT>(key >> 32), static_cast<UINT>(key & 0xffffffffu), affine});
  }
  // The hash map has no fixed order; sorting by the unique mesh and group pair makes the result
  // repeatable.
  std::sort(out.begin(), out.end(), [](const GroupRecord &a, const GroupRecord &b) {
    return a.mesh != b.mesh ? a.mesh < b.mesh : a.group < b.group;
  });
  return out;
}

// Components that name this mesh stay, so a later Set that moves them starts new records from the
// identity.
void AnimationSet::ForgetMesh(UINT mesh) {
  std::erase_if(groups_, [mesh](const auto &entry) { return static_cast<UINT>(entry.first >> 32) == mesh; });
}

}  // namespace sim
