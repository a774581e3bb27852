// The capsule's own scenario lines: ten tagged lines after the simulator's standard vessel lines, each a fixed
// list of numbers. One table says which fields each line carries, so writing and reading cannot drift apart.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// Half a unit of the last decimal written: a value at the end of its range that was rounded up when it was
// written still reads back.
double Rounding(int decimals) { return 0.5 * std::pow(10.0, -decimals); }

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The end of a run of digits.
const char *Digits(const char *p) {
  while (IsDigit(*p)) ++p;
  return p;
}

// Whether [begin, end) is a number written in decimals: an optional sign and digits, for a real also a
// fraction and an exponent. Nothing else is a number in these lines: not a hexadecimal number, not "nan" or
// "inf", which the C library would read (and the platforms' libraries read differently).
bool IsDecimal(const char *begin, const char *end, bool real) {
  const char *p = begin;
  if (p < end && (*p == '+' || *p == '-')) ++p;
  const char *digits = p;
  p = Digits(p);
  bool any = p > digits;
  if (real && p < end && *p == '.') {
    const char *fraction = p + 1;
    p = Digits(fraction);
    any = any || p > fraction;
  }
  if (!any) return false;
  if (real && p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    const char *exponent = p;
    p = Digits(p);
    if (p == exponent) return false;
  }
  return p == end;
}

// One field from its whole token [begin, end): a number in decimals within what the capsule can be in. A token
// that is anything else, or only begins with a number, is not taken, and the field keeps its value.
bool ReadValue(const char *begin, const char *end, const kq2_capsule::StateValue &value) {
  if (!IsDecimal(begin, end, value.d != nullptr)) return false;
  char *stop = nullptr;
  errno = 0;
  if (value.i) {
    const long n = std::strtol(begin, &stop, 10);
    if (stop != end || errno == ERANGE || static_cast<double>(n) < value.lo || static_cast<double>(n) > value.hi) {
      return false;
    }
    *value.i = static_cast<int>(n);
  } else {
    const double x = std::strtod(begin, &stop);
    const double slack = Rounding(value.decimals);
    if (stop != end || !(x >= value.lo - slack && x <= value.hi + slack)) return false;
    *value.d = x;
  }
  return true;
}

// The longest text of a value: a double's 309 integer digits, its sign, point and decimals.
const size_t kValueText = 320;

// One value as written, appended at *length: its text is as long as the value needs, so no value can cut the
// line short.
void AppendValue(char *text, size_t size, size_t *length, const kq2_capsule::StateValue &value) {
  const int n = value.i ? std::snprintf(text + *length, size - *length, "%d", *value.i)
                        : std::snprintf(text + *length, size - *length, "%0.*f", value.decimals,
                                        Written(*value.d, value.decimals));
  if (n > 0) *length = (std::min)(*length + static_cast<size_t>(n), size - 1);
}

// One line, written in a frame of its own: the text of the longest line is a few kilobytes.
void WriteStateLine(FILEHANDLE scn, const kq2_capsule::StateLine &line) {
  char text[kq2::kMaxStateValues * (kValueText + 1) + 1];
  size_t length = 0;
  text[0] = '\0';
  for (int k = 0; k < line.count; ++k) {
    if (k) {
      text[length++] = ' ';
      text[length] = '\0';
    }
    AppendValue(text, sizeof text, &length, line.values[k]);
  }
  char key[5];
  std::memcpy(key, line.key, sizeof key);
  oapiWriteScenario_string(scn, key, text);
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
  for (const StateLine &line : lines) WriteStateLine(scn, line);
}

void kq2_capsule::clbkLoadStateEx(FILEHANDLE scn, void *status) {
  char *line;
  while (oapiReadScenario_nextline(scn, line)) {
    if (!ReadStateLine(line)) ParseScenarioLineEx(line, status);
  }
  ApplyLoadedState();
}

// Each field is its whole token, separated by white space: a token that is not a number in decimals within the
// field's range leaves that field as it was, and the log names it; the fields after it are read as usual. A line
// with fewer tokens than fields sets the fields it holds.
bool kq2_capsule::ReadStateLine(const char *line) {
  StateLine lines[kq2::kStateLineCount];
  ListStateLines(lines);
  for (const StateLine &state_line : lines) {
    if (!HasKey(line, state_line.key)) continue;
    const char *p = line + 4;
    char refused[160] = "";
    size_t refused_length = 0;
    const VECTOR3 spin = mate_angvel;
    for (int k = 0; k < state_line.count; ++k) {
      while (IsSpace(*p)) ++p;
      if (!*p) break;
      const char *begin = p;
      while (*p && !IsSpace(*p)) ++p;
      if (ReadValue(begin, p, state_line.values[k])) continue;
      const int n = std::snprintf(refused + refused_length, sizeof refused - refused_length, "%s%d \"%.*s\"",
                                  refused_length ? ", " : "", k + 1,
                                  static_cast<int>((std::min)(p - begin, static_cast<ptrdiff_t>(24))), begin);
      if (n > 0) refused_length = (std::min)(refused_length + static_cast<size_t>(n), sizeof refused - 1);
    }
    if (!(length(mate_angvel) <= kMateSpin + 2 * Rounding(5))) {
      mate_angvel = spin;
      const int n = std::snprintf(refused + refused_length, sizeof refused - refused_length, "%sthe spin",
                                  refused_length ? ", " : "");
      if (n > 0) refused_length = (std::min)(refused_length + static_cast<size_t>(n), sizeof refused - 1);
    }
    if (refused_length) {
      char msg[480];
      std::snprintf(msg, sizeof msg,
                    "kq2_capsule %s: a value out of range or not a number was not taken (value %s), the others "
                    "were: %.240s",
                    GetName(), refused, line);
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
