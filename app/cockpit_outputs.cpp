/*
 * Turns the cockpit options of the command line into checked settings, then acts on them during a
 * flight. The option texts are bound to members when declared, and a later pass parses them,
 * throwing UsageError for what it cannot use. During the flight a session seats the crew, makes
 * due clicks before a step and takes the HUD and the view picture after it. Two flags and a click
 * index, shared by the session's methods, keep each of these from happening twice. Output failures
 * caught as sim::Error are collected, so the flight goes on. The session holds its options by
 * reference, so they must outlive it.
 */
#include "cockpit_outputs.h"

#include <cairo.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "numbers.h"
#include "options.h"
#include "outputs.h"
#include "plot_tools.h"
#include "sim/files/safe_file.h"
#include "text.h"

namespace runner {

namespace {

// The time is padded to nine characters with two decimals, so that log lines align: 12.5 gives "[
// 12.50 s] ".
std::string Stamp(double t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "[%9.2f s] ", t);
  return buf;
}

// On failure `value` keeps what it held, so callers must look at the result before using it.
bool ParseNumber(const std::string &s, double &value) {
  const auto v = ParseDecimal(s);
  if (v) value = *v;
  return v.has_value();
}

// Parsed as a decimal first and then tested for a fraction. The bound of 1e6 either way keeps the
// cast to int in range, and also turns away an infinity; a NaN fails the comparison with its own
// floor.
bool ParseWhole(const std::string &s, int &value) {
  double d = 0;
  if (!ParseNumber(s, d) || d != std::floor(d) || std::fabs(d) > 1e6) return false;
  value = static_cast<int>(d);
  return true;
}

// A check for CLI11: a decimal number from `lo` to `hi`.
std::function<std::string(const std::string &)> Within(double lo, double hi) {
  // The bounds are captured by value because CLI11 calls the check long after this function has
  // returned. An empty string means the text passed; anything else is the error shown. Both bounds
  // themselves are accepted.
  return [lo, hi](const std::string &text) -> std::string {
    const auto v = ParseDecimal(text);
    if (v && *v >= lo && *v <= hi) return "";
    return "wanted a number from " + Format("%g", lo) + " to " + Format("%g", hi) + ", not \"" + text + "\"";
  };
}

// Empty parts are kept, so n separators give n + 1 parts: "5::0.5:1" gives four, the second empty.
// Callers can therefore check the form by the count alone and leave an empty part to the number
// parser.
std::vector<std::string> Split(const std::string &s, char sep) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at; (at = s.find(sep, from)) != std::string::npos; from = at + 1)
    parts.push_back(s.substr(from, at - from));
  // What follows the last separator, or the whole text when there is none; the result has at least
  // one part.
  parts.push_back(s.substr(from));
  return parts;
}

// The largest HUD a picture is made of; beyond it the size is surely a typing error.
const int kMaxHudEdge = 16384;  // [px]
// The largest picture of the vessels; with a colour, a depth and a surface a pixel it takes 320 MiB at this size.
const int kMaxViewEdge = 4096;  // [px]

}  // namespace

TimedClick ParseTimedClick(const std::string &arg) {
  const std::vector<std::string> p = Split(arg, ':');
  TimedClick c{};
  // The count is checked before any part is indexed. "12.5:3:0.5:0.25" becomes area 3 at 12.5 s,
  // halfway across and a quarter of the way down.
  if (p.size() != 4) throw UsageError("--click \"" + arg + "\" is not of the form T:AREA:U:V");
  if (!ParseNumber(p[0], c.t) || c.t < 0)
    throw UsageError("--click \"" + arg + "\": \"" + p[0] + "\" is not a time in seconds");
  if (!ParseWhole(p[1], c.area)) throw UsageError("--click \"" + arg + "\": \"" + p[1] + "\" is not an area number");
  if (!ParseNumber(p[2], c.u) || !ParseNumber(p[3], c.v) || c.u < 0 || c.u > 1 || c.v < 0 || c.v > 1)
    throw UsageError("--click \"" + arg + "\": U and V lie between 0 and 1");
  return c;
}

