// The crewed capsule vessel: one class holding all of its state as plain fields,
// grouped by the part of the capsule that owns them.
#pragma once

#include <array>
#include <cstddef>

#include "Orbitersdk.h"

// State of every commanded mechanism; the HUD and the scenario lines use the same numbers.
enum MECH_STATE { MECH_CLOSED = 0, MECH_OPENING = 1, MECH_OPEN = 2, MECH_CLOSING = 3 };

enum DROGUE_STATE { DROGUE_RELEASED = 0, DROGUE_DEPLOYED = 1, DROGUE_INFLATING = 2, DROGUE_STOWED = 3 };
enum MAIN_STATE { MAIN_INFLATED = 0, MAIN_INFLATING = 1, MAIN_PACKED = 2 };
enum ABORT_STATE { ABORT_DONE = -1, ABORT_READY = 0, ABORT_BURN = 1, ABORT_COAST = 2 };

// Private buffered keys: the input boxes hand their results back to the vessel through these. They lie
// outside the range of real key codes.
const DWORD KEY_SET_BALLAST = 0x901;
const DWORD KEY_RECOUNT_PAYLOAD = 0x903;

namespace kq2 {

const int kMaxCrew = 4;
const int kRcsThrusterCount = 28;
const int kAbortEngineCount = 8;
const int kAttitudeGroupCount = 12;
const int kCoverCount = 6;
const int kRingTransformCount = 14;
const int kMechTransformCount = 19;
const int kPanelTransformCount = 8;
const int kTextureCount = 9;
const int kStateLineCount = 10;    // the capsule's own scenario lines
const int kMaxStateValues = 10;    // numbers on the longest of them
const size_t kPartNameSize = 256;  // a released part's name, terminator included
const int kMaxTrunkPayloads = 64;  // payloads the trunk takes with it when it goes

const double kThrusterIsp = 3137.0;       // [m/s] vacuum specific impulse of every thruster
const double kMaxBallast = 6000.0;        // [kg]
const double kMaxMainsTilt = 30.0 * RAD;  // [rad] the main-chute riser line's tilt once the mains hang

// Offsets of the meshes that leave the capsule; also where the jettisoned parts start out [m].
const VECTOR3 kChutesMeshOffset = {{0, -1.05, 2.39}};
const VECTOR3 kDrogueMeshOffset = {{0, -1.061, 2.32}};
const VECTOR3 kMainsCoverMeshOffset = {{0, -1.735, 0.557}};
const VECTOR3 kDrogueCoverMeshOffset = {{0, -0.946, 2.771}};
const VECTOR3 kTrunkMeshOffset = {{0, 0, -2.23}};

}  // namespace kq2

// Module-wide: the font of the virtual-cockpit display button labels, alive from InitModule to ExitModule.
extern HFONT hud_font;

class kq2_capsule final : public VESSEL3 {
 public:
  kq2_capsule(OBJHANDLE hvessel, int fmodel);
  ~kq2_capsule();

  void clbkSetClassCaps(FILEHANDLE cfg) override;
  void clbkPostCreation() override;
  void clbkPreStep(double simt, double simdt, double mjd) override;
  void clbkPostStep(double simt, double simdt, double mjd) override;
  void clbkDockEvent(int dock, OBJHANDLE mate) override;
  int clbkConsumeBufferedKey(DWORD key, bool down, char *kstate) override;
  void clbkSaveState(FILEHANDLE scn) override;
  void clbkLoadStateEx(FILEHANDLE scn, void *status) override;

  // One number of a scenario line: an int field, or a double field written with a fixed number of decimals,
  // and the range of what the capsule can be in; a loaded value outside it is not taken.
  struct StateValue {
    int *i;
    double *d;
    int decimals;
    double lo;
    double hi;
  };
  // One of the capsule's own scenario lines: its key and the fields it carries, in order.
  struct StateLine {
    const char *key;
    StateValue values[kq2::kMaxStateValues];
    int count;
  };

  void clbkVisualCreated(VISHANDLE vis, int refcount) override;
  void clbkVisualDestroyed(VISHANDLE vis, int refcount) override;
  void clbkMFDMode(int mfd, int mode) override;
  bool clbkLoadGenericCockpit() override;
  bool clbkLoadVC(int id) override;
  bool clbkVCMouseEvent(int id, int event, VECTOR3 &p) override;
  bool clbkVCRedrawEvent(int id, int event, SURFHANDLE surf) override;
  bool clbkDrawHUD(int mode, const HUDPAINTSPEC *hps, oapi::Sketchpad *skp) override;

 private:
  // Tests read private state that has no visible effect yet through this friend; the module never defines it.
  friend struct kq2_capsule_inspector;

