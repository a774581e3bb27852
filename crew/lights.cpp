// Exterior lights: three beacons and two spotlights, all created dark, and their switches.
#include "module/kq2_capsule.h"

namespace {

// Module-wide, shared by the beacons of every capsule. The beacon records point at them, so they cannot be
// const; nothing writes them.
VECTOR3 red = {{1, 0.1, 0.1}};
VECTOR3 green = {{0, 1, 0}};
VECTOR3 white = {{1, 1, 1}};

const double kDegree = 0.017453292519943295;  // [rad]

struct BeaconSpec {
  VECTOR3 pos;  // [m]
  VECTOR3 *col;
  double size;      // [m]
  double falloff;   // 0..1
  double period;    // [s], 0 for steady
  double duration;  // [s]
  double tofs;      // [s]
};
const BeaconSpec kBeacons[3] = {
    {{{-1.113, -0.155, 2.723}}, &red, 0.12, 0.6, 0, 0.1, 0},      // port
    {{{1.116, -0.003, 2.746}}, &green, 0.12, 0.6, 0, 0.1, 0},     // starboard
    {{{-0.015, 0.018, 2.685}}, &white, 0.15, 0.6, 1.5, 0.03, 0},  // nose strobe
};

struct SpotLightSpec {
  VECTOR3 pos;  // [m]
  VECTOR3 dir;
  double range;             // [m]
  double att0, att1, att2;  // I/I0 = 1 / (att0 + d att1 + d^2 att2)
  double umbra, penumbra;   // [deg]
  COLOUR4 diffuse, specular, ambient;
};
const SpotLightSpec kFwdLight1 = {
    {{-0.015, 0.018, 2.685}}, {{0, 0, 1}}, 60, 0.061, 0, 0.05, 45, 120, {1, 1, 1, 0}, {1, 1, 1, 0}, {1, 1, 1, 0},
};
const SpotLightSpec kFwdLight2 = {
    {{-0.446, 1.237, 1.604}},
    {{0.176, -0.421, 0.89}},
    0.5,
    0.021,
    0.05,
    0.082,
    15,
    180,
    {0.5f, 0.5f, 0.5f, 0},
    {1, 1, 1, 0},
    {0.7f, 0.7f, 0.7f, 0},
};

}  // namespace

void kq2_capsule::CreateLights() {
  CreateBeacons();
  CreateSpotLights();
}

// The simulator reads the records live, so a beacon is switched by its record's active flag.
void kq2_capsule::CreateBeacons() {
  for (int i = 0; i < 3; ++i) beacon_pos[i] = kBeacons[i].pos;
  for (int i = 0; i < 3; ++i) {
    const BeaconSpec &spec = kBeacons[i];
    BEACONLIGHTSPEC &b = beacon[i];
    b.shape = BEACONSHAPE_STAR;
    b.pos = &beacon_pos[i];
    b.col = spec.col;
    b.size = spec.size;
    b.falloff = spec.falloff;
    b.period = spec.period;
    b.duration = spec.duration;
    b.tofs = spec.tofs;
    b.active = false;
    AddBeacon(&b);
  }
}

void kq2_capsule::CreateSpotLights() {
  LightEmitter **const lights[] = {&lt_fwd1, &lt_fwd2};
  const SpotLightSpec *const specs[] = {&kFwdLight1, &kFwdLight2};
  for (int i = 0; i < 2; ++i) {
    const SpotLightSpec &s = *specs[i];
    *lights[i] = AddSpotLight(s.pos, s.dir, s.range, s.att0, s.att1, s.att2, s.umbra * kDegree, s.penumbra * kDegree,
                              s.diffuse, s.specular, s.ambient);
    if (*lights[i]) (*lights[i])->Activate(false);
  }
}

void kq2_capsule::ToggleNavBeacons() {
  if (nav_beacons_on != 0 && nav_beacons_on != 1) return;
  nav_beacons_on = 1 - nav_beacons_on;
  for (BEACONLIGHTSPEC &b : beacon) b.active = nav_beacons_on == 1;
}

void kq2_capsule::ToggleFwdLight(int light) {
  int &on = light == 1 ? fwd_light1_on : fwd_light2_on;
  LightEmitter *emitter = light == 1 ? lt_fwd1 : lt_fwd2;
  if (on != 0 && on != 1) return;
  on = 1 - on;
  if (emitter) emitter->Activate(on == 1);
}

// The nose strobe shows only while the nose hatch is closed; the side beacons keep their switch.
void kq2_capsule::UpdateNoseBeacon() { beacon[2].active = nav_beacons_on == 1 && nose_hatch_state == MECH_CLOSED; }
