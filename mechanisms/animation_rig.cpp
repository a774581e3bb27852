// The animation rig: every moving part of the capsule as 19 simulator animations made of 41 components. The
// rig is built once and never changes shape; the mechanisms, chutes and scenario loader only set states.
#include <cstddef>

#include "module/kq2_capsule.h"

namespace {

// The values index ids in DefineAnimations and set the order of creation. An animation whose
// components hang from another's must come after it, as kRingArm2 comes after kRingArm1.
enum Anim {
  kMainsReveal,
  // The ring needs three animations because their states differ: the first segments take ring_pos
  // itself, the second a state computed from the arm geometry, and the ring a shift read back from
  // the track point. At ring_pos 1 the second segments stand at about 0.92, not 1.
  kRingShift,
  kRingArm1,
  kRingArm2,
  kNoseCone,
  kNoseHatch,
  kSideHatch,
  kTrunkRelease,
  kDrogueInflate,
  kMainInflate,
  kMainsSwingX,
  // State 0.5 of the 180-degree run is the rest position, which leaves 90 degrees of swing to
  // either side.
  kMainsSwingY,
  kCover1,
  kCover2,
  kCover3,
  kCover4,
  kCover5,
  kCover6,
  kPanelSwitch,
  kAnimCount
};

// The state each animation's meshes are modelled in.
double InitialState(int anim) { return anim == kMainsSwingY ? 0.5 : 0.0; }

// kTrackPoint is the vertex list that holds ring_track_point.
enum RigMesh { kCapsule, kChutes, kDrogue, kTrunk, kTrackPoint };
enum Rig { kRing, kMech, kPanel };
enum Kind { kRotate, kShift, kScale };

// The simulator keeps pointers to these lists for the life of the vessels; it never writes mesh group lists.
struct Groups {
  const UINT *list;
  UINT count;
};
// Takes the count from the array type, so it cannot drift from the list: G(kG29_31) yields 3. A
// null pointer has no such type, so kTrackGroups gives its count by hand.
template <std::size_t N>
constexpr Groups G(const UINT (&list)[N]) {
  return {list, static_cast<UINT>(N)};
}
const UINT kG0[] = {0};
const UINT kG1[] = {1};
const UINT kG5[] = {5};
const UINT kG6[] = {6};
const UINT kG9[] = {9};
const UINT kG12[] = {12};
const UINT kG15[] = {15};
const UINT kG18[] = {18};
const UINT kG21[] = {21};
const UINT kG24[] = {24};
const UINT kG32[] = {32};
const UINT kG33[] = {33};
const UINT kG34[] = {34};
const UINT kG38[] = {38};
const UINT kG39[] = {39};
const UINT kG110[] = {110};
const UINT kG122[] = {122};
const UINT kG0_1[] = {0, 1};
const UINT kG2_121[] = {2, 121};
const UINT kG7_8[] = {7, 8};
const UINT kG10_11[] = {10, 11};
const UINT kG13_14[] = {13, 14};
const UINT kG16_17[] = {16, 17};
const UINT kG19_20[] = {19, 20};
const UINT kG22_23[] = {22, 23};
const UINT kG25_26[] = {25, 26};
// A run of three groups; other names with two numbers, such as kG2_121 and kG40_124, list just the
// two groups named.
const UINT kG29_31[] = {29, 30, 31};
const UINT kG40_124[] = {40, 124};
const UINT kG46_47[] = {46, 47};
const UINT kG48_49[] = {48, 49};
const UINT kG50_51[] = {50, 51};
const UINT kG52_53[] = {52, 53};
const UINT kG54_55[] = {54, 55};
const UINT kG56_57[] = {56, 57};
const UINT kGHatchDoor[] = {35, 36, 37, 41, 42, 125};
// Not null, which would mean the whole mesh: the swing about x moves the canopies only through its child.
const UINT kGNone[] = {0};
const Groups kNoGroups = {kGNone, 0};
// The count is one vertex, not one mesh group. The null list is not passed on, because
// DefineAnimations puts the address of ring_track_point in its place.
const Groups kTrackGroups = {nullptr, 1};

struct ComponentSpec {
  Anim anim;
  // The part of the animation's range over which this component moves; outside it the component
  // rests at the nearer end. With 0.5 to 1, a swing of -120 degrees stands at -60 when the state
  // is 0.75.
  double state0, state1;
  Kind kind;
  RigMesh mesh;
  Groups groups;
  // The component is carried along by its parent's motion. The parent must be added first: an
  // earlier row of the same animation, or any row of an earlier one. Otherwise its handle is still
  // null when read, and the part silently moves without its parent.
  int parent;  // component number, 0 for none
  Rig rig;
  // Unique within its rig, since a repeated slot would overwrite the pointer to another transform.
  // The ring uses 0 to 13, the mechanisms 0 to 18 and the panel 0 to 7, and the member arrays must
  // be long enough for these.
  int slot;        // index in the rig's transform array
  // The docking ring's shift is 1 m along z, so the state of kRingShift equals the travel in
  // metres and UpdateRingGeometry can pass ring_shift unscaled.
  VECTOR3 point;   // reference point, or the shift of a translation [m]
  // Scale factors apply in full at state1. The chutes are modelled at full size in state 0 and a
  // factor of 0.001 all but removes them at 1, so a higher state means a less inflated canopy.
  VECTOR3 vector;  // rotation axis, or scale factors
  // The sign counts together with the axis: 100 about (0, -1, 0) turns the same way as -100 about
  // (0, 1, 0). The ring arms' 120 and 100 also stand in kArm1Travel and kArm2Travel, and must
  // change together with them.
  double angle;    // [deg]
};

// Numbered 1..41 in this order. Reference points and shifts in metres, angles in degrees.
// clang-format off
const ComponentSpec kComponents[] = {
  // Mains reveal
  {kMainsReveal,   0,    1,   kScale,  kCapsule, G(kG110),       0,  kPanel, 0,
   {{0, 0, -0.1}},            {{0.0001, 0.0001, 0.0001}},  0},
  // Docking ring, carried by six arms of two segments each
  {kRingShift,     0,    1,   kShift,  kCapsule, G(kG29_31),     0,  kRing,  0,
   {{0, 0, 1}},               {{0, 0, 0}},                 0},
  {kRingArm1,      0,    1,   kRotate, kCapsule, G(kG9),         0,  kRing,  1,
   {{-0.525, 0.105, 3.124}},  {{0.866019, -0.500011, 0}},  120},
  {kRingArm2,      0,    1,   kRotate, kCapsule, G(kG10_11),     3,  kRing,  2,
   {{-0.582, 0.137, 2.943}},  {{0.866019, -0.50001, 0}},   -100},
  {kRingArm1,      0,    1,   kRotate, kCapsule, G(kG12),        0,  kRing,  3,
   {{-0.582, -0.137, 3.124}}, {{-0.866019, -0.500011, 0}}, 120},
  {kRingArm2,      0,    1,   kRotate, kCapsule, G(kG13_14),     5,  kRing,  4,
   {{-0.582, -0.137, 2.943}}, {{-0.866027, -0.499997, 0}}, -100},
  {kRingArm1,      0,    1,   kRotate, kCapsule, G(kG15),        0,  kRing,  5,
   {{0.172, -0.507, 3.124}},  {{0, 1, 0}},                 120},
  {kRingArm2,      0,    1,   kRotate, kCapsule, G(kG16_17),     7,  kRing,  6,
   {{0.172, -0.507, 2.943}},  {{0, 1, 0}},                 -100},
  {kRingArm2,      0,    1,   kRotate, kTrackPoint, kTrackGroups, 7, kRing,  13,
   {{0.172, 0.54, 2.943}},    {{0, 1, 0}},                 -100},
  {kRingArm1,      0,    1,   kRotate, kCapsule, G(kG18),        0,  kRing,  7,
   {{0.353, -0.403, 3.124}},  {{-0.866026, 0.499999, 0}},  -120},
  {kRingArm2,      0,    1,   kRotate, kCapsule, G(kG19_20),     10, kRing,  8,
   {{0.353, -0.403, 2.943}},  {{-0.866019, 0.500011, 0}},  100},
  {kRingArm1,      0,    1,   kRotate, kCapsule, G(kG21),        0,  kRing,  9,
   {{0.353, 0.403, 3.124}},   {{0.866026, 0.499999, 0}},   -120},
  {kRingArm2,      0,    1,   kRotate, kCapsule, G(kG22_23),     12, kRing,  10,
   {{0.353, 0.403, 2.943}},   {{0.866026, 0.499999, 0}},   100},
  {kRingArm1,      0,    1,   kRotate, kCapsule, G(kG24),        0,  kRing,  11,
   {{0.172, 0.573, 3.124}},   {{0, -1, 0}},                -120},
  {kRingArm2,      0,    1,   kRotate, kCapsule, G(kG25_26),     14, kRing,  12,
   {{0.172, 0.573, 2.943}},   {{0, -1, 0}},                100},
  // Nose cone: two hinge links carrying the shell
  {kNoseCone,      0,    1,   kRotate, kCapsule, G(kG5),         0,  kMech,  1,
   {{0, 0.821, 2.849}},       {{1, 0, 0}},                 -45},
  {kNoseCone,      0,    1,   kRotate, kCapsule, G(kG6),         16, kMech,  2,
   {{0, 0.818, 3.124}},       {{1, 0, 0}},                 45},
  {kNoseCone,      0,    1,   kRotate, kCapsule, G(kG7_8),       17, kMech,  3,
   {{0, 1.008, 2.85}},        {{1, 0, 0}},                 -110},
  // Nose hatch, in three phases with pauses between them: 0-0.1, 0.15-0.4, and the door swing over 0.5-1
  {kNoseHatch,     0.5,  1,   kRotate, kCapsule, G(kG32),        0,  kMech,  4,
   {{0, -0.396, 2.646}},      {{1, 0, 0}},                 -120},
  {kNoseHatch,     0.5,  1,   kRotate, kCapsule, G(kG33),        0,  kMech,  5,
   {{0, -0.382, 2.646}},      {{1, 0, 0}},                 -120.75},
  {kNoseHatch,     0.5,  1,   kRotate, kCapsule, G(kG34),        19, kMech,  6,
   {{0, 0.032, 2.645}},       {{1, 0, 0}},                 50},
  {kNoseHatch,     0.5,  1,   kRotate, kCapsule, G(kGHatchDoor), 19, kMech,  7,
   {{0, 0.013, 2.627}},       {{1, 0, 0}},                 180},
  {kNoseHatch,     0.15, 0.4, kRotate, kCapsule, G(kG40_124),    22, kMech,  8,
   {{0.003, -0.213, 2.697}},  {{0, 0, 1}},                 180},
  {kNoseHatch,     0,    0.1, kRotate, kCapsule, G(kG38),        23, kMech,  9,
   {{0.084, -0.267, 2.587}},  {{-0.642936, -0.76592, 0}},  90},
  {kNoseHatch,     0,    0.1, kRotate, kCapsule, G(kG39),        23, kMech,  10,
   {{0.085, -0.268, 2.712}},  {{0.642936, 0.76592, 0}},    90},
  // Side hatch
  {kSideHatch,     0,    1,   kRotate, kCapsule, G(kG0),         0,  kMech,  16,
   {{0.356, -1.277, 1.898}},  {{-1, 0, 0}},                150},
  {kSideHatch,     0,    1,   kRotate, kCapsule, G(kG1),         0,  kMech,  17,
   {{0.339, -1.183, 2.057}},  {{-1, 0, 0}},                143},
  {kSideHatch,     0,    1,   kRotate, kCapsule, G(kG2_121),     26, kMech,  18,
   {{0.377, -1.431, 1.396}},  {{-1, 0, 0}},                -140},
  // Trunk release
  {kTrunkRelease,  0,    1,   kRotate, kTrunk,   G(kG0),         0,  kMech,  0,
   {{-0.865, -1.629, 1.559}}, {{-0.866, 0.5, 0}},          20},
  // Drogue and main chutes
  {kDrogueInflate, 0,    1,   kScale,  kDrogue,  G(kG0_1),       0,  kMech,  11,
   {{0, 0, 0.1}},             {{0.001, 0.001, 0.001}},     0},
  {kMainInflate,   0,    1,   kScale,  kChutes,  G(kG0_1),       0,  kMech,  12,
   {{0, 0, 0}},               {{0.001, 0.001, 1}},         0},
  {kMainInflate,   0.5,  1,   kScale,  kChutes,  G(kG0_1),       0,  kMech,  13,
   {{0, 0, 0}},               {{1, 1, 0.001}},             0},
  {kMainsSwingX,   0,    1,   kRotate, kChutes,  kNoGroups,      0,  kMech,  14,
   {{0, 0, 0.03}},            {{-1, 0, 0}},                360},
  {kMainsSwingY,   0,    1,   kRotate, kChutes,  G(kG0_1),       33, kMech,  15,
   {{0, 0, 0.03}},            {{0, -1, 0}},                180},
  // Panel button covers, hinged on one common line, and the panel switch
  {kCover1,        0,    1,   kRotate, kCapsule, G(kG54_55),     0,  kPanel, 1,
   {{-0.503, 0.402, 2.268}},  {{1, 0, 0}},                 -184},
  {kCover2,        0,    1,   kRotate, kCapsule, G(kG52_53),     0,  kPanel, 2,
   {{-0.503, 0.402, 2.268}},  {{1, 0, 0}},                 -184},
  {kCover3,        0,    1,   kRotate, kCapsule, G(kG56_57),     0,  kPanel, 3,
   {{-0.503, 0.402, 2.268}},  {{1, 0, 0}},                 -184},
  {kCover4,        0,    1,   kRotate, kCapsule, G(kG46_47),     0,  kPanel, 4,
   {{-0.503, 0.402, 2.268}},  {{1, 0, 0}},                 -184},
  {kCover5,        0,    1,   kRotate, kCapsule, G(kG50_51),     0,  kPanel, 5,
   {{-0.503, 0.402, 2.268}},  {{1, 0, 0}},                 -184},
  {kCover6,        0,    1,   kRotate, kCapsule, G(kG48_49),     0,  kPanel, 6,
   {{-0.503, 0.402, 2.268}},  {{1, 0, 0}},                 -184},
  {kPanelSwitch,   0,    1,   kRotate, kCapsule, G(kG122),       0,  kPanel, 7,
   {{0.304, 0.457, 2.286}},   {{1, 0, 0}},                 -55},
};
// clang-format on
const int kComponentCount = sizeof(kComponents) / sizeof(kComponents[0]);

// Allocates the transform on the heap, and the caller has to keep it: the simulator works with
// this very object when the animation's state changes, so it must outlive the animation.
MGROUP_TRANSFORM *MakeTransform(const ComponentSpec &c, UINT mesh, UINT *grp, UINT ngrp) {
  switch (c.kind) {
    case kRotate:
      return new MGROUP_ROTATE(mesh, grp, ngrp, c.point, c.vector, static_cast<float>(c.angle * RAD));
    case kShift:
      return new MGROUP_TRANSLATE(mesh, grp, ngrp, c.point);
    case kScale:
      return new MGROUP_SCALE(mesh, grp, ngrp, c.point, c.vector);
  }
  return nullptr;
}

}  // namespace