  // Flight conditions read at the start of every pre-step and handed to the sub-steps that need them.
  struct FlightConditions {
    double altitude;  // above ground [m]
    double density;   // of the atmosphere, 0 from 76 km up [kg/m^3]
  };

  // Mesh indices: the crew figures are added first, so every other index follows the crew count.
  UINT mi_capsule() const { return static_cast<UINT>(crew_count); }
  UINT mi_chutes() const { return mi_capsule() + 1; }
  UINT mi_drogue() const { return mi_capsule() + 2; }
  UINT mi_mains_cover() const { return mi_capsule() + 3; }
  UINT mi_drogue_cover() const { return mi_capsule() + 4; }
  UINT mi_trunk() const { return mi_capsule() + 5; }
  UINT mi_hud() const { return mi_capsule() + 6; }

  // Configuration (module/configuration.cpp)
  void AssignDefaults();
  void ReadCrewCount(FILEHANDLE cfg);
  void SetPhysicalParameters();
  void ConfigureDisplay();
  void LoadMeshes();
  void LoadTextures();
  std::array<SURFHANDLE *, kq2::kTextureCount> TextureSlots();

  // Propulsion (module/propulsion.cpp)
  void CreatePropulsion();
  void CreateAbortEngines();
  void CreateDescentStreams();
  void CreateRcsContrails();
  void MakeThrusterGroup(const THRUSTER_HANDLE *pool, const int *members, int count, THGROUP_TYPE type);
  void OpenMainEngines();
  void CloseMainEngines();
  void HoldMainEngines();
  void UpdateContrailLevels();

  // Step driver (module/step_driver.cpp)
  FlightConditions ReadFlightConditions();

  // Animation rig (mechanisms/animation_rig.cpp)
  void DefineAnimations();

  // Aerodynamics (flight/aerodynamics.cpp)
  void CreateDragElements();
  void CreateBodyLiftAirfoils();
  void CreateMainsAirfoils(const VECTOR3 &ref, double chord, double area, double aspect);
  void EditMainsAirfoils(const VECTOR3 &ref, double chord, double area, double aspect);
  void SetDrogueInflatingAero();
  void SetDrogueDeployedAero();
  void SetMainsInflatingAero();
  void SetMainsInflatedAero();
  void SetMainsHangingAero();
  void SetMainsCrossSections();
  void SetTouchdownAero();
  void DeleteMainsAirfoils();
  void UpdateReentryAero(const FlightConditions &air);
  void RestoreAero();

  // Parachutes (flight/parachutes.cpp)
  void ToggleChutesArmed();
  void CheckChuteAltitudes(double altitude);
  void UpdateDrogue(double altitude, double dt);
  void UpdateMains(double altitude, double dt);
  void UpdateMainChutes(double dt);
  void UpdateSplash(double dt);
  void JettisonDrogue();
  void JettisonMains();
  void RemoveChuteMeshes();

  // Released parts: trunk and canopies (flight/jettison.cpp)
  void PartName(const char *suffix, char (&name)[kq2::kPartNameSize]);
  void ReleasePart(const char *suffix, const char *cls, const VESSELSTATUS &vs);
  VESSELSTATUS ReleaseStatus(const VECTOR3 &release_point, const VECTOR3 &dv);
  void AlignCanopy(VESSELSTATUS &vs, const VECTOR3 &axis_local);

  // Launch abort (flight/abort.cpp)
  void StartAbort();
  void UpdateAbort();
  void RunAbort();
  void SteerIntoAirflow();

  // Attitude and RCS modes (flight/attitude_modes.cpp)
  void ToggleRcsReentryMode();
  void MixReentryRcs();
  void HoldAbortAttitude();
  void ResetAttitudeGroups();

  // Mechanism sequencing (mechanisms/mechanism_sequencing.cpp)
  static void ToggleMechanism(int &state);
  void CommandNoseCone();
  void CommandRing();
  void TogglePanelSwitch();
  void StepCovers(double dt);
  void StepNoseHatch(double dt);
  void StepSideHatch(double dt);
  void StepRing(double dt);
  void UpdateRingGeometry();
  void StepNoseCone(double dt);

  // Docking port (mechanisms/docking_port.cpp)
  void CreateDockingPort();
  void SetPortGeometry();
  void UpdateDockPort();
  void RedockAtPort(VESSEL &mate, const VECTOR3 &mate_spin);
  void CancelRedockPush();
  void RestoreDock();
  void CaptureMateSpin();
  void StartHardDockSound();
  void FollowDockSound();

  // Trunk and payload (mechanisms/trunk_payload.cpp)
  void CreateAttachmentPoints();
  void UpdateMass();
  void CountFreePayloadSlots();
  void CommandBallast();
  void CommandAddPayload();
  void DetachPayload();
  void JettisonTrunk();
  void DeleteTrunkPayloads();
  void RemoveJettisonedMeshes();
  static bool BallastInputDone(void *id, char *text, void *usrdata);
  static bool PayloadInputDone(void *id, char *text, void *usrdata);

