// Room vessel/: the simulator's vessel, its records, state and links; it uses platform/, visual/, links/,
// physics/ and files/, and asks its World through VesselHost (host.h).
//
// The simulator's own vessel object, one per vessel in the World. The SDK's VESSEL methods are thin forwards
// to the methods of the same name here (vessel_api.cpp), so this class holds everything a vessel module
// configures — meshes, animations, tanks, thrusters and groups, flames, streams, lights, airfoils, drag
// elements, docks, attachment points — as records the tests read back (the inspection side).
//
// Handles given to a module are the addresses of these records. A record that is deleted stays allocated
// (marked `deleted`) until the vessel goes, so a stale handle is recognised instead of being reused; every
// method that takes a handle checks it against the vessel's own live records, writes a log line for one
// that is not, and then does what the real simulator does with a bad handle (nothing, NULL, false, 0).
#pragma once

#include <OrbiterAPI.h>
#include <VesselAPI.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/navigation/autopilot.h"
#include "sim/vessel/animation.h"
#include "sim/vessel/host.h"
#include "sim/vessel/records.h"
#include "sim/vessel/vessel_records.h"

namespace sim {
class FlightEngine;
class World;
struct VesselModule;
}  // namespace sim
class Vessel {
 public:
  Vessel(sim::VesselHost &world, std::string name, std::string class_name);
  ~Vessel();
  Vessel(const Vessel &) = delete;
  Vessel &operator=(const Vessel &) = delete;

  // --- Identity ----------------------------------------------------------------------------------------
  OBJHANDLE Handle() { return this; }
  const std::string &Name() const { return name_; }
  char *NameBuffer() { return name_.data(); }
  const std::string &ClassName() const { return class_name_; }
  VESSEL *Interface() const { return iface_; }
  VESSEL2 *Interface2() const;  // nullptr for a plain VESSEL (no callbacks)
  const sim::VesselModule *Module() const { return module_; }
  bool Alive() const { return alive_; }
  bool DeleteRequested() const { return delete_requested_; }
  // Goes up with every vessel made in the process: the order of creation.
  unsigned long CreationSerial() const { return serial_; }
  sim::VesselHost &world() const { return world_; }

  // --- Inspection --------------------------------------------------------------------------------------
  const sim::PhysicalConfig &Physical() const { return phys_; }
  const sim::CameraSettings &Camera() const { return camera_; }
  const sim::FlightState &State() const { return state_; }
  sim::FlightState &MutableState() { return state_; }
  const std::vector<sim::VesselMesh> &Meshes() const { return meshes_; }
  const sim::AnimationSet &Animations() const { return *anims_; }
  const sim::Records<sim::Tank> &Tanks() const { return tanks_; }
  const sim::Records<sim::Thruster> &Thrusters() const { return thrusters_; }
  const sim::Records<sim::ThrusterGroup> &Groups() const { return groups_; }
  sim::ThrusterGroup *GroupOfType(THGROUP_TYPE type) const;  // standard types only (< THGROUP_USER)
  const sim::Records<sim::ExhaustFlame> &Exhausts() const { return exhausts_; }
  const sim::Records<sim::ParticleStream> &Streams() const { return streams_; }
  const std::vector<BEACONLIGHTSPEC *> &Beacons() const { return beacons_; }
  const std::vector<std::unique_ptr<SpotLight>> &Lights() const { return lights_; }
  const sim::Records<sim::Airfoil> &Airfoils() const { return airfoils_; }
  const sim::Records<sim::DragElement> &DragElements() const { return drag_elements_; }
  const sim::Records<sim::ControlSurface> &ControlSurfaces() const { return control_surfaces_; }
  const sim::Records<sim::DockPort> &Docks() const { return docks_; }
  const sim::Records<sim::AttachmentPoint> &Attachments() const { return attachments_; }
  sim::AttachmentPoint *ParentAttachment() const;  // my toparent point in use, if any
  VISHANDLE VisualHandle() const { return visual_.get(); }
  // Scenario lines handed to ParseScenarioLineEx that it does not know (or that only begin like a key).
  const std::vector<std::string> &UnappliedScenarioLines() const { return unapplied_lines_; }
  const sim::ScenarioExtras &ScenarioExtras() const { return scenario_; }
  int NavModes() const { return navmodes_; }  // NAVBIT_* of the active modes
  const std::vector<sim::BufferedKey> &BufferedKeys() const { return buffered_keys_; }