// CLI11 writes into these members while it parses, so this object must stay alive and in place
// until then. Sizes, directions and times are kept as text here and converted in Finish, which
// must run after the parse.
void CockpitCommandLine::Add(CLI::App &app) {
  app.add_option("--cockpit", mode_, "cockpit the crew flies in: generic, panel (2-D panel) or vc (virtual cockpit)")
      ->capture_default_str()
      ->check(CLI::IsMember({"generic", "panel", "vc"}));
  app.add_option("--click", clicks_,
                 "T:AREA:U:V clicks virtual-cockpit area AREA at simulation time T [s], at U (0 left .. 1 right) "
                 "and V (0 top .. 1 bottom) within it (repeatable; needs --cockpit vc)")
      ->type_name("T:AREA:U:V");
  app.add_flag("--visual", visual_, "give every vessel a visual (device meshes, as when it is in view)");
  app.add_option("--hud-size", hud_size_, "WxH of the HUD surface [px]")->capture_default_str()->type_name("WxH");
  app.add_option("--hud-text", hud_text_, "write the HUD's texts to this file, one per line: x y 0xBBGGRR text")
      ->type_name("FILE.txt");
  app.add_option("--hud-png", hud_png_, "draw the HUD's texts into this PNG picture")->type_name("FILE.png");
  app.add_option("--hud-at", hud_at_, "simulation time [s] at which the HUD is taken; default: the end of the flight")
      ->check(Seconds(false))
      ->type_name("SECONDS");
  app.add_option("--view-png", view_png_,
                 "draw the focus vessel and the vessels near it, posed by their animations, into this PNG picture")
      ->type_name("FILE.png");
  app.add_option("--view-at", view_at_, "simulation time [s] at which the picture is taken; default: the end")
      ->check(Seconds(false))
      ->type_name("SECONDS");
  app.add_option("--view-from", view_from_,
                 "direction from the focus vessel to the camera, in the vessel's frame (+z forward, +y up)")
      ->capture_default_str()
      ->type_name("X,Y,Z");
  app.add_option("--view-target", view_target_, "the point the camera looks at, in the focus vessel's frame [m]")
      ->capture_default_str()
      ->type_name("X,Y,Z");
  app.add_option("--view-up", view_up_, "the direction, in the focus vessel's frame, that is up in the picture")
      ->capture_default_str()
      ->type_name("X,Y,Z");
  app.add_option("--view-distance", view_distance_, "camera's distance from the point it looks at [m]")
      ->capture_default_str()
      ->check(Within(0.1, 1e5))
      ->type_name("METRES");
  app.add_option("--view-size", view_size_, "WxH of the picture [px]")->capture_default_str()->type_name("WxH");
  app.add_option("--view-fov", view_fov_, "vertical field of view [deg]")
      ->capture_default_str()
      ->check(Within(5.0, 120.0))
      ->type_name("DEGREES");
  app.add_flag("--view-cockpit", view_cockpit_,
               "take the picture from the focus vessel's cockpit camera (where the vessel puts it for the cockpit of "
               "--cockpit; the capsule's N steps its eye points), as that cockpit shows the vessel");
  app.add_option("--view-sun", view_sun_,
                 "direction towards the Sun in the focus vessel's frame (the stand-in has no Sun); default: from "
                 "above and behind the camera")
      ->type_name("X,Y,Z");
}