  // Trunk release (mechanisms/trunk_release.cpp)
  void CommandTrunkRelease();
  void StepTrunkRelease(double dt);

  // Keys (crew/keys.cpp)
  int ConsumePlainKey(DWORD key, char *kstate);
  int ConsumeControlKey(DWORD key);

  // Sound (crew/sound.cpp)
  void ConnectSound();
  void PlayWave(int slot);
  void PlayExclusiveWave(int slot);
  bool IsWavePlaying(int slot);

  // Scenario state (persistence/scenario_state.cpp)
  void ListStateLines(StateLine (&lines)[kq2::kStateLineCount]);
  bool ReadStateLine(const char *line);
  void ApplyLoadedState();

  // HUD overlay (crew/hud.cpp)
  double RemainingDeltaV();

  // Virtual cockpit and camera (crew/cockpit.cpp)
  void SetupCamera();
  void RegisterClickAreas();
  void DrawButtonLabels(SURFHANDLE surf, int mfd);
  void SendControlDigit(int digit);

  // Lights (crew/lights.cpp)
  void CreateLights();
  void CreateBeacons();
  void CreateSpotLights();
  void ToggleNavBeacons();
  void ToggleFwdLight(int light);
  void UpdateNoseBeacon();

  // Cabin lighting (crew/cabin_lighting.cpp)
  struct CabinLook;
  void ToggleCabinLighting();
  void SetCabinNight();
  void SetCabinDay();
  void ApplyCabinLook(const CabinLook &look);

  // Hull glow and textures (crew/hull_look.cpp)
  void UpdateGlow();
  void StepHullTextures();
  void ApplyHullTextures();
  void RestoreHullTextures();

  // --- Propulsion ---
  double ps_rcs_level[kq2::kAttitudeGroupCount];  // contrail level of each attitude and translation group [0..1]
  double splash_level;                            // splash-down spray stream level [0..1]
  double reentry_level;                           // reentry-glow stream level [0..1]
  PROPELLANT_HANDLE ph_main;
  THRUSTER_HANDLE th_rcs[kq2::kRcsThrusterCount];
  THRUSTER_HANDLE th_group_list[8];  // scratch list of members handed to CreateThrusterGroup
  THRUSTER_HANDLE th_abort[kq2::kAbortEngineCount];
  PSTREAM_HANDLE ps_splash;

  // --- Step driver ---
  double step_dt;       // length of the current pre-step [s]
  double post_step_dt;  // length of the last post-step [s]
  int first_frame;      // 1 from configuration until the end of the first post-step

  // --- Configuration ---
  int vc_mfd_size;                       // edge of the virtual-cockpit display textures [px]
  double glow_gain;                      // gain of the hull-glow material
  VECTOR3 crew_seat_pos[kq2::kMaxCrew];  // mesh offsets of the crew figures [m]
  int crew_count;                        // crew figures shown, 0..4
  MESHHANDLE mesh_capsule;
  MESHHANDLE mesh_mains_cover;
  MESHHANDLE mesh_drogue_cover;
  MESHHANDLE mesh_crew;
  MESHHANDLE mesh_trunk;
  SURFHANDLE tex_capsule_char;
  SURFHANDLE tex_hs_char;
  SURFHANDLE tex_capsule_soot;
  SURFHANDLE tex_hs_soot;
  SURFHANDLE tex_trunk_soot;
  SURFHANDLE tex_panel_d;
  SURFHANDLE tex_panel_n;
  SURFHANDLE tex_vc_d;
  SURFHANDLE tex_vc_n;

  // --- Parachutes ---
  int main_state;           // MAIN_STATE
  int drogue_state;         // DROGUE_STATE
  int chutes_armed;         // 1 armed, 0 safe
  double main_pos;          // state of anim_main_inflate: 1 packed .. 0 fully out
  double drogue_pos;        // state of anim_drogue_inflate: 1 packed .. 0 fully out
  double mains_swing_x;     // state of anim_mains_swing_x
  double mains_swing_y;     // state of anim_mains_swing_y
  int landed;               // 1 once down under inflated mains
  double chute_chord;       // main-chute airfoil chord at full inflation [m]
  double chute_area;        // main-chute airfoil area at full inflation [m^2]
  double main_area_factor;  // inflation of the mains, 0.001..1
  double splash_time;       // ground contact counted for the splash spray [s]
  double mains_tilt;        // tilt of the main-chute riser line [rad]

  // --- Aerodynamics ---
  double drogue_drag;  // level of the drogue drag element [0..1]
  double main_open;    // how far the mains are out [0..1]
  double body_drag;    // level of the two hull drag elements [0.65..1]
  AIRFOILHANDLE af_body_v;
  AIRFOILHANDLE af_body_h;
  AIRFOILHANDLE af_mains_v;
  AIRFOILHANDLE af_mains_h;