  // --- Physical configuration --------------------------------------------------------------------------
  double GetMass() const;  // empty mass + propellant
  double GetEmptyMass() const { return phys_.empty_mass; }
  void SetEmptyMass(double m);
  double GetSize() const { return phys_.size; }
  void SetSize(double size);
  void SetPMI(const VECTOR3 &pmi);
  void SetCrossSections(const VECTOR3 &cs);
  void SetCW(double z_pos, double z_neg, double x, double y);
  void SetRotDrag(const VECTOR3 &rd);
  void SetWingAspect(double a) {
    phys_.wing_aspect = a;
    ++aero_edits_;
  }
  void SetWingEffectiveness(double e) {
    phys_.wing_effectiveness = e;
    ++aero_edits_;
  }
  void SetTouchdownPoints(const TOUCHDOWNVTX *tdvtx, DWORD ntdvtx);
  void SetTouchdownPoints(const VECTOR3 &pt1, const VECTOR3 &pt2, const VECTOR3 &pt3);
  void SetFocusable(bool f) { phys_.focusable = f; }
  void SetDefaultIsp(double isp) { phys_.default_isp = isp; }
  // The PMI a vessel gets when nothing set one by the end of its configuration.
  void DefaultPmiIfUnset();
  // A focusable vessel that has no NAV radios by the end of its configuration gets two, on channel 0.
  void DefaultNavRadiosIfNone();
  // A transponder (class file EnableXPDR and XPDR), on channel 0 until set.
  void EnableTransponder();
  void SetTransponderStep(double step);

  // --- Camera ------------------------------------------------------------------------------------------
  void SetCameraOffset(const VECTOR3 &co) { camera_.offset = co; }
  void SetCameraDefaultDirection(const VECTOR3 &cd, double tilt);
  void SetCameraRotationRange(double left, double right, double up, double down);

  // --- Meshes ------------------------------------------------------------------------------------------
  UINT AddMesh(const char *meshname, const VECTOR3 *ofs);
  UINT AddMesh(MESHHANDLE hMesh, const VECTOR3 *ofs);
  bool DelMesh(UINT idx, bool retain_anim);
  void SetMeshVisibilityMode(UINT idx, WORD mode);
  DEVMESHHANDLE GetDevMesh(VISHANDLE vis, UINT idx);
  UINT MeshGroupCount(UINT idx) const;    // 0 for a missing or deleted mesh
  std::string MeshLabel(UINT idx) const;  // the mesh's name, or "mesh <idx>" for one that did not load
  // New device meshes from the templates, as a visual that is created makes them: edits made to a template
  // since (textures, materials) show, edits made to the device meshes of an earlier visual do not.
  void RenewDeviceMeshes();

  // --- Animations --------------------------------------------------------------------------------------
  UINT CreateAnimation(double initial_state);
  ANIMATIONCOMPONENT_HANDLE AddAnimationComponent(UINT anim, double state0, double state1, MGROUP_TRANSFORM *trans,
                                                  ANIMATIONCOMPONENT_HANDLE parent);
  bool SetAnimation(UINT anim, double state);

  // --- Propellant and thrusters ------------------------------------------------------------------------
  PROPELLANT_HANDLE CreatePropellantResource(double maxmass, double mass, double efficiency);
  double GetPropellantMass(PROPELLANT_HANDLE ph) const;
  void SetPropellantMass(sim::Tank &tank, double mass);
  THRUSTER_HANDLE CreateThruster(const VECTOR3 &pos, const VECTOR3 &dir, double maxth0, PROPELLANT_HANDLE hp,
                                 double isp0, double isp_ref, double p_ref);
  void SetThrusterLevel(THRUSTER_HANDLE th, double level);
  void SetThrusterLevel(sim::Thruster &t, double level);
  THGROUP_HANDLE CreateThrusterGroup(THRUSTER_HANDLE *th, int nth, THGROUP_TYPE thgt);
  bool DelThrusterGroup(THGROUP_TYPE thgt, bool delth);
  bool DelThrusterGroup(THGROUP_HANDLE thg, bool delth);
  void SetThrusterGroupLevel(THGROUP_TYPE thgt, double level);
  void SetThrusterGroupLevel(THGROUP_HANDLE thg, double level);
  double GetThrusterGroupLevel(THGROUP_TYPE thgt) const;
  double GetThrusterGroupLevel(THGROUP_HANDLE thg) const;
  // The end of a frame: overrides cleared, and levels with propellant settled to the permanent ones.
  void ClearLevelOverrides();

