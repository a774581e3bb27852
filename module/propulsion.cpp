// Propulsion and exhaust: one tank, 28 reaction-control thrusters (four of them, under the nose cone, are the
// main engine), eight abort engines, their flames, and the contrail, splash and reentry streams.
#include "gcAPI.h"
#include "module/kq2_capsule.h"

namespace {

// One tank feeds both thruster sets. All eight abort engines at full thrust burn 560000 N / 3137
// m/s = about 179 kg/s, so a full tank lasts them about 7.3 s; one reaction-control thruster burns
// only about 0.13 kg/s.
const double kTankMass = 1300.0;          // [kg]
const double kRcsThrust = 400.0;          // [N]
const double kAbortThrust = 70000.0;      // [N]
const double kIspRefPressure = 101400.0;  // [Pa]; with no reference-pressure impulse the thrust ignores it

const double kContrailLifetime = 0.07;        // [s]
const double kContrailLifetimeClient = 0.11;  // [s], with a graphics client

struct ThrusterSpec {
  VECTOR3 pos;  // [m]
  VECTOR3 dir;  // of the force on the vessel
};

// Lever arms, not nozzle positions: each thruster gives a pure rotation or a pure translation.
const ThrusterSpec kRcsThrusters[kq2::kRcsThrusterCount] = {
    {{{0, 1, 0}}, {{0, 0, 1}}},   {{{0, 1, 0}}, {{0, 0, -1}}},  {{{0, -1, 0}}, {{0, 0, 1}}},
    {{{0, -1, 0}}, {{0, 0, -1}}}, {{{0, 2, 0}}, {{1, 0, 0}}},   {{{0, 2, 0}}, {{-1, 0, 0}}},
    {{{0, -2, 0}}, {{1, 0, 0}}},  {{{0, -2, 0}}, {{-1, 0, 0}}}, {{{1, 0, 0}}, {{0, 0, 1}}},
    {{{1, 0, 0}}, {{0, 0, -1}}},  {{{-1, 0, 0}}, {{0, 0, 1}}},  {{{-1, 0, 0}}, {{0, 0, -1}}},
    {{{1, 0, 0}}, {{0, 1, 0}}},   {{{1, 0, 0}}, {{0, -1, 0}}},  {{{-1, 0, 0}}, {{0, 1, 0}}},
    {{{-1, 0, 0}}, {{0, -1, 0}}}, {{{1, 0, 0}}, {{0, 0, 1}}},   {{{1, 0, 0}}, {{0, 0, -1}}},
    {{{-1, 0, 0}}, {{0, 0, 1}}},  {{{-1, 0, 0}}, {{0, 0, -1}}}, {{{0, 0, 1}}, {{1, 0, 0}}},
    {{{0, 0, 1}}, {{-1, 0, 0}}},  {{{0, 0, -1}}, {{1, 0, 0}}},  {{{0, 0, -1}}, {{-1, 0, 0}}},
    {{{1, 0, 0}}, {{0, 0, -1}}},  {{{-1, 0, 0}}, {{0, 0, -1}}}, {{{0, 1, 0}}, {{0, 0, -1}}},
    {{{0, -1, 0}}, {{0, 0, -1}}},
};

// The four corners appear twice, so at equal levels the x and y arms cancel and the +z thrust of
// all eight, 560 kN, turns nothing.
const VECTOR3 kAbortEnginePositions[kq2::kAbortEngineCount] = {
    {{1, 1, 1}}, {{1, -1, 1}}, {{-1, 1, 1}}, {{-1, -1, 1}}, {{1, 1, 1}}, {{1, -1, 1}}, {{-1, 1, 1}}, {{-1, -1, 1}},
};

struct GroupSpec {
  THGROUP_TYPE type;
  // Unused places are filled with 0, which is itself a valid thruster index, so readers must stop
  // at count.
  int members[kq2::kAbortEngineCount];
  int count;
};

// The first twelve, the attitude and translation groups, are also the order of ps_rcs_level.
const GroupSpec kRcsGroups[] = {
    {THGROUP_ATT_PITCHUP, {1, 2}, 2},    {THGROUP_ATT_PITCHDOWN, {0, 3}, 2}, {THGROUP_ATT_YAWRIGHT, {9, 10}, 2},
    {THGROUP_ATT_YAWLEFT, {8, 11}, 2},   {THGROUP_ATT_BANKRIGHT, {4, 7}, 2}, {THGROUP_ATT_BANKLEFT, {5, 6}, 2},
    {THGROUP_ATT_FORWARD, {16, 18}, 2},  {THGROUP_ATT_BACK, {17, 19}, 2},    {THGROUP_ATT_UP, {12, 14}, 2},
    {THGROUP_ATT_DOWN, {13, 15}, 2},     {THGROUP_ATT_RIGHT, {20, 22}, 2},   {THGROUP_ATT_LEFT, {21, 23}, 2},
    {THGROUP_MAIN, {24, 25, 26, 27}, 4},
};
// Relies on the main group standing directly after the twelve attitude and translation groups; a
// group inserted before it would make this refer to the wrong entry.
const GroupSpec &kMainGroup = kRcsGroups[kq2::kAttitudeGroupCount];
const GroupSpec kHoverGroup = {THGROUP_HOVER, {0, 1, 2, 3, 4, 5, 6, 7}, kq2::kAbortEngineCount};

// Used as the index into kNozzles, so both must keep the same order.
enum Nozzle { kFore, kAft, kSide, kNose, kAbortA, kAbortB };

// Given for the +x, +y quadrant; the other quadrants mirror x and y. A flame points opposite to the thrust.
struct NozzleSpec {
  VECTOR3 pos;  // [m]
  VECTOR3 dir;  // not normalised
};
const NozzleSpec kNozzles[] = {
    {{{0.9, 1.37, 1.096}}, {{-0.59, 0.5774, 0.5}}},     // kFore
    {{{1.086, 1.37, 0.641}}, {{0.5, 0.5, -1}}},         // kAft
    {{{0.85, 1.47, 0.85}}, {{1, -0.2, 0.75}}},          // kSide
    {{{0.67, 0.38, 3.23}}, {{0, 0, 1}}},                // kNose
    {{{1.489, 1.002, 0.891}}, {{0.439, 0.296, -1.1}}},  // kAbortA
    {{{1.609, 0.788, 0.892}}, {{0.484, 0.215, -1.1}}},  // kAbortB
};

struct FlameSpec {
  // Index into th_rcs for kRcsFlames, but into th_abort for kAbortFlames.
  int thruster;
  Nozzle nozzle;
  int sx, sy;  // quadrant: signs of the nozzle's x and y
};

// Thrusters 4, 5, 10 and 11 have no flame: their groups show two flames on the other member.
const FlameSpec kRcsFlames[] = {
    {2, kFore, +1, +1},  {2, kFore, -1, +1},  {1, kAft, +1, -1},   {1, kAft, -1, -1},   {0, kFore, +1, -1},
    {0, kFore, -1, -1},  {3, kAft, +1, +1},   {3, kAft, -1, +1},   {9, kFore, +1, +1},  {9, kFore, +1, -1},
    {8, kFore, -1, +1},  {8, kFore, -1, -1},  {7, kSide, -1, +1},  {7, kSide, +1, -1},  {6, kSide, +1, +1},
    {6, kSide, -1, -1},  {16, kAft, +1, -1},  {16, kAft, -1, -1},  {18, kAft, +1, +1},  {18, kAft, -1, +1},
    {17, kSide, +1, +1}, {17, kSide, -1, -1}, {19, kSide, -1, +1}, {19, kSide, +1, -1}, {12, kFore, +1, -1},
    {12, kFore, -1, -1}, {14, kAft, +1, -1},  {14, kAft, -1, -1},  {13, kFore, +1, +1}, {13, kFore, -1, +1},
    {15, kAft, +1, +1},  {15, kAft, -1, +1},  {20, kSide, -1, +1}, {20, kSide, -1, -1}, {22, kAft, -1, +1},
    {22, kAft, -1, -1},  {21, kSide, +1, +1}, {21, kSide, +1, -1}, {23, kAft, +1, +1},  {23, kAft, +1, -1},
    {24, kNose, +1, +1}, {25, kNose, -1, +1}, {26, kNose, +1, -1}, {27, kNose, -1, -1},
};

const FlameSpec kAbortFlames[kq2::kAbortEngineCount] = {
    {0, kAbortA, +1, +1}, {1, kAbortA, +1, -1}, {2, kAbortA, -1, +1}, {3, kAbortA, -1, -1},
    {4, kAbortB, +1, +1}, {5, kAbortB, +1, -1}, {6, kAbortB, -1, +1}, {7, kAbortB, -1, -1},
};

// Flames are drawn at the real nozzles, while forces act at the lever arms, so moving a nozzle
// changes the picture and not the torque. Thruster 1 with kAft and signs +1, -1 gets its flame at
// (1.086, -1.37, 0.641).
VECTOR3 FlamePos(const FlameSpec &f) {
  const VECTOR3 &p = kNozzles[f.nozzle].pos;
  return _V(p.x * f.sx, p.y * f.sy, p.z);
}

// Mirrors x and y like FlamePos, then normalises, because the table's directions have arbitrary
// length: kAft with signs +1, -1 is (0.5, -0.5, -1), of length 1.225, and becomes (0.408, -0.408,
// -0.816).
VECTOR3 FlameDir(const FlameSpec &f) {
  const VECTOR3 &d = kNozzles[f.nozzle].dir;
  return unit(_V(d.x * f.sx, d.y * f.sy, d.z));
}

// Looks no further than count. Otherwise the zero filling of a group such as {1, 2} would make
// thruster 0 a member and hang its contrails on the wrong group.
bool IsMember(const GroupSpec &group, int thruster) {
  for (int i = 0; i < group.count; ++i) {
    if (group.members[i] == thruster) return true;
  }
  return false;
}

// At 10 m/s a particle travels at most about 0.7 m in 0.07 s, or 1.1 m in the longer client
// lifetime, while growing by 6 m/s.
PARTICLESTREAMSPEC ContrailSpec(double lifetime, SURFHANDLE tex) {
  PARTICLESTREAMSPEC spec = {};
  spec.srcsize = 0.02;
  spec.srcrate = 20;
  spec.v0 = 10;
  spec.srcspread = 0.01;
  spec.lifetime = lifetime;
  spec.growthrate = 6.0;
  spec.atmslowdown = 2.0;
  spec.ltype = PARTICLESTREAMSPEC::EMISSIVE;
  // Opacity is the square root of the level, so short, weak pulses stay visible: level 0.25 still
  // gives half opacity.
  spec.levelmap = PARTICLESTREAMSPEC::LVL_SQRT;
  spec.lmin = 0;
  spec.lmax = 1;
  // The flat mapping keeps contrails equally visible in vacuum and in air.
  spec.atmsmap = PARTICLESTREAMSPEC::ATM_FLAT;
  spec.amin = 1;
  spec.amax = 1;
  spec.tex = tex;
  return spec;
}

PARTICLESTREAMSPEC SplashSpec() {
  PARTICLESTREAMSPEC spec = {};
  spec.srcsize = 1.0;
  spec.srcrate = 400;
  spec.v0 = 20;
  spec.srcspread = 3.0;
  spec.lifetime = 0.5;
  spec.growthrate = 3.0;
  spec.atmslowdown = 10;
  spec.ltype = PARTICLESTREAMSPEC::EMISSIVE;
  spec.levelmap = PARTICLESTREAMSPEC::LVL_SQRT;
  spec.lmin = 0.5;
  spec.lmax = 0.5;
  // Opacity rises with the logarithm of air density: none below amin, full from amax upwards. At
  // 0.001 kg/m^3 it is ln(0.001 / 7e-8) / ln(1 / 7e-8), about 0.58, and near sea level it is full.
  spec.atmsmap = PARTICLESTREAMSPEC::ATM_PLOG;
  spec.amin = 7e-8;
  spec.amax = 1.0;
  spec.tex = nullptr;  // the simulator's own particle texture
  return spec;
}

PARTICLESTREAMSPEC ReentrySpec(SURFHANDLE tex) {
  PARTICLESTREAMSPEC spec = {};
  spec.srcsize = 3.0;
  spec.srcrate = 40;
  spec.v0 = 1.0;
  spec.srcspread = 0.008;
  spec.lifetime = 0.2;
  spec.growthrate = 2.0;
  spec.atmslowdown = 10;
  spec.ltype = PARTICLESTREAMSPEC::EMISSIVE;
  spec.levelmap = PARTICLESTREAMSPEC::LVL_LIN;
  spec.lmin = 0;
  spec.lmax = 1;
  spec.atmsmap = PARTICLESTREAMSPEC::ATM_FLAT;
  spec.amin = 0.7;
  spec.amax = 1.0;
  spec.tex = tex;
  return spec;
}

}  // namespace

