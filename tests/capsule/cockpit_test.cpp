// The virtual cockpit and the camera: the eye points, what clbkLoadVC registers, the clicks and what they
// become, and the button labels drawn on the label textures.
#include <gtest/gtest.h>

#include <optional>

#include "sim/platform/platform.h"
#include "tests/capsule/descent_support.h"

namespace {

using kq2test::DescentFixture;
using kq2test::Inspect;
using kq2test::Press;

// Checks each component on its own to 1e-12, which forgives rounding but not a changed digit in a
// table. The checks are EXPECTs, so a loop over cases goes on after a failure, and `what` names
// the case that failed.
void ExpectVector(const VECTOR3 &a, const VECTOR3 &b, const std::string &what) {
  EXPECT_NEAR(a.x, b.x, 1e-12) << what;
  EXPECT_NEAR(a.y, b.y, 1e-12) << what;
  EXPECT_NEAR(a.z, b.z, 1e-12) << what;
}

class Cockpit : public DescentFixture {
 protected:
  // The cockpit mode is set before the position is loaded. A failed ASSERT here returns from this
  // helper only; the calling test carries on.
  void EnterVc() {
    world_->SetCockpitMode(COCKPIT_VIRTUAL);
    ASSERT_TRUE(world_->LoadVirtualCockpit(0));
  }
  // Asks for the mesh handle on each call, so the result belongs to the capsule `v_` points at
  // now.
  SURFHANDLE CapsuleTexture(DWORD idx) const { return oapiGetTextureHandle(Inspect(*v_).mesh_capsule(), idx); }
  sim::Gdi &Gdi() { return world_->platform().gdi(); }
};

TEST_F(Cockpit, EachViewHasItsEyePointInTheVirtualCockpitOnly) {
  struct Case {
    int mode, view;
    VECTOR3 offset, direction;
  };
  // Views 0 to 4 have eye points of their own. View 5 lies past them and falls back to the origin,
  // looking straight ahead. The last two rows use views 2 and 4, which do have eye points, to show
  // that the other cockpit modes ignore the view.
  const Case cases[] = {
      {COCKPIT_VIRTUAL, 0, _V(-0.273, 0.879, 1.815), _V(0, -0.406, 0.914)},
      {COCKPIT_VIRTUAL, 1, _V(0.243, 0.879, 1.815), _V(0, -0.406, 0.914)},
      {COCKPIT_VIRTUAL, 2, _V(-0.903, 0.516, 1.719), _V(0, -0.406, 0.914)},
      {COCKPIT_VIRTUAL, 3, _V(0, 0, 2.0), _V(0, 0, 1)},
      {COCKPIT_VIRTUAL, 4, _V(0, -1.041, 2.355), _V(0, 0.9, -0.4359)},
      {COCKPIT_VIRTUAL, 5, _V(0, 0, 0), _V(0, 0, 1)},
      {COCKPIT_GENERIC, 2, _V(0, 0, 0), _V(0, 0, 1)},
      {COCKPIT_PANELS, 4, _V(0, 0, 0), _V(0, 0, 1)},
  };
  for (const Case &c : cases) {
    const std::string what = std::to_string(c.mode) + " view " + std::to_string(c.view);
    Start();
    world_->SetCockpitMode(c.mode);
    // Writing the field directly lets the table reach view 5. The camera is read only after the F1
    // press, which has the capsule set it for this mode and view.
    Inspect(*v_).set_cockpit_view(c.view);
    ASSERT_EQ(Press(*world_, OAPI_KEY_F1), 1);
    const sim::CameraSettings &cam = v_->Camera();
    ExpectVector(cam.offset, c.offset, what);
    // The table's directions are rounded: (0, -0.406, 0.914) has length 1.000116, so its z becomes
    // 0.913894. Without `unit` the comparison would miss by about 1e-4, far outside the tolerance.
    ExpectVector(cam.direction, unit(c.direction), what);  // the simulator keeps it as a unit vector
    ExpectVector(Inspect(*v_).crew().camera_offset, c.offset, what);
    // The same limits hold for each row: 162 degrees to either side, 81 degrees up and down.
    EXPECT_DOUBLE_EQ(cam.left, 0.9 * PI);
    EXPECT_DOUBLE_EQ(cam.right, 0.9 * PI);
    EXPECT_DOUBLE_EQ(cam.up, 0.45 * PI);
    EXPECT_DOUBLE_EQ(cam.down, 0.45 * PI);
    const sim::CameraState &attach = world_->cockpit().camera;
    EXPECT_EQ(attach.target, v_->Handle());
    EXPECT_EQ(attach.mode, 0) << "mode 2 leaves the internal view as it was";
    EXPECT_EQ(attach.polar, 0);
    EXPECT_EQ(attach.azimuth, 0);
    EXPECT_FALSE(attach.transition);
    EXPECT_EQ(Inspect(*v_).crew().cockpit_view, c.view) << "the view is kept for the next virtual cockpit";
  }
}

// Entering the generic cockpit sets its camera, and the view chosen in the virtual cockpit stays.
TEST_F(Cockpit, TheGenericCockpitLooksAlongTheAxis) {
  EnterVc();
  // One press moves from view 0 to view 1, seen as the eye point's x going from -0.273 to 0.243.
  Press(*world_, OAPI_KEY_N);
  ExpectVector(v_->Camera().offset, _V(0.243, 0.879, 1.815), "view 1");
  EXPECT_TRUE(world_->EnterCockpit(COCKPIT_GENERIC));
  ExpectVector(v_->Camera().offset, _V(0, 0, 0), "generic");
  ExpectVector(v_->Camera().direction, _V(0, 0, 1), "generic");
  EXPECT_EQ(Inspect(*v_).crew().cockpit_view, 1);
  EXPECT_TRUE(world_->EnterCockpit(COCKPIT_VIRTUAL));
  ExpectVector(v_->Camera().offset, _V(0.243, 0.879, 1.815), "view 1 again");
}

TEST_F(Cockpit, LoadingTheVirtualCockpitRegistersLabelsClicksHudAndDisplays) {
  EnterVc();
  const sim::Cockpit &c = world_->cockpit();
  // Areas are found by position in this list, not by id, because ids 1, 2 and 3 occur twice: once
  // as label areas and once as click areas. Registration order therefore matters to all the
  // indices below.
  ASSERT_EQ(c.areas.size(), 3u + 16u);
  // The label areas first, each on its texture of the capsule mesh.
  const std::pair<int, DWORD> labels[] = {{3, 7}, {1, 9}, {2, 10}};
  // Each pair is an area id and a texture index. The id is the display number plus one: display 0
  // has area 1 and texture 9, display 2 has area 3 and texture 7.
  for (int i = 0; i < 3; ++i) {
    const sim::VcArea &a = c.areas[i];
    EXPECT_EQ(a.id, labels[i].first);
    // Needed beside the next check, which would also pass if both handles were null.
    EXPECT_NE(a.surface, nullptr);
    EXPECT_EQ(a.surface, CapsuleTexture(labels[i].second)) << a.id;
    EXPECT_EQ(a.rect.left, 22);
    EXPECT_EQ(a.rect.top, 0);
    EXPECT_EQ(a.rect.right, 164);
    EXPECT_EQ(a.rect.bottom, 472);
    EXPECT_EQ(a.draw_event, PANEL_REDRAW_USER);
    EXPECT_EQ(a.mouse_event, 0x55);
    EXPECT_EQ(a.bkmode, PANEL_MAP_BACKGROUND);
    EXPECT_FALSE(a.quadrilateral);
  }
  // Then the click areas, each with its quadrilateral.
  const int ids[] = {1, 2, 3, 4, 5, 6, 7, 11, 12, 13, 14, 15, 16, 17, 8, 9};
  for (int i = 0; i < 16; ++i) {
    const sim::VcArea &a = c.areas[3 + i];
    EXPECT_EQ(a.id, ids[i]);
    EXPECT_EQ(a.draw_event, PANEL_REDRAW_NEVER);
    EXPECT_EQ(a.mouse_event, 0x41);
    EXPECT_EQ(a.surface, nullptr);
    EXPECT_TRUE(a.quadrilateral) << a.id;
  }
  // ids[14] is area 8. In the same way 3 + 13 below is area 17 and 3 + 1 is area 2. Corners run
  // top left, top right, bottom left, bottom right.
  const sim::VcArea &strip = c.areas[3 + 14];
  ExpectVector(strip.corners[0], _V(-0.551, 0.5, 2.279), "strip top left");
  ExpectVector(strip.corners[1], _V(0.551, 0.5, 2.279), "strip top right");
  ExpectVector(strip.corners[2], _V(-0.551, 0.421, 2.269), "strip bottom left");
  ExpectVector(strip.corners[3], _V(0.551, 0.421, 2.269), "strip bottom right");
  ExpectVector(c.areas[3 + 13].corners[3], _V(0.522, 0.58, 2.285), "area 17 bottom right");
  ExpectVector(c.areas[3 + 1].corners[0], _V(0.186, 0.706, 2.302), "area 2 top left");

  ASSERT_TRUE(c.hud_registered);
  EXPECT_EQ(c.hud.nmesh, 2u + 6u);  // two crew figures first
  EXPECT_EQ(c.hud.ngroup, 0u);
  ExpectVector(c.hud.hudcnt, _V(-0.275, 0.88, 2.296), "HUD plate");
  EXPECT_DOUBLE_EQ(c.hud.size, 0.8);
  // Indexed by display number; the mesh groups are not in ascending order, so display 1 is group
  // 66 and display 2 is group 65.
  const DWORD groups[] = {64, 66, 65, 60, 61, 62, 63};
  for (int i = 0; i < 7; ++i) {
    const sim::MfdDisplay &m = c.mfds[i];
    ASSERT_TRUE(m.registered) << i;
    // The capsule's mesh follows the crew figures, so its index equals the crew count, here 2. A
    // different crew size shifts this number and the HUD's mesh index alike.
    EXPECT_EQ(m.spec.nmesh, 2u);
    EXPECT_EQ(m.spec.ngroup, groups[i]);
    EXPECT_EQ(m.spec.flag, 1u);
    EXPECT_EQ(m.spec.nbt1, 6);
    EXPECT_EQ(m.spec.nbt2, 6);
    EXPECT_EQ(m.spec.pos.right, 0);
  }
  EXPECT_FALSE(c.mfds[7].registered);
  ExpectVector(v_->Camera().offset, _V(-0.273, 0.879, 1.815), "view 0");
}

// The button spacing follows the display texture's size, in whole pixels.
TEST_F(Cockpit, DisplayButtonsAreSpacedForTheTextureSize) {
  kq2test::ScratchRoot root;
  // The numbers agree with a sixth and a seventh of the size, fractions dropped: 256 / 6 = 42.67
  // gives 42 and 256 / 7 = 36.57 gives 36. Doubling the values for 256 would give 84 and 72, not
  // the 85 and 73 expected for 512.
  for (auto [size, yofs, ydist] : {std::tuple{256, 42, 36}, std::tuple{512, 85, 73}, std::tuple{1024, 170, 146}}) {
    // The size has to be in the file before Start is given this root, so each size gets its own
    // start.
    root.Write("Orbiter.cfg", "VCMfdSize = " + std::to_string(size) + "\n");
    Start(0.02, root.path());
    EnterVc();
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(world_->cockpit().mfds[i].spec.bt_yofs, yofs) << size;
      EXPECT_EQ(world_->cockpit().mfds[i].spec.bt_ydist, ydist) << size;
    }
  }
}