  // --- Exhaust and particle streams ---------------------------------------------------------------------
  UINT AddExhaust(THRUSTER_HANDLE th, double lscale, double wscale, double lofs, SURFHANDLE tex);
  UINT AddExhaust(THRUSTER_HANDLE th, double lscale, double wscale, const VECTOR3 &pos, const VECTOR3 &dir,
                  SURFHANDLE tex);
  UINT AddExhaust(EXHAUSTSPEC *spec);
  PSTREAM_HANDLE AddParticleStream(PARTICLESTREAMSPEC *pss, const VECTOR3 &pos, const VECTOR3 &dir, double *lvl);
  PSTREAM_HANDLE AddExhaustStream(THRUSTER_HANDLE th, const VECTOR3 *pos, PARTICLESTREAMSPEC *pss);
  bool DelExhaustStream(PSTREAM_HANDLE ch);

  // --- Lights ------------------------------------------------------------------------------------------
  void AddBeacon(BEACONLIGHTSPEC *bs);
  LightEmitter *AddSpotLight(const VECTOR3 &pos, const VECTOR3 &dir, double range, double att0, double att1,
                             double att2, double umbra, double penumbra, COLOUR4 diffuse, COLOUR4 specular,
                             COLOUR4 ambient);

  // --- Aerodynamics ------------------------------------------------------------------------------------
  AIRFOILHANDLE CreateAirfoil(AIRFOIL_ORIENTATION align, const VECTOR3 &ref, AirfoilCoeffFunc cf,
                              AirfoilCoeffFuncEx cf_ex, void *context, double c, double S, double A);
  void EditAirfoil(AIRFOILHANDLE hAirfoil, DWORD flag, const VECTOR3 &ref, AirfoilCoeffFunc cf, double c, double S,
                   double A);
  bool DelAirfoil(AIRFOILHANDLE hAirfoil);
  void CreateVariableDragElement(const double *drag, double factor, const VECTOR3 &ref);
  CTRLSURFHANDLE CreateControlSurface(AIRCTRL_TYPE type, double area, double dCl, const VECTOR3 &ref, int axis,
                                      double delay, UINT anim);
  bool DelControlSurface(CTRLSURFHANDLE h);
  void ClearControlSurfaceDefinitions();
  // `transient`: the pilot's attitude input, for one step; `direct`: no delay, the surfaces are there at the
  // next step.
  void SetControlSurfaceLevel(AIRCTRL_TYPE type, double level, bool transient, bool direct);
  double GetControlSurfaceLevel(AIRCTRL_TYPE type) const;
  // Once a step, before the aerodynamics: the surfaces moved toward their targets, their animations set.
  void MoveControlSurfaces(double dt);
  DWORD GetADCtrlMode() const { return static_cast<DWORD>(scenario_.afc_mode); }
  void SetADCtrlMode(DWORD mode);

