// Pictures of each animated mechanism at its two end states, against where the rig's own components say the
// moving groups go: what changes in the picture is the moving parts and nothing else, they are drawn where
// the rig puts them, and they swing out of the hull, not into it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "sim/visual/mesh.h"
#include "tests/capsule/capsule_test_support.h"
#include "view_picture.h"

namespace {

using kq2test::Inspect;

VECTOR3 Rotate(const VECTOR3 &p, const VECTOR3 &ref, const VECTOR3 &axis, double angle) {
  const VECTOR3 v = p - ref;
  return ref + v * std::cos(angle) + crossp(axis, v) * std::sin(angle) + axis * (dotp(axis, v) * (1 - std::cos(angle)));
}

// A mask of the picture's pixels.
struct Mask {
  int w, h;
  std::vector<char> on;
  Mask(int w_, int h_) : w(w_), h(h_), on(size_t(w_) * h_, 0) {}
  bool At(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && on[size_t(y) * w + x]; }
  void Set(int x, int y) {
    if (x >= 0 && y >= 0 && x < w && y < h) on[size_t(y) * w + x] = 1;
  }
  // Every pixel a triangle touches and its neighbours within `grow` pixels; with `grow` 0, the pixels whose
  // centre it covers.
  void Triangle(const double x[3], const double y[3], int grow) {
    const int x0 = static_cast<int>(std::floor(std::min({x[0], x[1], x[2]}))) - grow;
    const int x1 = static_cast<int>(std::ceil(std::max({x[0], x[1], x[2]}))) + grow;
    const int y0 = static_cast<int>(std::floor(std::min({y[0], y[1], y[2]}))) - grow;
    const int y1 = static_cast<int>(std::ceil(std::max({y[0], y[1], y[2]}))) + grow;
    const double area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
    for (int py = std::max(0, y0); py <= std::min(h - 1, y1); ++py)
      for (int px = std::max(0, x0); px <= std::min(w - 1, x1); ++px) {
        // Inside, or within `grow` pixels of an edge.
        bool in = std::abs(area) > 1e-12;
        double worst = 0;
        for (int i = 0; i < 3 && in; ++i) {
          const int j = (i + 1) % 3;
          const double ex = x[j] - x[i], ey = y[j] - y[i], len = std::hypot(ex, ey);
          if (len < 1e-12) continue;
          const double d = ((px + 0.5 - x[i]) * ey - (py + 0.5 - y[i]) * ex) / len * (area > 0 ? -1 : 1);
          worst = std::min(worst, d);
        }
        if (in && worst >= (grow > 0 ? -(grow + 0.75) : 0)) Set(px, py);
      }
  }
};

class MechanismPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = std::make_unique<sim::World>(kq2test::Config(root_.path()));
    v_ = &kq2test::NewCapsule(*world_);
    world_->Step();  // the first step packs the chutes
    capsule_ = Inspect(*v_).mi_capsule();
    // The rig's parameters as the table gives them: a parent's motion carries its children's along, so they
    // are read before anything moves.
    const sim::AnimationSet &a = v_->Animations();
    for (size_t i = 0; i < a.ComponentCount(); ++i) {
      const auto c = a.Component(i);
      Params p{c.type, c.parent, {}, {}, 0, {}};
      if (c.type == MGROUP_TRANSFORM::ROTATE) {
        const auto *r = static_cast<const MGROUP_ROTATE *>(c.trans);
        p.ref = r->ref, p.axis = r->axis, p.angle = r->angle;
      } else if (c.type == MGROUP_TRANSFORM::TRANSLATE) {
        p.shift = static_cast<const MGROUP_TRANSLATE *>(c.trans)->shift;
      }
      params_.push_back(p);
    }
  }
  struct Params {
    MGROUP_TRANSFORM::TYPE type;
    size_t parent;
    VECTOR3 ref, axis;
    double angle;
    VECTOR3 shift;
  };
  std::vector<Params> params_;

  // The component that moves `group` of the capsule mesh.
  size_t ComponentOf(UINT group) const {
    const sim::AnimationSet &a = v_->Animations();
    for (size_t i = 0; i < a.ComponentCount(); ++i) {
      const auto c = a.Component(i);
      if (c.mesh == capsule_ && c.grp && std::find(c.grp, c.grp + c.ngrp, group) != c.grp + c.ngrp) return i;
    }
    ADD_FAILURE() << "no component moves group " << group;
    return 0;
  }

  // Where the rig's components put a point of a group at the animations' end state: the group's own
  // transform, then its parent's and so on, each about its reference as the rig table gives it.
  VECTOR3 AtEnd(size_t component, VECTOR3 p) const {
    for (size_t i = component; i != sim::AnimationSet::kNoParent; i = params_[i].parent) {
      const Params &c = params_[i];
      if (c.type == MGROUP_TRANSFORM::ROTATE) p = Rotate(p, c.ref, c.axis, c.angle);
      if (c.type == MGROUP_TRANSFORM::TRANSLATE) p = p + c.shift;
    }
    return p;
  }

  // The region the groups cover at the start and at the end, as the camera sees them.
  Mask Region(const runner::ViewCamera &cam, const std::vector<UINT> &groups, bool at_end, int grow) const {
    Mask m(cam.width, cam.height);
    const sim::Mesh &mesh = *v_->Meshes().at(capsule_).copy;
    for (UINT g : groups) {
      const sim::MeshGroup &grp = (*mesh.groups)[g];
      const size_t comp = ComponentOf(g);
      for (size_t i = 0; i + 2 < grp.indices.size(); i += 3) {
        double x[3], y[3];
        bool seen = true;
        for (int k = 0; k < 3; ++k) {
          const sim::MeshVertex &p = grp.vertices[grp.indices[i + k]];
          VECTOR3 q = _V(p.x, p.y, p.z);
          if (at_end) q = AtEnd(comp, q);
          seen = seen && cam.Project(q + v_->Meshes().at(capsule_).offset, x[k], y[k]);
        }
        if (seen) m.Triangle(x, y, grow);
      }
    }
    return m;
  }

  kq2test::ScratchRoot root_;
  std::unique_ptr<sim::World> world_;
  ::Vessel *v_ = nullptr;
  UINT capsule_ = 0;
};