// Creates each animation, then scans the whole table for its components. The identifiers are set
// here, so this has to run before any step calls SetAnimation. A second call would overwrite the
// identifiers and transform pointers of the first.
void kq2_capsule::DefineAnimations() {
  UINT *const ids[kAnimCount] = {
      &anim_mains_reveal,  &anim_ring_shift,    &anim_ring_arm1,     &anim_ring_arm2,      &anim_nose_cone,
      &anim_nose_hatch,    &anim_side_hatch,    &anim_trunk_release, &anim_drogue_inflate, &anim_main_inflate,
      &anim_mains_swing_x, &anim_mains_swing_y, &anim_cover[0],      &anim_cover[1],       &anim_cover[2],
      &anim_cover[3],      &anim_cover[4],      &anim_cover[5],      &anim_panel_switch,
  };
  // In RigMesh order, without an entry for kTrackPoint, which would index one past the end.
  const UINT meshes[] = {mi_capsule(), mi_chutes(), mi_drogue(), mi_trunk()};
  MGROUP_TRANSFORM **const rigs[] = {ring_trans, mech_trans, panel_trans};
  ANIMATIONCOMPONENT_HANDLE handles[kComponentCount + 1] = {};  // by component number; [0] is "no parent"

  for (int a = 0; a < kAnimCount; ++a) {
    *ids[a] = CreateAnimation(InitialState(a));
    for (int n = 1; n <= kComponentCount; ++n) {
      const ComponentSpec &c = kComponents[n - 1];
      if (c.anim != a) continue;
      // The track point must be tested for before meshes is indexed. With LOCALVERTEXLIST the
      // simulator transforms vertices in the module's own memory, and the group pointer carries
      // their address, so ring_track_point must not move while the rig is in use.
      MGROUP_TRANSFORM *t =
          c.mesh == kTrackPoint
              ? MakeTransform(c, LOCALVERTEXLIST, reinterpret_cast<UINT *>(&ring_track_point), c.groups.count)
              : MakeTransform(c, meshes[c.mesh], const_cast<UINT *>(c.groups.list), c.groups.count);
      rigs[c.rig][c.slot] = t;
      // Stored by component number for children added later: in the nose hatch, 22 is the parent
      // of 23, and 23 that of 24 and 25.
      handles[n] = AddAnimationComponent(*ids[a], c.state0, c.state1, t, handles[c.parent]);
    }
  }
}