  // --- Docking -----------------------------------------------------------------------------------------
  DOCKHANDLE CreateDock(const VECTOR3 &pos, const VECTOR3 &dir, const VECTOR3 &rot);
  void SetDockParams(DOCKHANDLE hDock, const VECTOR3 &pos, const VECTOR3 &dir, const VECTOR3 &rot);
  void SetDockParams(const VECTOR3 &pos, const VECTOR3 &dir, const VECTOR3 &rot);
  UINT DockCount() const { return static_cast<UINT>(docks_.Count()); }
  DOCKHANDLE GetDockHandle(UINT n) const { return docks_.At(n); }
  OBJHANDLE GetDockStatus(DOCKHANDLE hDock) const;
  int Dock(OBJHANDLE target, UINT n, UINT tgtn, UINT mode);
  // The join of a scenario's DOCKINFO line: the same answers as Dock, but I keep my pose and motion and the
  // target's structure is put onto me moving with me (no momentum mixing); the dock event and clbkDockEvent
  // on both follow as for Dock.
  int JoinDocked(OBJHANDLE target, UINT n, UINT tgtn);
  bool Undock(UINT n, OBJHANDLE exclude);
  bool Docked() const;  // some port of mine has a mate
  // The centre of mass of my structure in my frame; (0, 0, 0) and false when I am not docked.
  bool SuperstructureCG(VECTOR3 &cg);

  // --- Attachments -------------------------------------------------------------------------------------
  ATTACHMENTHANDLE CreateAttachment(bool toparent, const VECTOR3 &pos, const VECTOR3 &dir, const VECTOR3 &rot,
                                    const char *id, bool loose);
  bool DelAttachment(ATTACHMENTHANDLE attachment);
  DWORD AttachmentCount(bool toparent) const;
  ATTACHMENTHANDLE GetAttachmentHandle(bool toparent, DWORD i) const;
  OBJHANDLE GetAttachmentStatus(ATTACHMENTHANDLE attachment) const;
  // `allow_loose` false (a scenario's ATTACHED line) snaps the child to the point even if the point is loose.
  bool AttachChild(OBJHANDLE child, ATTACHMENTHANDLE attachment, ATTACHMENTHANDLE child_attachment,
                   bool allow_loose = true);
  bool DetachChild(ATTACHMENTHANDLE attachment, double vel);
  // Moves every attached child (and its children) to its place on this vessel.
  void PlaceChildren();