TEST_F(Cockpit, AnotherCockpitPositionGetsOnlyLabelsAndTheCamera) {
  world_->SetCockpitMode(COCKPIT_VIRTUAL);
  // False does not mean that nothing was done: the three label areas and the camera are still set
  // up, as checked below.
  EXPECT_FALSE(world_->LoadVirtualCockpit(1));
  const sim::Cockpit &c = world_->cockpit();
  ASSERT_EQ(c.areas.size(), 3u);
  for (const sim::VcArea &a : c.areas) EXPECT_EQ(a.draw_event, PANEL_REDRAW_USER);
  EXPECT_FALSE(c.hud_registered);
  for (const sim::MfdDisplay &m : c.mfds) EXPECT_FALSE(m.registered);
  EXPECT_EQ(c.camera.attach_calls, 1);
  ExpectVector(v_->Camera().offset, _V(-0.273, 0.879, 1.815), "view 0");
}

// What a click at (u, v) becomes: a display button, a display's own key, a crew key with Control, or nothing.
TEST_F(Cockpit, ClicksBecomeButtonsDisplayKeysOrCrewKeys) {
  // This local type hides the key-press helper of the same name for the rest of the test.
  struct Press {
    int mfd, button;
  };
  struct Key {
    int mfd;
    DWORD key;
  };
  struct Case {
    int area;
    double u, v;
    std::optional<Press> press;
    std::optional<Key> mfd_key;
    DWORD crew_key;  // sent with Control held; 0 for none
  };
  // Areas 1 to 7 press buttons on displays 0 to 6: v picks the row, and u above 0.5 adds 6, so
  // area 7 at (0.99, 0.5) is row 2 + 6 = button 8. Areas 11 to 17 send a key to display area - 11;
  // 11 and 13 choose it by u, 14 and 17 by v. On area 8, u at 0.45 and 0.55 falls in a gap between
  // keys 3 and 4.
  const Case cases[] = {
      {2, 0.5, 0.0, Press{1, 0}, {}, 0},
      {2, 0.51, 0.0, Press{1, 6}, {}, 0},
      {2, 0.5, 1.0, Press{1, 5}, {}, 0},
      {2, 0.51, 1.0, Press{1, 11}, {}, 0},
      {1, 0.2, 0.4, Press{0, 2}, {}, 0},
      {7, 0.99, 0.5, Press{6, 8}, {}, 0},
      {8, 0.45, 0.5, {}, {}, 0},
      {8, 0.55, 0.5, {}, {}, 0},
      {8, 0.0, 0.5, {}, {}, OAPI_KEY_1},
      {8, 0.3, 0.5, {}, {}, OAPI_KEY_3},
      {8, 0.7, 0.5, {}, {}, OAPI_KEY_4},
      {8, 0.95, 0.5, {}, {}, OAPI_KEY_6},
      {9, 0.5, 0.5, {}, {}, OAPI_KEY_7},
      {12, 0.0, 0.5, {}, Key{1, OAPI_KEY_ESCAPE}, 0},
      {11, 0.5, 0.5, {}, Key{0, OAPI_KEY_F1}, 0},
      {13, 0.99, 0.5, {}, Key{2, OAPI_KEY_GRAVE}, 0},
      {14, 0.5, 0.9, {}, Key{3, OAPI_KEY_GRAVE}, 0},
      {17, 0.9, 0.1, {}, Key{6, OAPI_KEY_ESCAPE}, 0},
  };
  EnterVc();
  for (const Case &c : cases) {
    const std::string what =
        "area " + std::to_string(c.area) + " at " + std::to_string(c.u) + ", " + std::to_string(c.v);
    const sim::Cockpit &cp = world_->cockpit();
    // The records pile up over the cases, so each case checks only how much they grew. All three
    // are counted, which also catches a click that does two things at once.
    const size_t presses = cp.button_presses.size(), keys = cp.keys.size(), crew = v_->BufferedKeys().size();
    // True even for the two gap clicks on area 8: the click counts as handled although nothing is
    // sent.
    EXPECT_TRUE(world_->ClickVirtualCockpit(c.area, PANEL_MOUSE_LBDOWN, _V(c.u, c.v, 0))) << what;
    // An ASSERT, because `back()` below must not be called on an empty list.
    ASSERT_EQ(cp.button_presses.size(), presses + (c.press ? 1 : 0)) << what;
    if (c.press) {
      EXPECT_EQ(cp.button_presses.back().mfd, c.press->mfd) << what;
      EXPECT_EQ(cp.button_presses.back().button, c.press->button) << what;
      EXPECT_EQ(cp.button_presses.back().event, PANEL_MOUSE_LBDOWN) << what;
    }
    ASSERT_EQ(cp.keys.size(), keys + (c.mfd_key ? 1 : 0)) << what;
    if (c.mfd_key) {
      EXPECT_EQ(cp.keys.back().mfd, c.mfd_key->mfd) << what;
      EXPECT_EQ(cp.keys.back().key, c.mfd_key->key) << what;
    }
    ASSERT_EQ(v_->BufferedKeys().size(), crew + (c.crew_key ? 1 : 0)) << what;
    if (c.crew_key) {
      const sim::BufferedKey &k = v_->BufferedKeys().back();
      EXPECT_EQ(k.key, c.crew_key) << what;
      EXPECT_TRUE(k.down);
      EXPECT_TRUE(k.ctrl);
      EXPECT_FALSE(k.shift);
    }
  }
  // A cover click never reaches the lights.
  EXPECT_EQ(Inspect(*v_).crew().nav_beacons_on, 0);
  EXPECT_EQ(Inspect(*v_).crew().cabin_night, 0);
  VECTOR3 p = _V(0.5, 0.5, 0);
  // Ids 10 and 18 are not among the registered click areas, so the callback is called directly.
  // They sit in the gap between 9 and 11 and just past 17.
  EXPECT_FALSE(v_->Interface2()->clbkVCMouseEvent(10, PANEL_MOUSE_LBDOWN, p));
  EXPECT_FALSE(v_->Interface2()->clbkVCMouseEvent(18, PANEL_MOUSE_LBDOWN, p));
}

