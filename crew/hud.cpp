// The HUD overlay: a column of help and status lines on top of the simulator's own HUD, one line per crew
// command with the state of what it commands, in the generic cockpit and the 2-D panel view.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "module/kq2_capsule.h"

namespace {

// Sketchpad colours, 0xBBGGRR.
const DWORD kGreen = 0x66FF66;
const DWORD kRed = 0x6666FF;
const DWORD kYellow = 0x66FFFF;

// Rows are laid out for a HUD 768 pixels high and scaled with its height; the factor is slightly less than
// 1/768, which puts some rows a pixel higher than an exact scale would.
const double kRowScale = 0.00130208;
const double kWideAspect = 0.7284;  // H / W below this counts as a wide HUD

class Overlay {
 public:
  Overlay(oapi::Sketchpad *skp, int x, int y0, double scale) : skp_(skp), x_(x), y0_(y0), scale_(scale) {}

  void Line(int row, DWORD colour, const char *text) {
    skp_->SetTextColor(colour);
    Text(row, text);
  }
  // A second text on a row, in the colour the row has.
  void Text(int row, const char *text) {
    skp_->Text(x_, y0_ + static_cast<int>(row * scale_), text, static_cast<int>(std::strlen(text)));
  }

 private:
  oapi::Sketchpad *skp_;
  int x_, y0_;
  double scale_;
};

bool Closing(int state) { return state == MECH_CLOSED || state == MECH_CLOSING; }

}  // namespace

bool kq2_capsule::clbkDrawHUD(int mode, const HUDPAINTSPEC *hps, oapi::Sketchpad *skp) {
  VESSEL3::clbkDrawHUD(mode, hps, skp);
  const double s = hps->H * kRowScale;
  int x0 = 0, y0 = 0;
  if (static_cast<double>(hps->H) / hps->W < kWideAspect) {
    x0 = 10 * (16 * hps->W / 1024);
    y0 = static_cast<int>(-88 * s);
  }
  if (oapiCockpitMode() == COCKPIT_VIRTUAL) return true;

  Overlay hud(skp, x0 + 10, y0, s);
  char text[64];
  if (abort_state == ABORT_READY) hud.Line(152, kRed, "A = ABORT");
  std::snprintf(text, sizeof text, "Remaining dV = %0.2f m/s", RemainingDeltaV());
  hud.Line(168, kGreen, text);
  std::snprintf(text, sizeof text, "Payload Mass %0.1fkg", payload_mass);
  hud.Line(184, kGreen, text);
  std::snprintf(text, sizeof text, "W = Set Ballast %0.1fkg", ballast_mass);
  hud.Line(200, kGreen, text);
  hud.Line(216, kGreen, "P = Add Payload");
  hud.Line(232, kGreen, Closing(nose_hatch_state) ? "K = Open Nose Hatch" : "K = Close Nose Hatch");
  hud.Line(248, kGreen, Closing(side_hatch_state) ? "G = Open Side Hatch" : "G = Close Side Hatch");
  hud.Line(264, kGreen, "J = Jettison Payload");
  if (trunk_jettisoned == 0) hud.Line(280, kGreen, "M = Jettison Trunk");
  hud.Line(296, kGreen, Closing(nose_cone_state) ? "B = Open Nose Cone" : "B = Close Nose Cone");
  if (Closing(ring_state)) {
    hud.Line(312, kGreen, "V = Extend Docking Ring");
  } else if (ring_state == MECH_OPENING || ring_state == MECH_OPEN) {
    hud.Line(312, kGreen, "V = Retract Docking Ring");
  }
  hud.Line(328, kGreen, "N/Ctrl+N = Toggle Cockpit View");
  if (rcs_reentry_mode == 0) {
    hud.Line(344, kGreen, "D = Roll/Yaw RCS: Normal");
  } else {
    hud.Line(344, kYellow, "D = Roll/Yaw RCS: Reentry");
  }
  // The status follows its label on the same row: twenty blanks place it after the label.
  hud.Line(360, kGreen, "L = Arm/Safe Chutes:");
  if (drogue_state != DROGUE_STOWED) {
    hud.Text(360, "                    Deployed");
  } else if (chutes_armed == 0) {
    hud.Text(360, "                    Safe");
  } else if (chutes_armed == 1) {
    hud.Line(360, kRed, "                    Armed");
  }
  hud.Line(376, kGreen, "Ctrl+8 = Cabin Lighting");
  hud.Line(392, kGreen, "1/2/3 = Nav.Beacons/Fwd.Light_1/Fwd.Light_2");
  hud.Line(408, kGreen, "Ctrl+1-7 = Panel Btn.Covers/Switch");
  return true;
}

// The rocket equation over what is left in the tank, at the thrusters' exhaust velocity.
double kq2_capsule::RemainingDeltaV() {
  const double empty = GetEmptyMass();
  return kq2::kThrusterIsp * std::log((GetPropellantMass(ph_main) + empty) / empty);
}