  // --- State and the queries on it (vessel_state.cpp) ------------------------------------------------
  // Pose queries (GetStatus, GetAngularVel, GlobalRot, Global2Local, Local2Rel, the attitude of
  // HorizonInvRot, oapiGetGlobalPos) read Pose(): during clbkPostStep the state before the step. Surface
  // queries (altitude, air data, airspeed, ground contact) always read the state as it is.
  const sim::FlightState &Pose() const { return flight_.in_post_step ? flight_.pre_step : state_; }
  const sim::FlightRecord &Flight() const { return flight_; }
  bool Landed() const { return state_.status == 1; }
  // At rest on the planet at its planet-local pose, from simulation time `simt` on. The heading it keeps while
  // landed (its saved HEADING, vdata[0].z) is the one it was put down with, as the simulator keeps it; without
  // one (the landed test), the heading its attitude shows at that moment.
  void Land(const VECTOR3 &planet_pos, const MATRIX3 &planet_rot, double simt,
            std::optional<double> heading = std::nullopt);
  // The surface base nearest to where the vessel is (the simulator's "proxy base"), or nullptr.
  sim::SurfaceBase *BaseNearby() const;
  // Come to rest at a base (nullptr: none): on one of its pads within 30 m, it holds that pad and (with
  // RefuelOnPad) is refuelled.
  void TouchDown(sim::SurfaceBase *base);
  // Off the ground: the pads of the nearest base it held are free.
  void TakeOff();
  void GetStatus(VESSELSTATUS &status) const;
  void SetStatus(const VESSELSTATUS &status);    // oapiCreateVessel
  void SetStatus2(const VESSELSTATUS2 &status);  // the default clbkSetStateEx
  void GetAngularVel(VECTOR3 &avel) const { avel = Pose().omega; }
  // Docked, the whole structure turns so that this vessel gets `avel`.
  void SetAngularVel(const VECTOR3 &avel);
  // A carried vessel has no surface parameters of its own while attached: its altitude and airspeed queries
  // (the SDK's GetAltitude and GetAirspeedVector) answer with its parent's, and so, up the chain, with the root
  // vessel's, as the simulator does; released, its own.
  const ::Vessel &SurfaceSource() const;
  bool GetAirspeedVector(REFFRAME frame, VECTOR3 &v) const;
  double GetAltitude() const;  // my own origin's, whether carried or not
  double GetAtmDensity() const;
  double GetMachNumber() const;
  bool GroundContact() const;
  // The last step's integration was in ground contact (begun in it, or redone on meeting the ground): the
  // step in which the simulator first flags a touchdown, also when the vessel ends it above the ground.
  bool MetGroundInLastStep() const;
  // The surface parameters of the state as it is at simulation time `simt`: computed once for a state and
  // served to every query on it (and to the step's forces).
  const sim::phys::FlightData &SurfaceNow(double simt) const;
  void GlobalRot(const VECTOR3 &rloc, VECTOR3 &rglob) const;
  void Global2Local(const VECTOR3 &global, VECTOR3 &local) const;
  void Local2Rel(const VECTOR3 &local, VECTOR3 &rel) const;
  void HorizonInvRot(const VECTOR3 &rhorizon, VECTOR3 &rloc) const;
  VECTOR3 GlobalPos() const { return Pose().rpos; }
  VECTOR3 GlobalVel() const { return Pose().rvel; }
  MATRIX3 RotationMatrix() const { return Pose().R; }
  // A force `F` at vessel point `r` (vessel frame) in the next step's loads besides thrust and aerodynamics;
  // docked, it reaches the structure with the member's other loads, and an attached child's is discarded.
  void AddForce(const VECTOR3 &F, const VECTOR3 &r);
  // --- Navigation modes (vessel_navigation.cpp, docs/navigation.md) --------------------------------------
  // As the host switches them: a turn mode or level horizon switches the other attitude modes off (kill rotation
  // and level horizon may run together), hold altitude takes the altitude of the moment each time it is switched
  // on; the module hears of every change through clbkNavMode, the modes switched off first. ActivateNavmode(0)
  // switches every mode off. True when something changed (hold altitude: always).
  bool ActivateNavmode(int mode);
  bool DeactivateNavmode(int mode);
  bool ToggleNavmode(int mode);
  bool NavmodeActive(int mode) const { return mode >= 1 && mode <= 7 && (navmodes_ & (1 << (mode - 1))); }
  // The active modes fly the vessel in the step: their single-step levels on the rotation groups, the hold's
  // change of the hover level; kill rotation switches itself off once the turn has stopped. Called once the
  // pre-step callbacks have set their levels, before the thrust of the step.
  void FlyNavmodes(double simt, double dt);
  // What the host's throttle does: a change of the main/retro level (Ctrl+Numpad+ / Ctrl+Numpad-).
  void IncMainRetroLevel(double dlevel);
  // Single-step levels of a group, added or set, cleared at the end of the frame.
  void IncThrusterGroupOverride(THGROUP_TYPE thgt, double dlevel);
  void SetThrusterGroupOverride(THGROUP_TYPE thgt, double level);

  // --- Inputs ------------------------------------------------------------------------------------------
  // The module's clbkConsumeBufferedKey first; a key it leaves (and every key of a vessel without a module) goes
  // to the host's own handler on key-down: the navigation modes' keys.
  int SendBufferedKey(DWORD key, bool down, char *kstate);
  // The keys held down in this frame (`kstate`, 256 entries), as the host reads the keyboard between frames:
  // the module's clbkConsumeDirectKey first; unless it takes them, the throttle, hover and rotation keys act for
  // a frame of `dt`.
  void DirectKeys(char *kstate, double dt);

  // --- Scenario ----------------------------------------------------------------------------------------
  void ParseScenarioLineEx(char *line, void *status);
  void ReadDefaultState(FILEHANDLE scn, void *status);  // the default clbkLoadStateEx
  void WriteDefaultState(FILEHANDLE scn);                // the default clbkSaveState

 private:
  friend class sim::World;
  friend class sim::FlightEngine;

