// What reaches a vessel from outside the step and what it shows: input boxes, the virtual cockpit and
// displays, visuals and device meshes, spotlights.
#include <algorithm>
#include <cstring>

#include "sim/vessel/inspect.h"
#include "sim/visual/mesh.h"
#include "tests/sim/core_test_support.h"
#include "tests/sim/mesh_test_support.h"

namespace {

using coretest::ProbeCalls;
using coretest::TempRoot;

// Collects what the callback is given. The box is handed its address as user data, so the log must
// outlive any box opened with it.
struct BoxLog {
  std::vector<std::string> texts;
};

// Notes the answer before judging it, so refused answers are in the log too. The user data is cast
// unchecked and must point to a BoxLog; only the exact text "42" is accepted.
bool AcceptFortyTwo(void *, char *str, void *usrdata) {
  static_cast<BoxLog *>(usrdata)->texts.push_back(str);
  return std::strcmp(str, "42") == 0;
}

TEST(CoreInputs, AnInputBoxWaitsForAnAnswerItAccepts) {
  TempRoot root;
  sim::World world(root.Config());
  EXPECT_FALSE(world.AnswerInputBox("anything"));  // no box open
  BoxLog log;
  // The SDK function takes char *, so the string literals need a const_cast.
  oapiOpenInputBox(const_cast<char *>("Enter Ballast Mass (kg, 0-6000)"), AcceptFortyTwo, const_cast<char *>("100"), 20,
                   &log);
  ASSERT_NE(world.OpenInputBox(), nullptr);
  EXPECT_EQ(world.OpenInputBox()->title, "Enter Ballast Mass (kg, 0-6000)");
  EXPECT_EQ(world.OpenInputBox()->initial, "100");
  EXPECT_FALSE(world.AnswerInputBox("lots"));
  ASSERT_NE(world.OpenInputBox(), nullptr);  // a refused answer leaves the box open
  EXPECT_TRUE(world.AnswerInputBox("42"));
  EXPECT_EQ(world.OpenInputBox(), nullptr);
  EXPECT_EQ(log.texts, (std::vector<std::string>{"lots", "42"}));

  // A box may be opened without an initial text.
  oapiOpenInputBox(const_cast<char *>("Enter Payload by Name"), AcceptFortyTwo, nullptr, 20, &log);
  world.CancelInputBox();  // Esc: the callback is not called
  EXPECT_EQ(world.OpenInputBox(), nullptr);
  // Still the two answers given to the first box.
  EXPECT_EQ(log.texts.size(), 2u);
  std::vector<std::string> boxes;
  for (const sim::Event &e : world.Events()) {
    if (e.kind == "inputbox") boxes.push_back(e.text);
  }
  // Opening a box and answering it are events, cancelling is none: two openings and two answers
  // make four entries.
  EXPECT_EQ(boxes, (std::vector<std::string>{"Enter Ballast Mass (kg, 0-6000)", "\"lots\" refused", "\"42\" accepted",
                                             "Enter Payload by Name"}));
}

TEST(CoreInputs, TheVirtualCockpitAndDisplaysAnswerTheFocusVessel) {
  TempRoot root;
  auto config = root.Config();
  // The mode comes from the configuration here; loading the cockpit with its areas is a call of
  // its own below.
  config.cockpit_mode = COCKPIT_VIRTUAL;
  sim::World world(config);
  world.CreateVessel("P", "probe", coretest::Orbiting());
  EXPECT_EQ(oapiCockpitMode(), COCKPIT_VIRTUAL);
  ASSERT_TRUE(world.LoadVirtualCockpit(0));
  ASSERT_EQ(world.cockpit().areas.size(), 2u);
  EXPECT_EQ(world.cockpit().areas[0].rect.right, 64);
  // Loading ends with a first redraw of area 1, marked as the initial one.
  EXPECT_EQ(ProbeCalls(world).back(), "P clbkVCRedrawEvent 1 " + std::to_string(PANEL_REDRAW_INIT));
  EXPECT_TRUE(world.ClickVirtualCockpit(2, PANEL_MOUSE_LBDOWN, _V(0.25, 0.75, 0)));
  EXPECT_EQ(ProbeCalls(world).back(), "P clbkVCMouseEvent 2 1 0.25 0.75");

  // A redraw request is honoured at the end of the frame, for the cockpit that is loaded.
  oapiVCTriggerRedrawArea(-1, 1);
  // Cockpit 0 is loaded, so the request for cockpit 5 is dropped: two requests, one redraw.
  oapiVCTriggerRedrawArea(5, 1);
  // Marks the end of the log so that only calls made by the Step are searched.
  const size_t before = ProbeCalls(world).size();
  world.Step();
  const auto calls = ProbeCalls(world);
  EXPECT_EQ(std::count(calls.begin() + static_cast<long>(before), calls.end(),
                       "P clbkVCRedrawEvent 1 " + std::to_string(PANEL_REDRAW_USER)),
            1);

  // Displays: off until switched on; the mode key steps through the built-in modes.
  EXTMFDSPEC spec = {_R(0, 0, 256, 256), 0, 7, MFD_SHOWMODELABELS, 6, 6, 0, 0};
  // Registering a display does not switch it on: it has no mode and no button labels yet.
  oapiRegisterMFD(MFD_USER1, &spec);
  EXPECT_EQ(oapiGetMFDMode(MFD_USER1), MFD_NONE);
  EXPECT_EQ(oapiMFDButtonLabel(MFD_USER1, 0), nullptr);
  // On a display that is off, the escape key switches it on, in orbit mode; F1 then selects the
  // next mode checked here. The result 1 means the key was taken.
  EXPECT_EQ(oapiSendMFDKey(MFD_USER1, OAPI_KEY_ESCAPE), 1);
  EXPECT_EQ(oapiGetMFDMode(MFD_USER1), MFD_ORBIT);
  EXPECT_EQ(oapiSendMFDKey(MFD_USER1, OAPI_KEY_F1), 1);
  EXPECT_EQ(oapiGetMFDMode(MFD_USER1), MFD_SURFACE);
  EXPECT_STREQ(oapiMFDButtonLabel(MFD_USER1, 0), "REF");
  // Twelve buttons, six a side, are numbered 0 to 11. The last has no label in this mode, and
  // pressing it is refused below.
  EXPECT_EQ(oapiMFDButtonLabel(MFD_USER1, 11), nullptr);
  EXPECT_TRUE(oapiProcessMFDButton(MFD_USER1, 1, PANEL_MOUSE_LBDOWN));
  EXPECT_FALSE(oapiProcessMFDButton(MFD_USER1, 11, PANEL_MOUSE_LBDOWN));
  EXPECT_EQ(oapiSendMFDKey(MFD_USER2, OAPI_KEY_ESCAPE), 0);  // not registered
  // The mode change is still the last call in the log, so neither the button presses nor the key
  // for the unregistered display reached the module.
  EXPECT_EQ(ProbeCalls(world).back(), "P clbkMFDMode 2 2");
  // Presses are recorded whether accepted or not; the second entry is the refused one.
  ASSERT_EQ(world.cockpit().button_presses.size(), 2u);
  EXPECT_FALSE(world.cockpit().button_presses[1].accepted);
}

TEST(CoreInputs, DeviceMeshesExistWhileAVisualDoes) {
  TempRoot root;
  root.Write("Meshes/Hull.msh", meshtest::MeshText(4, 2));
  // The class file's own mesh takes index 0, so the first AddMesh below gets 1.
  root.Write("Config/Vessels/probe_hull.cfg", "Module = core_probe_module\nMeshName = Hull\n");
  sim::World world(root.Config());
  OBJHANDLE h = world.CreateVessel("P", "probe_hull", coretest::Orbiting());
  ::Vessel &v = *world.Find(h);
  VESSEL *iv = oapiGetVesselInterface(h);
  const VECTOR3 ofs = _V(0, 1, 2);
  // A mesh that cannot be found still takes an index and keeps its name and offset. Only its copy
  // is null, so the indices a module has stored stay right.
  const UINT missing = iv->AddMesh("NotThere", &ofs);
  const UINT again = iv->AddMesh(oapiLoadMeshGlobal("Hull"));
  EXPECT_EQ(missing, 1u);
  EXPECT_EQ(again, 2u);
  EXPECT_EQ(v.Meshes()[1].name, "NotThere");
  EXPECT_EQ(v.Meshes()[1].copy, nullptr);
  EXPECT_DOUBLE_EQ(v.Meshes()[1].offset.z, 2);

  // Without a visual there is no device mesh to hand out, even for a mesh that loads.
  EXPECT_EQ(iv->GetDevMesh(nullptr, 0), nullptr);
  ASSERT_TRUE(world.CreateVisual(h));
  VISHANDLE vis = v.VisualHandle();
  EXPECT_EQ(ProbeCalls(world).back(), "P clbkVisualCreated 1");
  DEVMESHHANDLE dev = iv->GetDevMesh(vis, 0);
  ASSERT_NE(dev, nullptr);
  // The handle is the address of the vessel's own copy. It is good only as long as that copy
  // exists.
  EXPECT_EQ(reinterpret_cast<sim::Mesh *>(dev), v.Meshes()[0].copy.get());
  EXPECT_EQ(iv->GetDevMesh(vis, 1), nullptr);  // the mesh that could not be loaded
  EXPECT_NE(iv->GetDevMesh(vis, 2), dev);      // every AddMesh gets its own copy

  // DelMesh leaves the other indices as they were.
  EXPECT_TRUE(iv->DelMesh(0));
  // An index can be deleted once; the second try answers false.
  EXPECT_FALSE(iv->DelMesh(0));
  EXPECT_EQ(iv->GetDevMesh(vis, 0), nullptr);
  EXPECT_NE(iv->GetDevMesh(vis, 2), nullptr);
  // The freed index 0 is not used again: 0 to 2 have been given out, so the next is 3.
  EXPECT_EQ(iv->AddMesh("Hull"), 3u);

  ASSERT_TRUE(world.DestroyVisual(h));
  EXPECT_EQ(ProbeCalls(world).back(), "P clbkVisualDestroyed 1");
  // Mesh 2 was never deleted; its device mesh went with the visual, and the old visual handle now
  // gets null.
  EXPECT_EQ(iv->GetDevMesh(vis, 2), nullptr);
}

// A part that is hidden, shown again or removed is an event of the timeline; setting the same mode again is
// none.
TEST(CoreInputs, HidingShowingAndRemovingAMeshAreEvents) {
  TempRoot root;
  root.Write("Meshes/Hull.msh", meshtest::MeshText(4, 2));
  root.Write("Config/Vessels/probe_hull.cfg", "Module = core_probe_module\nMeshName = Hull\n");
  sim::World world(root.Config());
  OBJHANDLE h = world.CreateVessel("P", "probe_hull", coretest::Orbiting());
  VESSEL *iv = oapiGetVesselInterface(h);
  // Reads the whole event list anew on each call, so the result grows from the start of the World
  // and is not reset between checks.
  auto mesh_events = [&] {
    std::vector<std::string> out;
    for (const sim::Event &e : world.Events()) {
      if (e.kind == "mesh") out.push_back(e.text);
    }
    return out;
  };
  // A change between modes that both show the mesh is no event; only going to or from
  // MESHVIS_NEVER is.
  iv->SetMeshVisibilityMode(0, MESHVIS_EXTERNAL | MESHVIS_VC);
  EXPECT_TRUE(mesh_events().empty());
  iv->SetMeshVisibilityMode(0, MESHVIS_NEVER);
  // The repeat must add nothing: NEVER, NEVER, ALWAYS gives one "hidden" and one "shown".
  iv->SetMeshVisibilityMode(0, MESHVIS_NEVER);
  iv->SetMeshVisibilityMode(0, MESHVIS_ALWAYS);
  iv->DelMesh(0);
  EXPECT_EQ(mesh_events(), (std::vector<std::string>{"Hull of P hidden", "Hull of P shown", "Hull of P removed"}));
}

TEST(CoreInputs, SpotlightsKeepEveryParameter) {
  TempRoot root;
  sim::World world(root.Config());
  OBJHANDLE h = world.CreateVessel("S", "probe_plain", coretest::Orbiting());
  VESSEL *iv = oapiGetVesselInterface(h);
  const COLOUR4 diffuse = {0.9f, 0.8f, 0.7f, 1}, specular = {0.5f, 0.5f, 0.5f, 1}, ambient = {0, 0, 0.1f, 0};
  // The pointer is used but never deleted here; the light is also found in the vessel's own list
  // below.
  LightEmitter *light =
      iv->AddSpotLight(_V(1, 2, 3), _V(0, 0, 1), 150, 1e-3, 0, 1e-3, 0.3, 0.5, diffuse, specular, ambient);
  // Switched off so that the check of the active flag sees a value set by the test.
  light->Activate(false);
  ASSERT_EQ(world.Find(h)->Lights().size(), 1u);
  const sim::LightView view = sim::Inspect(*light);
  EXPECT_EQ(view.type, LightEmitter::LT_SPOT);
  EXPECT_EQ(view.object, h);
  EXPECT_FALSE(view.active);
  // Colours are compared as floats because they were given as floats; positions, angles and ranges
  // are doubles.
  EXPECT_FLOAT_EQ(view.diffuse.g, 0.8f);
  EXPECT_FLOAT_EQ(view.ambient.b, 0.1f);
  EXPECT_DOUBLE_EQ(view.position.y, 2);
  EXPECT_DOUBLE_EQ(view.direction.z, 1);
  EXPECT_DOUBLE_EQ(view.range, 150);
  // The third of the three attenuation values passed above, 1e-3, 0 and 1e-3.
  EXPECT_DOUBLE_EQ(view.attenuation[2], 1e-3);
  EXPECT_DOUBLE_EQ(view.umbra, 0.3);
  EXPECT_DOUBLE_EQ(view.penumbra, 0.5);
  // The test never sets an intensity, so 1.0 is the value a new light starts with.
  EXPECT_DOUBLE_EQ(view.intensity, 1.0);
}

}  // namespace
