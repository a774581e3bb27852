// The capsule's own scenario lines: ten tagged lines after the simulator's standard vessel lines, each a fixed
// list of numbers. One table says which fields each line carries, so writing and reading cannot drift apart.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "module/kq2_capsule.h"

namespace {

// The ranges of what the capsule can be in, for the values of its lines.
const double kMechStates[] = {MECH_CLOSED, MECH_CLOSING};
const double kUnit[] = {0.0, 1.0};  // positions, animation states, levels, switches
// The ring's forward travel runs from 0 retracted to 0.4332 m extended; the arms do not carry it past that.
const double kRingTravel[] = {0.0, 0.4332};
// The docked vessel's spin at most 3600 deg/s, so that the spin given back to it stays within what a scenario
// can hold for any vessel. The loader bounds a vessel's turn rate by its magnitude, so the mate's is bounded the
// same way: each axis up to the whole of it, then the three together (a bound per axis of a third of it would
// refuse a turn about one axis that any vessel's own line may hold).
const double kMateSpin = 3600.0 * RAD;

kq2_capsule::StateValue Int(int &field, double lo, double hi) { return {&field, nullptr, 0, lo, hi}; }
kq2_capsule::StateValue Int(int &field, const double (&range)[2]) { return Int(field, range[0], range[1]); }
kq2_capsule::StateValue Real(double &field, double lo, double hi, int decimals = 4) {
  return {nullptr, &field, decimals, lo, hi};
}
kq2_capsule::StateValue Real(double &field, const double (&range)[2], int decimals = 4) {
  return Real(field, range[0], range[1], decimals);
}

// Only the first four characters are compared, so a line that merely begins with a key is taken for it.
bool HasKey(const char *line, const char *key) {
  for (int i = 0; i < 4; ++i) {
    if (std::toupper(static_cast<unsigned char>(line[i])) != key[i]) return false;
  }
  return true;
}

// A value too small to show at its decimals is written as zero: a rounding residue such as the ring's second
// arm at rest would otherwise read "-0.0000".
double Written(double x, int decimals) { return std::fabs(x) < 0.5 * std::pow(10.0, -decimals) ? 0.0 : x; }

enum class Read { TAKEN, REFUSED, END };

// Half a unit of the last decimal written: a value at the end of its range that was rounded up when it was
// written still reads back.
double Rounding(int decimals) { return 0.5 * std::pow(10.0, -decimals); }

// One value in the manner of scanf's %d or %lf, except that a number outside what the capsule can be in, or
// not finite, is not taken: the field keeps its value and the caller reports the line.
Read ReadValue(const char *&text, const kq2_capsule::StateValue &value) {
  char *end = nullptr;
  errno = 0;
  if (value.i) {
    const long n = std::strtol(text, &end, 10);
    if (end == text) return Read::END;
    text = end;
    if (errno == ERANGE || static_cast<double>(n) < value.lo || static_cast<double>(n) > value.hi) return Read::REFUSED;
    *value.i = static_cast<int>(n);
  } else {
    const double x = std::strtod(text, &end);
    if (end == text) return Read::END;
    text = end;
    const double slack = Rounding(value.decimals);
    if (!(x >= value.lo - slack && x <= value.hi + slack)) return Read::REFUSED;
    *value.d = x;
  }
  return Read::TAKEN;
}

// One value as written: its text is as long as the value needs, so no value can cut the line short.
void AppendValue(std::string &text, const kq2_capsule::StateValue &value) {
  char small[32];
  const double x = value.i ? 0.0 : Written(*value.d, value.decimals);
  const int len = value.i ? std::snprintf(small, sizeof small, "%d", *value.i)
                          : std::snprintf(small, sizeof small, "%0.*f", value.decimals, x);
  if (len < 0) return;
  if (static_cast<size_t>(len) < sizeof small) {
    text.append(small, static_cast<size_t>(len));
    return;
  }
  std::string big(static_cast<size_t>(len) + 1, '\0');
  std::snprintf(&big[0], big.size(), "%0.*f", value.decimals, x);
  big.resize(static_cast<size_t>(len));
  text += big;
}

}  // namespace