  void Log(const std::string &what) const;
  void Warn(const char *fn, const std::string &what) const;
  sim::Thruster *ThrusterOf(const char *fn, THRUSTER_HANDLE th) const;
  void RemoveThruster(sim::Thruster &t);
  void RemoveGroup(sim::ThrusterGroup &g, bool delth);
  void Detach(sim::AttachmentPoint &parent_point, double vel);
  void UndockPort(sim::DockPort &port);
  int CheckDock(const char *fn, OBJHANDLE target, UINT n, UINT tgtn, ::Vessel *&t, sim::DockPort *&mine,
                sim::DockPort *&theirs);
  void JoinPorts(::Vessel &t, sim::DockPort &mine, sim::DockPort &theirs, const sim::links::RelPose &pose, bool i_move,
                 bool mix, bool placed);
  void PlaceLanded(double lng, double lat, double heading, const MATRIX3 *planet_rot, double alt);
  void ReleaseEverything();

  sim::VesselHost &world_;
  unsigned long serial_;
  std::string name_;
  std::string class_name_;
  VESSEL *iface_ = nullptr;
  sim::VesselModule *module_ = nullptr;
  bool alive_ = true;
  bool delete_requested_ = false;
  OBJHANDLE alternative_focus_ = nullptr;

  sim::PhysicalConfig phys_;
  sim::CameraSettings camera_;
  sim::FlightState state_;
  sim::FlightRecord flight_;
  std::vector<sim::VesselMesh> meshes_;
  std::unique_ptr<sim::AnimationSet> anims_;
  sim::Records<sim::Tank> tanks_;
  sim::Records<sim::Thruster> thrusters_;
  sim::Records<sim::ThrusterGroup> groups_;
  static constexpr int kStandardGroupTypes = THGROUP_ATT_BACK + 1;
  std::array<sim::ThrusterGroup *, kStandardGroupTypes> group_of_type_{};  // the live group of each standard type
  sim::Records<sim::ExhaustFlame> exhausts_;
  sim::Records<sim::ParticleStream> streams_;
  std::vector<BEACONLIGHTSPEC *> beacons_;
  std::vector<std::unique_ptr<SpotLight>> lights_;  // LightEmitter has no virtual destructor
  sim::Records<sim::Airfoil> airfoils_;
  sim::Records<sim::DragElement> drag_elements_;
  sim::Records<sim::ControlSurface> control_surfaces_;
  static constexpr int kControlTypes = AIRCTRL_RUDDERTRIM + 1;
  std::array<sim::ControlLevel, kControlTypes> control_levels_{};
  // 0: the surfaces are where they are asked to be; 1: they are on their way; 2: they jump there at the next
  // step (a direct level).
  int control_sync_ = 0;
  sim::Records<sim::DockPort> docks_;
  sim::Records<sim::AttachmentPoint> attachments_;
  int mated_ports_ = 0;                           // ports of mine with a mate
  sim::AttachmentPoint *parent_point_ = nullptr;  // my toparent point in use
  int children_ = 0;                              // vessels attached to my child points
  // Some thruster's level may not be its permanent level plus override, the one it has with propellant: a level
  // set while it had none. Every other change of levels or propellant keeps that, so that the end of a frame
  // has nothing to do for a vessel without this (no call of the SDK sets an override).
  bool levels_unsettled_ = false;
  // Every live thruster's level, permanent level and override is +0: nothing fires, the thrust's pass has nothing
  // to do and every group's level is 0, so that a frame of an idle vessel reads none of its thruster records.
  // Cleared by any level set that is not +0; set again by the thrust's pass when it leaves every level at +0.
  bool levels_idle_ = true;
  // Goes up with every change of what the aerodynamics binds (size, cross sections, CW, rotational drag, wing,
  // an airfoil edited); airfoils and drag elements added or removed count in their records' Changes().
  unsigned long aero_edits_ = 0;
  // GetMass as last summed, in the tanks' order; every change of the empty mass or of a tank's forgets it. A
  // module asks for its mass in every frame, and the sum would read every tank's record.
  mutable double mass_ = 0;
  mutable bool mass_known_ = false;
  std::unique_ptr<sim::Visual> visual_;
  std::vector<sim::BufferedKey> buffered_keys_;
  std::vector<std::string> unapplied_lines_;
  sim::ScenarioExtras scenario_;
  int navmodes_ = 0;
  sim::nav::HoverHold hover_hold_;
  bool overrides_set_ = false;  // some thruster has a single-step level to clear at the end of the frame
};
