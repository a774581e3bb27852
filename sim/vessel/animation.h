// A vessel's animations: states, transform components and their parent tree,
// and the accumulated transform of every mesh group they have moved.
//
// The real simulator moves geometry in its graphics visual at the next frame;
// this engine moves it as soon as a state is set, so that points carried by an
// animation (LOCALVERTEXLIST) are current within the same step, headless.
#pragma once

#include <OrbiterAPI.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace sim {

// p' = m*p + t; identity when never moved.
struct Affine {
  MATRIX3 m = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  VECTOR3 t = {{0, 0, 0}};

  VECTOR3 Apply(const VECTOR3 &p) const { return mul(m, p) + t; }
  VECTOR3 ApplyDirection(const VECTOR3 &d) const { return mul(m, d); }
  // this ∘ inner: first inner, then this.
  Affine After(const Affine &inner) const { return {mul(m, inner.m), mul(m, inner.t) + t}; }
};

class AnimationSet {
 public:
  static constexpr size_t kNoParent = static_cast<size_t>(-1);

  // What the inspection side reads of one component. mesh, grp and ngrp are
  // read from the caller's transform object, which the engine does not own.
  struct ComponentInfo {
    size_t index = 0;  // creation order, 0-based
    UINT anim = 0;
    double state0 = 0, state1 = 0;
    MGROUP_TRANSFORM::TYPE type = MGROUP_TRANSFORM::NULLTRANSFORM;
    UINT mesh = 0;              // LOCALVERTEXLIST for a point list
    const UINT *grp = nullptr;  // nullptr on a mesh: the whole mesh
    UINT ngrp = 0;
    bool whole_mesh = false;
    size_t parent = kNoParent;  // index of the parent component
    const MGROUP_TRANSFORM *trans = nullptr;
    ANIMATIONCOMPONENT_HANDLE handle = nullptr;
  };

  struct GroupRecord {
    UINT mesh;
    UINT group;
    Affine transform;
  };

  // group_count(mesh) tells how many groups a vessel mesh has (0 if none). It
  // is asked when a whole-mesh component (grp == NULL) is applied, so meshes
  // added after the rig is built are covered.
  explicit AnimationSet(std::function<UINT(UINT mesh)> group_count);
  ~AnimationSet();
  AnimationSet(const AnimationSet &) = delete;
  AnimationSet &operator=(const AnimationSet &) = delete;
  AnimationSet(AnimationSet &&) noexcept;
  AnimationSet &operator=(AnimationSet &&) noexcept;

  // Where rejected input is reported (one line each, no trailing newline).
  // Without a reporter the messages go to stderr.
  void SetReporter(std::function<void(const std::string &)> report);
  size_t ProblemCount() const { return problems_; }

  // Returns 0, 1, 2 ... in creation order; the mesh is taken to be modelled at
  // initial_state.
  UINT Create(double initial_state);
  // trans is kept, not copied: the caller keeps it alive for the life of the
  // set, and its parameters are changed in place when a parent moves it. A
  // bad request (unknown animation or parent, no transform, NaN range) is
  // reported and gives NULL. A component added after its animation has moved
  // takes part in later changes only.
  ANIMATIONCOMPONENT_HANDLE AddComponent(UINT anim, double state0, double state1, MGROUP_TRANSFORM *trans,
                                         ANIMATIONCOMPONENT_HANDLE parent);
  // Stores the state and moves the geometry by the difference at once. An
  // unknown id or a NaN state is reported and gives false; nothing changes.
  bool Set(UINT anim, double state);
  double State(UINT anim) const;         // 0 for an unknown id
  double InitialState(UINT anim) const;  // 0 for an unknown id
  size_t AnimationCount() const { return anims_.size(); }
  size_t ComponentCount() const { return comps_.size(); }

  // Indices of the components of one animation, in creation order.
  std::span<const size_t> ComponentsOf(UINT anim) const;
  ComponentInfo Component(size_t index) const;
  // The point list of a LOCALVERTEXLIST component as it stands now; empty for
  // any other component.
  std::span<const VECTOR3> LocalVertices(size_t index) const;

  // Accumulated transform of one mesh group (identity until moved). Groups a
  // component names are recorded whether or not their mesh is there yet, as a
  // visual created later would show them moved.
  Affine GroupTransform(UINT mesh, UINT group) const;
  // Every group moved so far, sorted by mesh, then group.
  std::vector<GroupRecord> MovedGroups() const;
  // DelMesh of that mesh index: its records go.
  void ForgetMesh(UINT mesh);

 private:
  struct Comp;
  struct Anim {
    double initial;
    std::vector<size_t> comps;
  };

  void Report(const std::string &message);
  double Fraction(const Comp &c, double state) const;
  Affine Delta(const Comp &c, double f_old, double f_new) const;
  void MoveTargets(Comp &c, const Affine &d);
  void CarryParameters(Comp &c, const Affine &d);

  static uint64_t Key(UINT mesh, UINT group) { return (static_cast<uint64_t>(mesh) << 32) | group; }

  std::function<UINT(UINT)> group_count_;
  std::function<void(const std::string &)> report_;
  size_t problems_ = 0;
  std::vector<Anim> anims_;
  // Every animation's state, side by side: a module sets its animations in every frame, most of them to the state
  // they have, and that test reads a line or two of these rather than a line per animation.
  std::vector<double> states_;
  // unique_ptr: a component's address is its handle and must not move.
  std::vector<std::unique_ptr<Comp>> comps_;
  std::unordered_map<const void *, size_t> handle_index_;
  std::unordered_map<uint64_t, Affine> groups_;
};

}  // namespace sim