void CockpitCommandLine::Finish(CockpitOptions &o) const {
  // The IsMember check in Add admits three words only, so what is neither "vc" nor "panel" here is
  // "generic".
  o.mode = mode_ == "vc" ? COCKPIT_VIRTUAL : mode_ == "panel" ? COCKPIT_PANELS : COCKPIT_GENERIC;
  // Clicks land on the virtual cockpit's areas only: outside it they would be lost without a word.
  if (!clicks_.empty() && o.mode != COCKPIT_VIRTUAL) throw UsageError("--click needs --cockpit vc");
  for (const std::string &c : clicks_) o.clicks.push_back(ParseTimedClick(c));
  // BeforeStep stops at the first click that is not yet due, so the list must ascend in time. The
  // stable sort keeps clicks of the same time in the order they were given.
  std::stable_sort(o.clicks.begin(), o.clicks.end(), [](auto &a, auto &b) { return a.t < b.t; });
  o.visual = visual_;
  const std::vector<std::string> wh = Split(hud_size_, 'x');
  // The size test comes first so that wh[1] exists when it is read. "1024x768" splits into 1024
  // and 768; a missing side, a fraction or a zero is refused.
  if (wh.size() != 2 || !ParseWhole(wh[0], o.hud_width) || !ParseWhole(wh[1], o.hud_height) || o.hud_width < 1 ||
      o.hud_height < 1 || o.hud_width > kMaxHudEdge || o.hud_height > kMaxHudEdge)
    throw UsageError("--hud-size \"" + hud_size_ + "\" is not WxH in pixels (1 to 16384 each)");
  o.hud_text = hud_text_;
  o.hud_png = hud_png_;
  // Left unset when no time was given, which the session takes as the end of the flight.
  if (!hud_at_.empty()) o.hud_at = ParseDecimal(hud_at_);
  o.view.png = view_png_;
  o.view.cockpit = view_cockpit_;
  if (!view_at_.empty()) o.view.at = ParseDecimal(view_at_);
  // The fallbacks repeat the members' default texts, "12" here and "40" for the field of view;
  // change them together.
  o.view.distance = ParseDecimal(view_distance_).value_or(12);
  o.view.fov = ParseDecimal(view_fov_).value_or(40);
  // A vector of almost no length points nowhere and is refused. The result is not scaled to unit
  // length: "0,0,5" stays 5 long.
  auto direction = [](const std::string &option, const std::string &text) {
    const std::vector<std::string> p = Split(text, ',');
    VECTOR3 d{};
    if (p.size() != 3 || !ParseNumber(p[0], d.x) || !ParseNumber(p[1], d.y) || !ParseNumber(p[2], d.z) ||
        length(d) < 1e-9)
      throw UsageError(option + " \"" + text + "\" is not a direction X,Y,Z");
    return d;
  };
  o.view.from = direction("--view-from", view_from_);
  o.view.up = direction("--view-up", view_up_);
  {
    // Parsed apart from the directions because this is a point: 0,0,0, the vessel's own origin and
    // the default, must be accepted here.
    const std::vector<std::string> p = Split(view_target_, ',');
    if (p.size() != 3 || !ParseNumber(p[0], o.view.target.x) || !ParseNumber(p[1], o.view.target.y) ||
        !ParseNumber(p[2], o.view.target.z))
      throw UsageError("--view-target \"" + view_target_ + "\" is not a point X,Y,Z");
  }
  // Without the option the sun stays unset, which stands for the default described in its help
  // text.
  if (!view_sun_.empty()) o.view.sun = direction("--view-sun", view_sun_);
  const std::vector<std::string> vwh = Split(view_size_, 'x');
  if (vwh.size() != 2 || !ParseWhole(vwh[0], o.view.width) || !ParseWhole(vwh[1], o.view.height) ||
      o.view.width < 1 || o.view.height < 1 || o.view.width > kMaxViewEdge || o.view.height > kMaxViewEdge)
    throw UsageError("--view-size \"" + view_size_ + "\" is not WxH in pixels (1 to 4096 each)");
}

void WriteHudText(const sim::HudFrame &frame, const std::filesystem::path &file) {
  std::string text;
  for (const sim::HudText &t : frame.texts) {
    char head[48];
    // The longest head, two ints of 11 characters and eight hexadecimal digits, takes 35
    // characters and fits. Green text at 10, 20 starts "10 20 0x00FF00 ".
    std::snprintf(head, sizeof head, "%d %d 0x%06X ", t.x, t.y, static_cast<unsigned>(t.colour));
    text += head + t.text + "\n";
  }
  sim::WriteFileSafely(file, text);
}

void WriteHudPicture(const sim::HudFrame &frame, const std::filesystem::path &file) {
  const int w = frame.spec.W, h = frame.spec.H;
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t *cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0.05, 0.07, 0.1);  // a night sky behind the HUD
  cairo_paint(cr);
  // A fixed-pitch font about one fiftieth of the HUD's height, as the simulator's HUD has: HUD texts align
  // columns with blanks. Text is placed by the top left of its cell.
  cairo_select_font_face(cr, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  // A HUD 768 pixels high gets a 15.36 pixel font; below a height of 400 the floor of 8 keeps the
  // texts legible.
  cairo_set_font_size(cr, std::max(8.0, h / 50.0));
  cairo_font_extents_t font;
  cairo_font_extents(cr, &font);
  for (const sim::HudText &t : frame.texts) {
    const DWORD c = t.colour;  // 0xBBGGRR
    // Red is in the lowest byte, so 0x0000FF draws pure red; cairo wants each channel from 0 to 1.
    cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
    // Cairo places text by its baseline, so the font's ascent is added to get there from the
    // cell's top.
    cairo_move_to(cr, t.x, t.y + font.ascent);
    cairo_show_text(cr, t.text.c_str());
  }
  plot::Finish(surface, cr, file);
}

// The cockpit mode is not passed on here; CockpitSession::Start gives it to the World itself.
void ConfigureCockpit(const CockpitOptions &options, sim::WorldConfig &config) {
  config.auto_visuals = options.visual;
  config.hud_width = options.hud_width;
  config.hud_height = options.hud_height;
}

