// Class set-up of a new capsule: the defaults of all state, the configuration items, the physical parameters,
// meshes and textures, and then the fittings, in the one order the rest of the capsule relies on.
#include "gcAPI.h"
#include "module/kq2_capsule.h"

namespace {

const VECTOR3 kCrewSeats[kq2::kMaxCrew] = {
    {{-0.324, 0.23, 1.619}},
    {{0.324, 0.23, 1.619}},
    {{-0.879, -0.024, 1.416}},
    {{0.929, -0.024, 1.416}},
};

// The first three span the plane under the heat shield, so the capsule rests on its base.
const TOUCHDOWNVTX kTouchdownPoints[] = {
    {{{0, -1.8, -0.4}}, 60000, 2000, 3.0, 0.2},  {{{-1.5, 1.0, -0.4}}, 60000, 2000, 3.0, 0.2},
    {{{1.5, 1.0, -0.4}}, 60000, 2000, 3.0, 0.2}, {{{0, -5.0, 3.0}}, 80000, 100, 3.0, 0},
    {{{-5.0, 4.0, 3.0}}, 80000, 100, 3.0, 0},    {{{5.0, 4.0, 3.0}}, 80000, 100, 3.0, 0},
};

// In the order of TextureSlots().
const char *const kTextureFiles[kq2::kTextureCount] = {
    "KQ2/Crewed_Aurelon2_char.dds", "KQ2/Aurelon2HS_char.dds",  "KQ2/Crewed_Aurelon2_sd.dds",
    "KQ2/Aurelon2HS_sd.dds",        "KQ2/aurelon2trunk_sd.dds", "KQ2/KQ_1panel_d.dds",
    "KQ2/KQ_1panel_n.dds",          "KQ2/Aurelon2VC_d.dds",     "KQ2/Aurelon2VC_n.dds",
};

const WORD kOutsideAndVc = MESHVIS_EXTERNAL | MESHVIS_VC;

const int kValidVcMfdSizes[] = {256, 512, 1024};

}  // namespace

void kq2_capsule::clbkSetClassCaps(FILEHANDLE cfg) {
  mate_angvel = _V(0, 0, 0);
  redock_dv = _V(0, 0, 0);
  port_lags = false;
  first_frame = 1;
  gcInitialize();
  AssignDefaults();
  ReadCrewCount(cfg);
  DefineAnimations();  // before the meshes exist: the rig only needs the crew count for the mesh indices
  SetPhysicalParameters();
  ConfigureDisplay();
  LoadMeshes();
  LoadTextures();
  CreatePropulsion();
  CreateAbortEngines();
  CreateDragElements();
  CreateDockingPort();
  CreateAttachmentPoints();
  CreateLights();
  CreateDescentStreams();
}

void kq2_capsule::AssignDefaults() {
  for (double &level : ps_rcs_level) level = 0;
  splash_level = 0;
  reentry_level = 0;

  step_dt = 0;
  post_step_dt = 0;

  vc_mfd_size = 256;
  glow_gain = 1.0;
  for (int i = 0; i < kq2::kMaxCrew; ++i) crew_seat_pos[i] = kCrewSeats[i];
  crew_count = 0;

  main_state = MAIN_PACKED;
  drogue_state = DROGUE_STOWED;
  chutes_armed = 0;
  main_pos = 1.0;
  drogue_pos = 1.0;
  mains_swing_x = 0;
  mains_swing_y = 0.5;
  landed = 0;
  chute_chord = 180.0;
  chute_area = 360.0;
  main_area_factor = 0.001;
  splash_time = 0;
  mains_tilt = 0;

  drogue_drag = 0;
  main_open = 0;
  body_drag = 1.0;
  // The airfoils exist only once the trunk or the drogue has gone; until then every edit skips them.
  af_body_v = nullptr;
  af_body_h = nullptr;
  af_mains_v = nullptr;
  af_mains_h = nullptr;

  abort_state = ABORT_READY;
  rcs_reentry_mode = 0;
  att_ref_dir = _V(0, 0, 1);

  nose_hatch_state = MECH_CLOSED;
  side_hatch_state = MECH_CLOSED;
  trunk_release_state = 2;
  nose_cone_state = MECH_CLOSED;
  ring_state = MECH_CLOSED;
  ring_track_point = _V(-0.228, -0.54, 3.174);
  nose_hatch_pos = 0;
  side_hatch_pos = 0;
  trunk_release_pos = 1.0;
  nose_cone_pos = 0;
  ring_shift = 0;
  ring_pos = 0;
  ring_arm2_pos = 0;
  for (int &state : cover_state) state = MECH_CLOSED;
  for (double &pos : cover_pos) pos = 0;
  panel_switch = 0;

  dock_snd_state = 2;
  dock_ref_pos = _V(0, 0, 3.228);

  drogue_cover_gone = 0;
  trunk_jettisoned = 0;
  payload_mass = 0;
  ballast_mass = 0;
  payload_free_slots = -1;

  c_key_flag = 0;
  cockpit_view = 0;
  camera_offset = _V(0, 0, 0);

  nav_beacons_on = 0;
  fwd_light1_on = 0;
  fwd_light2_on = 0;
  cabin_night = 0;
  hull_tex_stage = 0;
  glow_level = 0;
  devmesh_mains_cover = nullptr;
  devmesh_drogue_cover = nullptr;
  devmesh_capsule = nullptr;
  devmesh_trunk = nullptr;
  for (DEVMESHHANDLE &mesh : devmesh_crew) mesh = nullptr;

  snd_id = -1;
}