// Must run before CreateAbortEngines, which draws on ph_main. The main group is created here too,
// although the nose cone starts closed; HoldMainEngines keeps its level at zero until the cone is
// open.
void kq2_capsule::CreatePropulsion() {
  ph_main = CreatePropellantResource(kTankMass, kTankMass, 1.0);
  for (int i = 0; i < kq2::kRcsThrusterCount; ++i) {
    th_rcs[i] = CreateThruster(kRcsThrusters[i].pos, kRcsThrusters[i].dir, kRcsThrust, ph_main, kq2::kThrusterIsp, 0,
                               kIspRefPressure);
  }
  for (const GroupSpec &group : kRcsGroups) MakeThrusterGroup(th_rcs, group.members, group.count, group.type);

  SURFHANDLE exhaust = oapiRegisterExhaustTexture(const_cast<char *>("KQ2/Aurelon_atrcs"));
  for (const FlameSpec &f : kRcsFlames) AddExhaust(th_rcs[f.thruster], 4.0, 0.15, FlamePos(f), FlameDir(f), exhaust);

  CreateRcsContrails();
}

// One contrail at every flame of each attitude and translation group, following the group's level; the nose
// thrusters' streams follow their own thrusters.
void kq2_capsule::CreateRcsContrails() {
  SURFHANDLE tex = oapiRegisterParticleTexture(const_cast<char *>("Contrail1"));
  PARTICLESTREAMSPEC contrail = ContrailSpec(gcEnabled() ? kContrailLifetimeClient : kContrailLifetime, tex);
  for (int k = 0; k < kq2::kAttitudeGroupCount; ++k) {
    for (const FlameSpec &f : kRcsFlames) {
      if (IsMember(kRcsGroups[k], f.thruster)) {
        // The stream keeps the address of the level, not its value, so ps_rcs_level must stay in
        // place as long as the vessel does. UpdateContrailLevels then drives the stream just by
        // writing the array.
        AddParticleStream(&contrail, FlamePos(f), FlameDir(f), &ps_rcs_level[k]);
      }
    }
  }
  for (const FlameSpec &f : kRcsFlames) {
    // The nose thrusters belong to none of the twelve groups and so have no entry in ps_rcs_level.
    // No direction is given: the stream leaves opposite to the thrust, here towards +z.
    if (f.nozzle == kNose) AddExhaustStream(th_rcs[f.thruster], FlamePos(f), &contrail);
  }
}