struct MechanismCase {
  const char *name;
  std::vector<UINT> groups;  // the moving groups the rig names (their animations are set 0 -> 1)
  VECTOR3 from;              // where the camera looks from
  VECTOR3 target;
  double distance;
  bool swings_out;  // the part leaves the hull's outline when open
  std::vector<UINT> open_before = {};  // groups whose mechanisms are open in both pictures
};

TEST_F(MechanismPictures, EachMechanismMovesItsOwnPartsWhereTheRigSays) {
  const MechanismCase cases[] = {
      {"nose cone", {5, 6, 7, 8}, _V(1, 0.3, 0.25), _V(0, 0.5, 3.0), 7, true},
      {"docking ring", {29, 30, 31, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26},
       _V(1, 0.2, 0.15), _V(0, 0, 3.2), 5, true, {7}},  // the nose cone open, as the crew would have it
      {"side hatch", {0, 1, 2, 121}, _V(1, -0.05, 0.1), _V(0, -1.3, 1.8), 4, true},
      // Inside: the nose hatch seen from the cabin below it, the covers and the switch from the crew's seats.
      {"nose hatch", {32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 124, 125}, _V(0.1, -0.2, -1), _V(0, 0, 2.64),
       1.1, false},
      {"panel covers and switch", {46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 122}, _V(0, 0.35, -1),
       _V(0, 0.45, 2.27), 0.75, false},
  };
  for (const MechanismCase &mc : cases) {
    SCOPED_TRACE(mc.name);
    std::set<UINT> anims;
    for (UINT g : mc.groups) anims.insert(v_->Animations().Component(ComponentOf(g)).anim);
    std::set<UINT> before;
    for (UINT g : mc.open_before) before.insert(v_->Animations().Component(ComponentOf(g)).anim);
    for (UINT a : anims) ASSERT_TRUE(v_->Interface()->SetAnimation(a, 0.0));
    for (UINT a : before) ASSERT_TRUE(v_->Interface()->SetAnimation(a, 1.0));

    runner::ViewOptions o;
    o.from = mc.from, o.target = mc.target, o.distance = mc.distance;
    o.width = 240, o.height = 180;
    const runner::ViewCamera cam = runner::MakeViewCamera(*world_, o);
    const runner::Picture closed = runner::DrawView(*world_, o);
    for (UINT a : anims) ASSERT_TRUE(v_->Interface()->SetAnimation(a, 1.0));
    const runner::Picture open = runner::DrawView(*world_, o);

    std::vector<UINT> moving = mc.groups;
    const Mask start = Region(cam, moving, false, 1), end = Region(cam, moving, true, 1);
    const Mask end_exact = Region(cam, moving, true, 0);
    int changed = 0, stray = 0, new_outline = 0, drawn_at_end = 0, end_pixels = 0;
    for (int y = 0; y < o.height; ++y)
      for (int x = 0; x < o.width; ++x) {
        const bool differs = closed.At(x, y) != open.At(x, y);
        changed += differs;
        stray += differs && !start.At(x, y) && !end.At(x, y);
        new_outline += open.Covered(x, y) > 0.5f && closed.Covered(x, y) == 0;
        if (end_exact.At(x, y)) {
          ++end_pixels;
          drawn_at_end += open.Covered(x, y) > 0;
        }
      }
    EXPECT_GT(changed, 40) << "the mechanism moves nothing in view";
    // Only the moving parts change the picture, where they were and where the rig puts them.
    EXPECT_EQ(stray, 0) << "pixels changed away from the moving groups";
    // Where the rig puts them, they are drawn.
    ASSERT_GT(end_pixels, 0);
    EXPECT_GT(drawn_at_end, 0.97 * end_pixels);
    if (mc.swings_out) {
      EXPECT_GT(new_outline, 20) << "the part does not leave the hull's outline";
    }
    for (UINT a : anims) ASSERT_TRUE(v_->Interface()->SetAnimation(a, 0.0));
    for (UINT a : before) ASSERT_TRUE(v_->Interface()->SetAnimation(a, 0.0));
  }
}

}  // namespace