void kq2_capsule::ReadCrewCount(FILEHANDLE cfg) {
  oapiReadItem_int(cfg, const_cast<char *>("Crew"), crew_count);
  if (crew_count > kq2::kMaxCrew) {
    crew_count = kq2::kMaxCrew;
  } else if (crew_count < 0) {
    crew_count = 0;
  }
}

void kq2_capsule::SetPhysicalParameters() {
  SetSize(4.0);
  SetEmptyMass(3600.0);
  SetPMI(_V(1.9, 1.9, 1.72));
  SetCrossSections(_V(8, 8, 8));
  SetCW(0.7, 0.8, 1.0, 1.0);
  SetRotDrag(_V(0.05, 0.05, 0.025));
  SetTouchdownPoints(kTouchdownPoints, sizeof(kTouchdownPoints) / sizeof(kTouchdownPoints[0]));
  SetCameraOffset(camera_offset);
  SetCameraRotationRange(162 * RAD, 162 * RAD, 81 * RAD, 81 * RAD);
}

// The display size comes from the configuration of the graphics client in use; a client also brightens the
// hull glow.
void kq2_capsule::ConfigureDisplay() {
  const bool client = gcEnabled();
  FILEHANDLE f = oapiOpenFile(client ? "Orbiter_NG.cfg" : "Orbiter.cfg", FILE_IN_ZEROONFAIL, ROOT);
  if (f) {
    int size = 0;
    oapiReadItem_int(f, const_cast<char *>("VCMfdSize"), size);
    for (int valid : kValidVcMfdSizes) {
      if (size == valid) vc_mfd_size = size;
    }
    oapiCloseFile(f, FILE_IN_ZEROONFAIL);
  }
  if (client) glow_gain = 3.0;
}

void kq2_capsule::LoadMeshes() {
  mesh_crew = oapiLoadMesh("KQ2/KQ2_Crew");
  for (int i = 0; i < crew_count; ++i) SetMeshVisibilityMode(AddMesh(mesh_crew, &crew_seat_pos[i]), kOutsideAndVc);
  mesh_capsule = oapiLoadMesh("KQ2/KQ2_Capsule");
  SetMeshVisibilityMode(AddMesh(mesh_capsule), kOutsideAndVc);
  SetMeshVisibilityMode(AddMesh("KQ2/KQ2_Chutes", &kq2::kChutesMeshOffset), kOutsideAndVc);
  SetMeshVisibilityMode(AddMesh("KQ2/KQ2_Drogue", &kq2::kDrogueMeshOffset), kOutsideAndVc);
  mesh_mains_cover = oapiLoadMesh("KQ2/KQ2_Mains_Cover");
  SetMeshVisibilityMode(AddMesh(mesh_mains_cover, &kq2::kMainsCoverMeshOffset), kOutsideAndVc);
  mesh_drogue_cover = oapiLoadMesh("KQ2/KQ2_Drogue_Cover");
  SetMeshVisibilityMode(AddMesh(mesh_drogue_cover, &kq2::kDrogueCoverMeshOffset), kOutsideAndVc);
  mesh_trunk = oapiLoadMesh("KQ2/KQ2_Trunk");
  SetMeshVisibilityMode(AddMesh(mesh_trunk, &kq2::kTrunkMeshOffset), kOutsideAndVc);
  SetMeshVisibilityMode(AddMesh("KQ2/KQ2_Capsule_HUD"), MESHVIS_VC);
  // For the trunk vessel that leaves at jettison, which may be the sooted one.
  oapiLoadMeshGlobal("KQ2/KQ2_Trunk_sd");
}

std::array<SURFHANDLE *, kq2::kTextureCount> kq2_capsule::TextureSlots() {
  return {&tex_capsule_char, &tex_hs_char, &tex_capsule_soot, &tex_hs_soot, &tex_trunk_soot,
          &tex_panel_d,      &tex_panel_n, &tex_vc_d,         &tex_vc_n};
}

void kq2_capsule::LoadTextures() {
  const auto slots = TextureSlots();
  for (int i = 0; i < kq2::kTextureCount; ++i) *slots[i] = oapiLoadTexture(kTextureFiles[i], true);
}
