// The capsule's own scenario lines: ten tagged lines after the simulator's standard vessel lines, each a fixed
// list of numbers. One table says which fields each line carries, so writing and reading cannot drift apart.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "module/kq2_capsule.h"

namespace {

kq2_capsule::StateValue Int(int &field) { return {&field, nullptr, 0}; }
kq2_capsule::StateValue Real(double &field, int decimals = 4) { return {nullptr, &field, decimals}; }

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

// One value in the manner of scanf's %d or %lf, except that a number that does not fit its field, or is not
// finite, is not taken: the field keeps its value and the caller reports the line.
Read ReadValue(const char *&text, const kq2_capsule::StateValue &value) {
  char *end = nullptr;
  errno = 0;
  if (value.i) {
    const long n = std::strtol(text, &end, 10);
    if (end == text) return Read::END;
    text = end;
    if (errno == ERANGE || n < INT_MIN || n > INT_MAX) return Read::REFUSED;
    *value.i = static_cast<int>(n);
  } else {
    const double x = std::strtod(text, &end);
    if (end == text) return Read::END;
    text = end;
    if (!std::isfinite(x)) return Read::REFUSED;
    *value.d = x;
  }
  return Read::TAKEN;
}

}  // namespace

// In the order the lines are written.
void kq2_capsule::ListStateLines(StateLine (&lines)[kq2::kStateLineCount]) {
  lines[0] = {"HTCH",
              {Int(nose_hatch_state), Real(nose_hatch_pos), Int(side_hatch_state), Real(side_hatch_pos),
               Int(trunk_release_state), Real(trunk_release_pos), Int(ring_state), Real(ring_shift)},
              8};
  lines[1] = {"PARA",
              {Int(main_state), Real(main_pos), Real(mains_swing_y), Real(mains_swing_x), Int(drogue_state),
               Real(drogue_pos), Real(mains_tilt), Int(chutes_armed)},
              8};
  lines[2] = {"TRGT", {Int(rcs_reentry_mode), Int(c_key_flag), Int(abort_state)}, 3};
  lines[3] = {
      "PYLD",
      {Int(nose_cone_state), Int(drogue_cover_gone), Real(nose_cone_pos), Int(trunk_jettisoned), Int(hull_tex_stage),
       Real(main_area_factor), Int(landed), Real(ballast_mass, 1), Real(splash_time), Real(glow_level)},
      10};
  lines[4] = {"BEAC", {Int(nav_beacons_on), Int(fwd_light1_on), Int(fwd_light2_on)}, 3};
  lines[5] = {"CVRS",
              {Int(cover_state[0]), Int(cover_state[1]), Int(cover_state[2]), Int(cover_state[3]), Int(cover_state[4]),
               Int(cover_state[5]), Int(panel_switch)},
              7};
  lines[6] = {"CVRP",
              {Real(cover_pos[0]), Real(cover_pos[1]), Real(cover_pos[2]), Real(cover_pos[3]), Real(cover_pos[4]),
               Real(cover_pos[5])},
              6};
  lines[7] = {"RING", {Real(ring_pos), Real(ring_arm2_pos)}, 2};
  lines[8] = {"CABN", {Int(cabin_night)}, 1};
  lines[9] = {"MVRT", {Real(mate_angvel.x, 5), Real(mate_angvel.y, 5), Real(mate_angvel.z, 5)}, 3};
}

void kq2_capsule::clbkSaveState(FILEHANDLE scn) {
  CaptureMateSpin();
  VESSEL2::clbkSaveState(scn);
  StateLine lines[kq2::kStateLineCount];
  ListStateLines(lines);
  for (const StateLine &line : lines) {
    char text[256];
    int len = 0;
    for (int k = 0; k < line.count; ++k) {
      const StateValue &v = line.values[k];
      const char *sep = k ? " " : "";
      const int room = static_cast<int>(sizeof text) - len;
      len += v.i ? std::snprintf(text + len, room, "%s%d", sep, *v.i)
                 : std::snprintf(text + len, room, "%s%0.*f", sep, v.decimals, Written(*v.d, v.decimals));
    }
    char key[5];
    std::memcpy(key, line.key, sizeof key);
    oapiWriteScenario_string(scn, key, text);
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
    for (int k = 0; k < state_line.count; ++k) {
      const Read r = ReadValue(text, state_line.values[k]);
      if (r == Read::END) break;
      refused = refused || r == Read::REFUSED;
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