// A display's labels are drawn on its label area's surface after its mode changed: each column down to its
// first missing label, nothing while the display is off. The simulator copies that surface into the label
// texture at the area's top left.
TEST_F(Cockpit, ButtonLabelsFollowTheDisplayMode) {
  EnterVc();
  // The label areas are the first registrations of ids 1, 2, 3.
  const sim::VcArea &area1 = *world_->cockpit().FindArea(1), &area3 = *world_->cockpit().FindArea(3);
  const SURFHANDLE tex9 = area1.drawing, tex10 = world_->cockpit().FindArea(2)->drawing, tex7 = area3.drawing;
  ASSERT_NE(tex9, nullptr);
  EXPECT_NE(tex9, CapsuleTexture(9)) << "drawn on a surface of the area's own";
  oapiSendMFDKey(0, OAPI_KEY_ESCAPE);  // on, orbit mode
  world_->Step();
  const auto orbit = Gdi().LastTextOn(tex9);
  const char *const orbit_labels[] = {"REF", "TGT", "DST", "PRJ", "FRM", "MOD", "DSP", "HYP"};
  ASSERT_EQ(orbit.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    const sim::Gdi::Text &t = orbit[i];
    EXPECT_EQ(t.text, orbit_labels[i]);
    EXPECT_EQ(t.x, i < 6 ? 60 : 124) << t.text;
    EXPECT_EQ(t.y, 75 + 73 * (i % 6)) << t.text;
    EXPECT_EQ(t.colour, 0xD8FFE1u);
    EXPECT_EQ(t.align, static_cast<UINT>(TA_CENTER));
    EXPECT_EQ(t.bk_mode, TRANSPARENT);
    ASSERT_NE(t.font, nullptr);
    EXPECT_EQ(t.font->face, "Arial");
    EXPECT_EQ(t.font->height, -16);
  }
  ASSERT_EQ(area1.copied.size(), 8u);
  EXPECT_EQ(area1.copied[6].text, "DSP");
  EXPECT_EQ(area1.copied[6].x, 22 + 124);
  EXPECT_EQ(area1.copied[6].y, 75);

  // Docking mode has four labels on the left and two on the right from button 6.
  oapiSendMFDKey(1, OAPI_KEY_ESCAPE);
  for (int i = 0; i < 5; ++i) oapiSendMFDKey(1, OAPI_KEY_F1);
  ASSERT_EQ(oapiGetMFDMode(1), MFD_DOCKING);
  world_->Step();
  std::vector<std::string> docking;
  for (const sim::Gdi::Text &t : Gdi().LastTextOn(tex10)) docking.push_back(t.text + "@" + std::to_string(t.x));
  EXPECT_EQ(docking, (std::vector<std::string>{"NAV@60", "TGT@60", "REF@60", "XPD@60", "HUD@124", "RNG@124"}));
  EXPECT_EQ(Gdi().LastTextOn(tex10)[4].y, 75);

  oapiSendMFDKey(2, OAPI_KEY_ESCAPE);
  world_->Step();
  EXPECT_EQ(Gdi().LastTextOn(tex7).size(), 8u);

  // Off: the DC is taken and given back, nothing is drawn.
  const size_t drawn = Gdi().TextOn(tex9).size();
  oapiSendMFDKey(0, OAPI_KEY_ESCAPE);
  world_->Step();
  EXPECT_EQ(Gdi().TextOn(tex9).size(), drawn);
  EXPECT_TRUE(Gdi().LastTextOn(tex9).empty()) << "a new DC was lent and nothing drawn under it";
  EXPECT_TRUE(area1.copied.empty()) << "the area's background copied back over the labels";
  EXPECT_EQ(Gdi().OpenDcCount(), 0u);

  // Displays 3 .. 6 name click areas that have nothing to redraw.
  v_->Interface2()->clbkMFDMode(4, MFD_ORBIT);
  EXPECT_EQ(world_->cockpit().redraws.back().vc_id, -1);
  EXPECT_EQ(world_->cockpit().redraws.back().area_id, 5);
  EXPECT_FALSE(v_->Interface2()->clbkVCRedrawEvent(5, PANEL_REDRAW_USER, tex9));
  EXPECT_TRUE(v_->Interface2()->clbkVCRedrawEvent(3, PANEL_REDRAW_USER, tex7));
  EXPECT_EQ(area3.copied.size(), 8u);
}

}  // namespace