// In the order the lines are written.
void kq2_capsule::ListStateLines(StateLine (&lines)[kq2::kStateLineCount]) {
  lines[0] = {"HTCH",
              {Int(nose_hatch_state, kMechStates), Real(nose_hatch_pos, kUnit), Int(side_hatch_state, kMechStates),
               Real(side_hatch_pos, kUnit), Int(trunk_release_state, 0, 2), Real(trunk_release_pos, kUnit),
               Int(ring_state, kMechStates), Real(ring_shift, kRingTravel)},
              8};
  lines[1] = {"PARA",
              {Int(main_state, MAIN_INFLATED, MAIN_PACKED), Real(main_pos, kUnit), Real(mains_swing_y, kUnit),
               Real(mains_swing_x, kUnit), Int(drogue_state, DROGUE_RELEASED, DROGUE_STOWED), Real(drogue_pos, kUnit),
               Real(mains_tilt, 0.0, kq2::kMaxMainsTilt), Int(chutes_armed, kUnit)},
              8};
  lines[2] = {
      "TRGT", {Int(rcs_reentry_mode, kUnit), Int(c_key_flag, kUnit), Int(abort_state, ABORT_DONE, ABORT_COAST)}, 3};
  lines[3] = {
      "PYLD",
      {Int(nose_cone_state, kMechStates), Int(drogue_cover_gone, kUnit), Real(nose_cone_pos, kUnit),
       Int(trunk_jettisoned, kUnit), Int(hull_tex_stage, -3, 2), Real(main_area_factor, 0.001, 1.0), Int(landed, kUnit),
       Real(ballast_mass, 0.0, kq2::kMaxBallast, 1), Real(splash_time, kUnit), Real(glow_level, kUnit)},
      10};
  lines[4] = {"BEAC", {Int(nav_beacons_on, kUnit), Int(fwd_light1_on, kUnit), Int(fwd_light2_on, kUnit)}, 3};
  lines[5] = {"CVRS",
              {Int(cover_state[0], kMechStates), Int(cover_state[1], kMechStates), Int(cover_state[2], kMechStates),
               Int(cover_state[3], kMechStates), Int(cover_state[4], kMechStates), Int(cover_state[5], kMechStates),
               Int(panel_switch, kUnit)},
              7};
  lines[6] = {"CVRP",
              {Real(cover_pos[0], kUnit), Real(cover_pos[1], kUnit), Real(cover_pos[2], kUnit),
               Real(cover_pos[3], kUnit), Real(cover_pos[4], kUnit), Real(cover_pos[5], kUnit)},
              6};
  lines[7] = {"RING", {Real(ring_pos, kUnit), Real(ring_arm2_pos, kUnit)}, 2};
  lines[8] = {"CABN", {Int(cabin_night, kUnit)}, 1};
  lines[9] = {"MVRT",
              {Real(mate_angvel.x, -kMateSpin, kMateSpin, 5), Real(mate_angvel.y, -kMateSpin, kMateSpin, 5),
               Real(mate_angvel.z, -kMateSpin, kMateSpin, 5)},
              3};
}

void kq2_capsule::clbkSaveState(FILEHANDLE scn) {
  CaptureMateSpin();
  VESSEL2::clbkSaveState(scn);
  StateLine lines[kq2::kStateLineCount];
  ListStateLines(lines);
  std::string text;
  for (const StateLine &line : lines) {
    text.clear();
    for (int k = 0; k < line.count; ++k) {
      if (k) text += ' ';
      AppendValue(text, line.values[k]);
    }
    char key[5];
    std::memcpy(key, line.key, sizeof key);
    oapiWriteScenario_string(scn, key, &text[0]);
  }
}

void kq2_capsule::clbkLoadStateEx(FILEHANDLE scn, void *status) {
  char *line;
  while (oapiReadScenario_nextline(scn, line)) {
    if (!ReadStateLine(line)) ParseScenarioLineEx(line, status);
  }
  ApplyLoadedState();
}

// Reading stops at the first value that cannot be read: the fields before it are set, the rest keep theirs.
bool kq2_capsule::ReadStateLine(const char *line) {
  StateLine lines[kq2::kStateLineCount];
  ListStateLines(lines);
  for (const StateLine &state_line : lines) {
    if (!HasKey(line, state_line.key)) continue;
    const char *text = line + 4;
    bool refused = false;
    const VECTOR3 spin = mate_angvel;
    for (int k = 0; k < state_line.count; ++k) {
      const Read r = ReadValue(text, state_line.values[k]);
      if (r == Read::END) break;
      refused = refused || r == Read::REFUSED;
    }
    if (!(length(mate_angvel) <= kMateSpin + 2 * Rounding(5))) {
      mate_angvel = spin;
      refused = true;
    }
    if (refused) {
      char msg[320];
      std::snprintf(msg, sizeof msg, "kq2_capsule %s: a value out of range or not a number was not taken: %.240s",
                    GetName(), line);
      oapiWriteLog(msg);
    }
    return true;
  }
  return false;
}

// What the loaded values decide at once; the rest waits for post-creation and the visual.
void kq2_capsule::ApplyLoadedState() {
  for (int i = 0; i < kq2::kCoverCount; ++i) SetAnimation(anim_cover[i], cover_pos[i]);
  SetAnimation(anim_panel_switch, panel_switch);
  if (trunk_jettisoned == 0) SetAnimation(anim_trunk_release, trunk_release_pos);
  SetAnimation(anim_nose_hatch, nose_hatch_pos);
  SetAnimation(anim_side_hatch, side_hatch_pos);
  SetAnimation(anim_nose_cone, nose_cone_pos);
  SetAnimation(anim_ring_shift, ring_shift);
  SetAnimation(anim_ring_arm1, ring_pos);
  SetAnimation(anim_ring_arm2, ring_arm2_pos);
  if (drogue_state > DROGUE_DEPLOYED) SetAnimation(anim_drogue_inflate, drogue_pos);
  if (main_state > MAIN_INFLATED) SetAnimation(anim_main_inflate, main_pos);
  if (main_state == MAIN_INFLATED) {
    SetAnimation(anim_mains_swing_y, mains_swing_y);
    SetAnimation(anim_mains_swing_x, mains_swing_x);
  }
  if (landed == 1) SetMeshVisibilityMode(mi_chutes(), MESHVIS_NEVER);
  if (nav_beacons_on == 1) {
    for (BEACONLIGHTSPEC &b : beacon) b.active = true;
  }
  if (fwd_light1_on == 1) lt_fwd1->Activate(true);
  if (fwd_light2_on == 1) lt_fwd2->Activate(true);
}