void kq2_capsule::CreateAbortEngines() {
  for (int i = 0; i < kq2::kAbortEngineCount; ++i) {
    th_abort[i] = CreateThruster(kAbortEnginePositions[i], _V(0, 0, 1), kAbortThrust, ph_main, kq2::kThrusterIsp, 0,
                                 kIspRefPressure);
  }
  SURFHANDLE exhaust = oapiRegisterExhaustTexture(const_cast<char *>("exhaust2"));
  for (const FlameSpec &f : kAbortFlames) {
    AddExhaust(th_abort[f.thruster], 10.0, 0.5, FlamePos(f), FlameDir(f), exhaust);
  }
  MakeThrusterGroup(th_abort, kHoverGroup.members, kHoverGroup.count, kHoverGroup.type);
}

void kq2_capsule::CreateDescentStreams() {
  PARTICLESTREAMSPEC splash = SplashSpec();
  // Both streams start at the vessel origin, point to -z and read their level through a pointer to
  // a field, which AssignDefaults has already set to 0.
  ps_splash = AddParticleStream(&splash, _V(0, 0, 0), _V(0, 0, -1), &splash_level);
  PARTICLESTREAMSPEC reentry = ReentrySpec(oapiRegisterParticleTexture(const_cast<char *>("KQ2/reentry_contrail")));
  AddParticleStream(&reentry, _V(0, 0, 0), _V(0, 0, -1), &reentry_level);
}