namespace {

// A label sheet loaded block-compressed, as a client loads a DXT file flagged for drawing on: the labels drawn on
// the area's surface cannot be copied into it, and the log says why; the others are copied.
TEST_F(Cockpit, ALabelSheetThatIsBlockCompressedGetsNoLabels) {
  kq2test::ScratchRoot root;
  std::string dds(128 + 8, '\0');  // a 4 x 4 DXT1 image
  auto put = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) dds[at + k] = static_cast<char>(v >> (8 * k) & 255);
  };
  dds.replace(0, 4, "DDS ");
  put(4, 124), put(8, 0x1007 | 0x80000), put(12, 4), put(16, 4), put(20, 8), put(76, 32), put(80, 4);
  dds.replace(84, 4, "DXT1");
  put(108, 0x1000);
  root.Write("Textures/KQ2/KQ2_MFD_labels_a.dds", dds);
  Start(0.02, root.path());
  EnterVc();
  oapiSendMFDKey(0, OAPI_KEY_ESCAPE);  // display 0 draws on texture 9, the label sheet a
  oapiSendMFDKey(1, OAPI_KEY_ESCAPE);
  world_->Step();
  EXPECT_TRUE(world_->cockpit().FindArea(1)->copied.empty());
  EXPECT_EQ(world_->cockpit().FindArea(2)->copied.size(), 8u);
  EXPECT_EQ(kq2test::CountLines(*world_, "VC area 1: Textures/KQ2/KQ2_MFD_labels_a.dds is block-compressed (DXT1): "
                                         "the area's surface cannot be copied into it"),
            1);
  EXPECT_EQ(Gdi().OpenDcCount(), 0u);
}

}  // namespace
