// Pictures from the capsule's cockpit, read back: the button labels of displays 0 .. 2 legible beside their
// buttons at the pilot's eye point and nowhere else, and what each eye point looks at.
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/capsule/descent_support.h"
#include "view_picture.h"

namespace {

using kq2test::DescentFixture;
using kq2test::Inspect;
using kq2test::Press;

// The displays' button areas as the cockpit registers them: top left, top right, bottom left [m].
struct DisplayArea {
  VECTOR3 tl, tr, bl;
  VECTOR3 At(double u, double v) const { return tl + (tr - tl) * u + (bl - tl) * v; }
};
const DisplayArea kDisplays[3] = {
    {_V(-0.373, 0.706, 2.302), _V(-0.187, 0.706, 2.302), _V(-0.373, 0.594, 2.288)},
    {_V(0.186, 0.706, 2.302), _V(0.372, 0.706, 2.302), _V(0.186, 0.594, 2.288)},
    {_V(-0.093, 0.706, 2.302), _V(0.093, 0.706, 2.302), _V(-0.093, 0.594, 2.288)},
};

// The labels' pale green (0xE1FFD8) as lit in the picture, told from the grey panel, the blue screens, the red
// covers and the cabin's colours by its green standing out.
bool LabelPixel(uint32_t c) {
  const int r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
  return g > 60 && 2 * g - r - b > 16;
}
float Greenness(uint32_t c) {
  const int r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
  return std::max(0, 2 * g - r - b) / 80.f;
}

struct Box {
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  void Add(double x, double y) { x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y); }
  bool Holds(double x, double y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
  double W() const { return x1 - x0 + 1; }
  double H() const { return y1 - y0 + 1; }
};

// A candidate text as the picture would show it, 0 .. 1 a pixel of a w x h window: in the labels' font, grey
// antialiased without hinting, its ink `ink_h` pixels high with its top left at (ox, oy), each pixel the mean of
// 4 x 4 samples as the picture's are. `ink_w` is its ink's width.
std::vector<float> Drawn(const std::string &text, double ink_h, double ox, double oy, int w, int h, double &ink_w) {
  const int k4 = 4;
  cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_A8, w * k4, h * k4);
  cairo_t *cr = cairo_create(s);
  runner::SetSteadyFontOptions(cr);
  cairo_select_font_face(cr, "Arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 100);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, text.c_str(), &ext);
  const double k = ink_h / ext.height;
  ink_w = ext.width * k;
  cairo_set_font_size(cr, 100 * k * k4);
  cairo_move_to(cr, (ox - ext.x_bearing * k) * k4, (oy - ext.y_bearing * k) * k4);
  cairo_show_text(cr, text.c_str());
  cairo_surface_flush(s);
  const unsigned char *d = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  std::vector<float> out(static_cast<size_t>(w) * h);
  for (int y = 0; y < h * k4; ++y)
    for (int x = 0; x < w * k4; ++x) out[static_cast<size_t>(y / k4) * w + x / k4] += d[y * stride + x] / (255.f * k4 * k4);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return out;
}

double Correlation(const std::vector<float> &a, const std::vector<float> &b) {
  double ma = 0, mb = 0;
  for (size_t i = 0; i < a.size(); ++i) ma += a[i], mb += b[i];
  ma /= a.size(), mb /= b.size();
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < a.size(); ++i) ab += (a[i] - ma) * (b[i] - mb), aa += (a[i] - ma) * (a[i] - ma), bb += (b[i] - mb) * (b[i] - mb);
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

// How well `text` matches the picture's green inside `ink` (its best alignment within a pixel), and how wide its
// ink would be at the height seen.
double Match(const runner::Picture &p, const Box &ink, const std::string &text, double &ink_w) {
  const int margin = 2, x0 = static_cast<int>(ink.x0) - margin, y0 = static_cast<int>(ink.y0) - margin;
  const int w = static_cast<int>(ink.W()) + 2 * margin, h = static_cast<int>(ink.H()) + 2 * margin;
  std::vector<float> seen(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int px = std::clamp(x0 + x, 0, p.width - 1), py = std::clamp(y0 + y, 0, p.height - 1);
      seen[static_cast<size_t>(y) * w + x] = Greenness(p.At(px, py));
    }
  double best = -2;
  for (double dh : {-0.5, 0.0, 0.5})
    for (double dx = -0.75; dx <= 0.76; dx += 0.25)
      for (double dy = -0.75; dy <= 0.76; dy += 0.25) {
        double wd = 0;
        const double score = Correlation(seen, Drawn(text, ink.H() + dh, margin + dx, margin + dy, w, h, wd));
        if (score > best) best = score, ink_w = wd;
      }
  return best;
}

class CockpitPicture : public DescentFixture {
 protected:
  // The font caches go with the test, as with every picture of the runner's.
  void TearDown() override {
    cairo_debug_reset_static_data();
    FcFini();
  }
  void EnterVc() {
    world_->SetCockpitMode(COCKPIT_VIRTUAL);
    ASSERT_TRUE(world_->LoadVirtualCockpit(0));
  }
  runner::ViewOptions Options(int w, int h) const {
    runner::ViewOptions o;
    o.cockpit = true;
    o.fov = 60;
    o.width = w, o.height = h;
    return o;
  }
};

// From a pilot's eye point, 60 degrees high on a 1920 x 1080 screen: every label of the displays in the picture
// is found beside its button (its row, between the button and the screen) and read back, unstretched, and no
// label's green shows anywhere else: not at the other column's inner edge, not by a button without a label. The
// pilot's own display and the middle one are wholly in the picture (display 1's outer column is beyond the
// picture's edge from the left seat).
TEST_F(CockpitPicture, EveryLabelIsLegibleBesideItsButtonAndNowhereElse) {
  EnterVc();
  // Orbit on display 0; docking, with two buttons left empty before its right column, on 1; surface on 2.
  oapiSendMFDKey(0, OAPI_KEY_ESCAPE);
  oapiSendMFDKey(1, OAPI_KEY_ESCAPE);
  for (int i = 0; i < 5; ++i) oapiSendMFDKey(1, OAPI_KEY_F1);
  oapiSendMFDKey(2, OAPI_KEY_ESCAPE);
  oapiSendMFDKey(2, OAPI_KEY_F1);
  ASSERT_EQ(oapiGetMFDMode(1), MFD_DOCKING);
  ASSERT_EQ(oapiGetMFDMode(2), MFD_SURFACE);
  world_->Step();  // the labels are redrawn at the end of the frame
  std::set<std::string> candidates;  // every label a built-in mode has
  for (int mode = 1; mode <= BUILTIN_MFD_MODES; ++mode)
    for (int b = 0; b < 12; ++b)
      if (const char *l = sim::MfdButtonLabel(mode, b)) candidates.insert(l);

  for (int view = 0; view < 2; ++view) {
    SCOPED_TRACE("eye point " + std::to_string(view));
    if (view > 0) {
      ASSERT_EQ(Press(*world_, OAPI_KEY_N), 1);
    }
    const runner::ViewOptions o = Options(1920, 1080);
    const runner::Picture p = runner::DrawView(*world_, o);
    const runner::ViewCamera cam = runner::MakeViewCamera(*world_, o);
    std::vector<Box> boxes;  // where labels may be
    int read[3] = {};
    for (int d = 0; d < 3; ++d) {
      for (int column = 0; column < 2; ++column) {
        for (int row = 0; row < 6; ++row) {
          const char *label = oapiMFDButtonLabel(d, 6 * column + row);
          if (!label) break;  // the capsule ends a column at its first missing label
          const std::string what =
              "display " + std::to_string(d) + " button " + std::to_string(6 * column + row) + " " + label;
          // The quarter of the display's width on the button's side, over the button's row.
          Box box;
          const double u0 = column == 0 ? 0 : 0.7, u1 = column == 0 ? 0.3 : 1;
          bool inside = true;
          for (double u : {u0, u1})
            for (double v : {row / 6.0, (row + 1) / 6.0}) {
              double x, y;
              inside &= cam.Project(kDisplays[d].At(u, v), x, y) && x >= 0 && y >= 0 && x < p.width && y < p.height;
              box.Add(x, y);
            }
          boxes.push_back(box);
          if (!inside) continue;
          Box ink;
          int count = 0;
          for (int y = static_cast<int>(box.y0); y <= box.y1; ++y)
            for (int x = static_cast<int>(box.x0); x <= box.x1; ++x)
              if (LabelPixel(p.At(x, y))) ink.Add(x, y), ++count;
          ASSERT_GE(count, 8) << what << ": not in the picture";
          // Beside the button: between the button (6 % in from the edge) and the screen (20 %), mid-row.
          double bx, sx, cy, y_;
          const double row_mid = (row + 0.5) / 6;
          cam.Project(kDisplays[d].At(column == 0 ? 0.06 : 0.94, row_mid), bx, cy);
          cam.Project(kDisplays[d].At(column == 0 ? 0.2 : 0.8, row_mid), sx, y_);
          const double mid_x = (ink.x0 + ink.x1) / 2, mid_y = (ink.y0 + ink.y1) / 2;
          EXPECT_GT(mid_x, std::min(bx, sx)) << what;
          EXPECT_LT(mid_x, std::max(bx, sx)) << what;
          EXPECT_NEAR(mid_y, cy, box.H() / 4) << what;
          // Read back: the candidate that matches best is the label, and it matches well, at its width. From the
          // right seat the left display is seen too much at a slant for that.
          ++read[d];
          if (view == 1 && d == 0) continue;
          std::string best;
          double best_score = -2, best_w = 0;
          for (const std::string &c : candidates) {
            double w = 0;
            const double score = Match(p, ink, c, w);
            if (score > best_score) best = c, best_score = score, best_w = w;
          }
          EXPECT_EQ(best, label) << what << " read as " << best << " (" << best_score << ")";
          EXPECT_GT(best_score, 0.7) << what;
          // At its size: as wide for its height as the text drawn flat (a label stretched twice shows here).
          EXPECT_NEAR(ink.W() / best_w, 1, 0.25) << what << ": " << ink.W() << " x " << ink.H();
        }
      }
    }
    EXPECT_EQ(read[2], 4) << "the middle display's labels";
    EXPECT_EQ(read[view], view == 0 ? 8 : 6) << "the pilot's own display's labels";
    int stray = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        if (LabelPixel(p.At(x, y)) &&
            std::none_of(boxes.begin(), boxes.end(), [&](const Box &b) { return b.Holds(x, y); }))
          ++stray;
    EXPECT_EQ(stray, 0) << "label green outside the labels' places";
  }
}

// What each eye point looks at, read from the surfaces the picture shows: the pilots' seats their displays (and
// the middle one) whole in the picture, the outer seat its side console with the panel beside it, the middle
// eye the nose hatch, the lowest one the crew in their seats; the generic cockpit shows none of the capsule.
TEST_F(CockpitPicture, EachEyePointLooksAtWhatItsSeatGives) {
  const uint32_t capsule = static_cast<uint32_t>(Inspect(*v_).mi_capsule()) + 1;
  auto id = [capsule](UINT group) { return capsule << 16 | group; };
  struct Case {
    int view;
    std::vector<UINT> whole;  // groups wholly in the picture (none cut by its edge)
    std::vector<UINT> centre;  // one of these at the middle of the picture (any, if none)
    std::vector<UINT> shown;   // groups each showing at least a little
  };
  const std::vector<UINT> hatch = {32, 34, 35, 36, 37, 40, 41, 42, 43, 124, 125};
  const Case cases[] = {
      {0, {64, 65}, {64, 67, 72, 74}, {70}},
      {1, {66, 65}, {66, 68, 72, 74}, {70}},
      {2, {}, {126}, {70}},
      {3, {}, hatch, {45}},
      {4, {}, {}, {79, 80}},
  };
  EnterVc();
  for (const Case &c : cases) {
    SCOPED_TRACE("view " + std::to_string(c.view));
    if (c.view > 0) {
      ASSERT_EQ(Press(*world_, OAPI_KEY_N), 1);
    }
    ASSERT_EQ(Inspect(*v_).crew().cockpit_view, c.view);
    const runner::Picture p = runner::DrawView(*world_, Options(480, 270));
    std::map<uint32_t, int> count;
    std::set<uint32_t> at_edge;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        ++count[p.SurfaceAt(x, y)];
        if (x == 0 || y == 0 || x == p.width - 1 || y == p.height - 1) at_edge.insert(p.SurfaceAt(x, y));
      }
    for (UINT g : c.whole) {
      EXPECT_GT(count[id(g)], 200) << "group " << g;
      EXPECT_FALSE(at_edge.count(id(g))) << "group " << g << " cut by the picture's edge";
    }
    for (UINT g : c.shown) EXPECT_GT(count[id(g)], 0) << "group " << g;
    if (c.view == 4) {
      int crew = 0;  // the crew figures are the meshes before the capsule's
      for (const auto &[surface, n] : count) crew += surface && (surface >> 16) < capsule ? n : 0;
      EXPECT_GT(crew, 100) << "the crew in their seats";
    }
    const uint32_t middle = p.SurfaceAt(p.width / 2, p.height / 2);
    if (!c.centre.empty()) {
      EXPECT_TRUE(std::any_of(c.centre.begin(), c.centre.end(), [&](UINT g) { return middle == id(g); }))
          << "the middle shows mesh " << (middle >> 16) - 1 << " group " << (middle & 0xFFFF);
    }
  }
  world_->SetCockpitMode(COCKPIT_GENERIC);
  ASSERT_TRUE(world_->EnterCockpit(COCKPIT_GENERIC));
  const runner::Picture generic = runner::DrawView(*world_, Options(160, 90));
  EXPECT_TRUE(std::all_of(generic.surface.begin(), generic.surface.end(), [](uint32_t s) { return s == 0; }))
      << "the generic cockpit shows the outside, none of the capsule";
}

}  // namespace