// The members are indices into pool, and count may not exceed the eight places of the scratch
// list. Each call overwrites that list, so it says nothing about groups made earlier.
void kq2_capsule::MakeThrusterGroup(const THRUSTER_HANDLE *pool, const int *members, int count, THGROUP_TYPE type) {
  for (int i = 0; i < count; ++i) th_group_list[i] = pool[members[i]];
  CreateThrusterGroup(th_group_list, count, type);
}

void kq2_capsule::OpenMainEngines() { MakeThrusterGroup(th_rcs, kMainGroup.members, kMainGroup.count, THGROUP_MAIN); }

// Removes only the group, not its thrusters: the handles in th_rcs, their flames and their streams
// stay valid, so OpenMainEngines can group the same four again.
void kq2_capsule::CloseMainEngines() { DelThrusterGroup(THGROUP_MAIN); }

void kq2_capsule::HoldMainEngines() {
  // A cone that is still opening or already closing also counts as not open, so the engine cannot
  // fire past a moving cone.
  if (nose_cone_state != MECH_OPEN) SetThrusterGroupLevel(THGROUP_MAIN, 0);
}

// The index k must mean the same group here as in CreateRcsContrails. The group level is the mean
// of its members, so one thruster of a pair firing alone at full level gives 0.5 on all contrails
// of that group.
void kq2_capsule::UpdateContrailLevels() {
  for (int k = 0; k < kq2::kAttitudeGroupCount; ++k) ps_rcs_level[k] = GetThrusterGroupLevel(kRcsGroups[k].type);
}