  // --- Launch abort and attitude modes ---
  int abort_state;       // ABORT_STATE
  int rcs_reentry_mode;  // 1 while bank commands also fire the yaw thrusters
  VECTOR3 att_ref_dir;   // target of the abort attitude hold, vessel frame (unit)

  // --- Mechanism sequencing ---
  int nose_hatch_state;                // MECH_STATE
  int side_hatch_state;                // MECH_STATE
  int trunk_release_state;             // 2 latched, 1 releasing, 0 released
  int nose_cone_state;                 // MECH_STATE
  int ring_state;                      // MECH_STATE
  VECTOR3 ring_track_point;            // carried by the ring rig; the host moves it in place [m]
  double nose_hatch_pos;               // [0..1]
  double side_hatch_pos;               // [0..1]
  double trunk_release_pos;            // runs from 1 down to 0
  double nose_cone_pos;                // [0..1]
  double ring_shift;                   // forward travel of the ring [m]
  double ring_pos;                     // commanded ring position, state of anim_ring_arm1 [0..1]
  double ring_arm2_pos;                // state of anim_ring_arm2 [0..1]
  int cover_state[kq2::kCoverCount];   // MECH_STATE
  double cover_pos[kq2::kCoverCount];  // [0..1]
  int panel_switch;                    // 0 or 1

  // --- Animation rig ---
  UINT anim_mains_reveal;
  UINT anim_ring_shift;
  UINT anim_ring_arm1;
  UINT anim_ring_arm2;
  UINT anim_nose_cone;
  UINT anim_nose_hatch;
  UINT anim_side_hatch;
  UINT anim_trunk_release;
  UINT anim_drogue_inflate;
  UINT anim_main_inflate;
  UINT anim_mains_swing_x;
  UINT anim_mains_swing_y;
  UINT anim_cover[kq2::kCoverCount];
  UINT anim_panel_switch;
  MGROUP_TRANSFORM *ring_trans[kq2::kRingTransformCount];
  MGROUP_TRANSFORM *mech_trans[kq2::kMechTransformCount];
  MGROUP_TRANSFORM *panel_trans[kq2::kPanelTransformCount];

  // --- Docking port ---
  int dock_snd_state;    // 0 idle, 1 dock-complete sound pending, 2 silent until the next post-step
  VECTOR3 dock_ref_pos;  // port position with the ring retracted [m]
  VECTOR3 mate_angvel;   // angular velocity of the docked vessel, kept across re-docks and saves [rad/s]
  VECTOR3 redock_dv;     // what re-docks changed the pair's velocity by, not yet cancelled (global) [m/s]
  bool port_lags;        // loaded docked with the ring moving: its port follows it in the second frame
  DOCKHANDLE dock_main;

  // --- Trunk and payload ---
  int drogue_cover_gone;   // 1 when the drogue cover is absent
  int trunk_jettisoned;    // 1 once the trunk has left
  double payload_mass;     // of the vessels on the child attachment points [kg]
  double ballast_mass;     // [kg], 0..6000
  int payload_free_slots;  // free child attachment points; -1 asks for a recount
  ATTACHMENTHANDLE att_launcher;
  ATTACHMENTHANDLE att_rv;

  // --- Keys, HUD and cockpit ---
  int c_key_flag;         // toggled by key C, kept in the scenario
  int cockpit_view;       // virtual-cockpit eye point, 0..4
  VECTOR3 camera_offset;  // last handed to SetCameraOffset [m]

  // --- Lights and cabin materials ---
  int nav_beacons_on;  // 1 beacons on (key 1)
  int fwd_light1_on;   // 1 spotlight 1 on (key 2)
  int fwd_light2_on;   // 1 spotlight 2 on (key 3)
  int cabin_night;     // 0 day look, 1 night look
  int hull_tex_stage;  // 0 clean, 1..2 charring, -3..-1 soot
  double glow_level;   // hull glow [0..1]
  // Device meshes of the current visual; null while there is none.
  DEVMESHHANDLE devmesh_mains_cover;
  DEVMESHHANDLE devmesh_drogue_cover;
  DEVMESHHANDLE devmesh_capsule;
  DEVMESHHANDLE devmesh_trunk;
  DEVMESHHANDLE devmesh_crew[kq2::kMaxCrew];
  BEACONLIGHTSPEC beacon[3];  // the host keeps pointers to these
  VECTOR3 beacon_pos[3];      // [m]
  LightEmitter *lt_fwd1;
  LightEmitter *lt_fwd2;

  // --- Sound ---
  int snd_id;  // sound add-on id of this vessel, -1 without the add-on
};