void CockpitSession::Start(sim::World &world) {
  world.EnterCockpit(options_.mode);
  // A time already reached, such as --hud-at 0, is served before the first step. The 1e-9 s
  // allowance keeps rounding in the simulation time from delaying it by a step.
  if (options_.hud_at && *options_.hud_at <= world.SimTime() + 1e-9) TakeHud(world);
  if (options_.view.at && *options_.view.at <= world.SimTime() + 1e-9) TakeView(world);
}

void CockpitSession::BeforeStep(sim::World &world) {
  const double now = world.SimTime() + 1e-9;
  // The index only moves forward, so a click is made once, and clicks that fall due together are
  // all made before the same step.
  for (; next_click_ < options_.clicks.size() && options_.clicks[next_click_].t <= now; ++next_click_) {
    const TimedClick &c = options_.clicks[next_click_];
    // A click the cockpit does not take still counts as made: it is logged as such and not tried
    // again.
    const bool taken = world.ClickVirtualCockpit(c.area, PANEL_MOUSE_LBDOWN, _V(c.u, c.v, 0));
    char line[96];
    std::snprintf(line, sizeof line, "click: area %d at u %.3g, v %.3g", c.area, c.u, c.v);
    out_ << Stamp(world.SimTime()) << line << (taken ? "" : " (not taken by the cockpit)") << "\n";
  }
}

// Taken after the first step that ends at or past the asked time: with steps of 0.1 s, --hud-at
// 0.25 gives the HUD of 0.3 s.
void CockpitSession::AfterStep(sim::World &world) {
  if (!hud_taken_ && options_.hud_at && *options_.hud_at <= world.SimTime() + 1e-9) TakeHud(world);
  if (!view_taken_ && options_.view.at && *options_.view.at <= world.SimTime() + 1e-9) TakeView(world);
}

void CockpitSession::Finish(sim::World &world) {
  // Covers both no time given and a time the flight never reached; either way the last state is
  // what gets drawn.
  if (!hud_taken_) TakeHud(world);
  if (!view_taken_) TakeView(world);
  // BeforeStep leaves the index at the first click not made, so the rest of the list is exactly
  // what was missed.
  for (size_t i = next_click_; i < options_.clicks.size(); ++i) {
    out_ << "Click on area " << options_.clicks[i].area << " at " << options_.clicks[i].t
         << " s was not made: the flight ended first.\n";
  }
}

void CockpitSession::TakeHud(sim::World &world) {
  // Set before anything can fail or return early, so that neither a failed write nor a run without
  // HUD files brings a second attempt.
  hud_taken_ = true;
  if (options_.hud_text.empty() && options_.hud_png.empty()) return;
  // One frame serves both files, so the texts and the picture show the same moment.
  const sim::HudFrame frame = world.DrawHud();
  // A file that cannot be written does not stop the flight: the runner tells it at the end, with the rest.
  if (!options_.hud_text.empty()) {
    // Each file has its own try, so a failed text file does not cost the picture. Only sim::Error
    // is held back; other exceptions go on to the caller.
    try {
      WriteHudText(frame, options_.hud_text);
      out_ << Stamp(world.SimTime()) << "HUD texts written to " << options_.hud_text.string() << "\n";
    } catch (const sim::Error &e) {
      failures_.push_back(std::string("--hud-text: ") + e.what());
    }
  }
  if (!options_.hud_png.empty()) {
    try {
      WriteHudPicture(frame, options_.hud_png);
      out_ << Stamp(world.SimTime()) << "HUD picture written to " << options_.hud_png.string() << "\n";
    } catch (const sim::Error &e) {
      failures_.push_back(std::string("--hud-png: ") + e.what());
    }
  }
}

}  // namespace runner

namespace runner {

void CockpitSession::TakeView(sim::World &world) {
  view_taken_ = true;
  if (options_.view.png.empty()) return;
  // As the HUD's files: one that cannot be written is told at the end, with the rest.
  try {
    // Drawing happens inside the try as well, so a sim::Error raised while rendering is recorded
    // just like a failed write.
    WritePicture(DrawView(world, options_.view), options_.view.png);
    out_ << Stamp(world.SimTime()) << "picture written to " << options_.view.png.string() << "\n";
  } catch (const sim::Error &e) {
    failures_.push_back(std::string("--view-png: ") + e.what());
  }
}

}  // namespace runner
