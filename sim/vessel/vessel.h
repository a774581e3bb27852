// The simulator's own vessel object, one per vessel in the World. The SDK's VESSEL methods are thin forwards
// to the methods of the same name here (sim/vessel_api.cpp), so this class holds everything a vessel module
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
#include <string>
#include <utility>
#include <vector>

#include "sim/vessel/animation.h"
#include "sim/links/capture.h"
#include "sim/links/geometry.h"
#include "sim/physics/flight.h"
#include "sim/physics/ground.h"
#include "sim/physics/loads.h"
#include "sim/physics/rigid_body.h"

namespace sim {

class World;
class File;
class FlightEngine;
struct Mesh;
struct VesselModule;

// Records owned by a vessel, in creation order, in chunks (small ones first, then chunks of 16): a record
// never moves, so its address is its handle, and a vessel's records of one kind lie together in a few blocks.
// T has a `bool deleted`; a record is deleted through Remove, which keeps it where it is.
template <typename T>
class Records {
 public:
  // Every record, deleted ones included, in creation order; elements are T*.
  template <bool kLiveOnly>
  class View {
   public:
    class iterator {
     public:
      using iterator_category = std::forward_iterator_tag;
      using value_type = T *;
      using difference_type = std::ptrdiff_t;
      using pointer = T **;
      using reference = T *;
      iterator(const Records *r, size_t i) : r_(r), i_(i) {
        if (i_ == 0) Skip();
      }
      T *operator*() const { return r_->chunks_[c_].get() + k_; }
      iterator &operator++() {
        Advance();
        Skip();
        return *this;
      }
      bool operator!=(const iterator &o) const { return i_ != o.i_; }
      bool operator==(const iterator &o) const { return i_ == o.i_; }

     private:
      void Advance() {
        ++i_;
        if (++k_ == ChunkSize(c_)) ++c_, k_ = 0;
      }
      void Skip() {
        if constexpr (kLiveOnly) {
          while (i_ < r_->size_ && (**this)->deleted) Advance();
        }
      }
      const Records *r_;
      size_t i_, c_ = 0, k_ = 0;  // index among all records, its chunk, its place in the chunk
    };
    explicit View(const Records *r) : r_(r) {}
    iterator begin() const { return {r_, 0}; }
    iterator end() const { return {r_, r_->size_}; }
    size_t size() const { return kLiveOnly ? r_->live_ : r_->size_; }
    bool empty() const { return size() == 0; }
    T *operator[](size_t i) const { return kLiveOnly ? r_->At(i) : r_->Slot(i); }

   private:
    const Records *r_;
  };

  Records() = default;
  Records(Records &&) = default;
  Records &operator=(Records &&) = default;

  T *Add(T r) {
    if (size_ == Capacity()) chunks_.push_back(std::make_unique<T[]>(ChunkSize(chunks_.size())));
    T *slot = Slot(size_);
    *slot = std::move(r);
    ++size_;
    ++live_;
    ++changes_;
    return slot;
  }
  void Remove(T &r) {
    if (r.deleted) return;
    r.deleted = true;
    --live_;
    ++changes_;
  }
  // The live record behind a handle, or nullptr.
  T *Find(const void *h) const {
    if (!h) return nullptr;
    const auto p = reinterpret_cast<uintptr_t>(h);
    for (size_t c = 0, first = 0; c < chunks_.size(); first += ChunkSize(c), ++c) {
      const auto base = reinterpret_cast<uintptr_t>(chunks_[c].get());
      const size_t used = std::min(ChunkSize(c), size_ - std::min(size_, first));
      if (p < base || p >= base + used * sizeof(T)) continue;
      if ((p - base) % sizeof(T) != 0) return nullptr;
      T *r = chunks_[c].get() + (p - base) / sizeof(T);
      return r->deleted ? nullptr : r;
    }
    return nullptr;
  }
  View<true> Live() const { return View<true>(this); }
  View<false> All() const { return View<false>(this); }  // deleted ones included
  size_t Count() const { return live_; }
  // The i-th live record, or nullptr.
  T *At(size_t i) const {
    for (T *r : Live()) {
      if (i-- == 0) return r;
    }
    return nullptr;
  }
  // Index among the live records; -1 if not live.
  int IndexOf(const T *p) const {
    int i = 0;
    for (const T *r : Live()) {
      if (r == p) return i;
      ++i;
    }
    return -1;
  }
  // Goes up with every record added or removed.
  unsigned long Changes() const { return changes_; }

 private:
  // Chunks of 1, 3, then 16 records: a kind of which a vessel has one or a few wastes little.
  static constexpr size_t kChunk = 16;
  static size_t ChunkSize(size_t c) { return c == 0 ? 1 : c == 1 ? 3 : kChunk; }
  size_t Capacity() const { return chunks_.size() < 2 ? chunks_.size() : 4 + kChunk * (chunks_.size() - 2); }
  T *Slot(size_t i) const {
    if (i < 4) return i == 0 ? chunks_[0].get() : chunks_[1].get() + (i - 1);
    return chunks_[2 + (i - 4) / kChunk].get() + (i - 4) % kChunk;
  }

  std::vector<std::unique_ptr<T[]>> chunks_;
  size_t size_ = 0;  // records made, deleted ones included
  size_t live_ = 0;
  unsigned long changes_ = 0;
};

struct Tank {
  double max_mass;    // [kg]
  double mass;        // [kg]
  double efficiency;  // fuel efficiency factor
  bool deleted = false;
};

// The fields every step reads come first, in the record's first cache line: each pass over the levels (the
// module's, the thrust's, the groups') reads one line per thruster.
struct alignas(64) Thruster {
  Tank *tank;                  // nullptr: no propellant, no thrust
  double level_permanent = 0;  // set by SetThrusterLevel, 0..1
  double level_override = 0;   // single-step additions, cleared after each step
  double level = 0;            // effective level 0..1
  bool deleted = false;
  VECTOR3 pos;        // [m] vessel frame
  VECTOR3 dir;        // unit vector of the thrust force
  double max_thrust;  // [N] vacuum
  double isp;         // [m/s] vacuum
  double isp_ref;     // [m/s] at p_ref, 0: no pressure dependence
  double p_ref;       // [Pa]

  bool HasFuel() const { return tank && !tank->deleted && tank->mass > 0; }
  // What the library's thrust takes of the thruster: its geometry and ratings.
  phys::Thruster Rating() const {
    phys::Thruster th;
    th.pos = pos;
    th.dir = dir;
    th.maxth0 = max_thrust;
    th.isp0 = isp;
    th.isp_ref = isp_ref;
    th.p_ref = p_ref;
    return th;
  }
  // The effective level of a step, once the pre-step callbacks have set theirs: permanent level plus override,
  // clamped; a thruster without propellant is switched off, its permanent level too.
  void UpdateLevel() {
    if (HasFuel()) {
      level = std::clamp(level_permanent + level_override, 0.0, 1.0);
    } else {
      level = level_permanent = 0;
    }
  }
};

struct ThrusterGroup {
  THGROUP_TYPE type;
  std::vector<Thruster *> members;
  bool deleted = false;

  double Level() const;  // mean of the members' effective levels, 0 for no members
};

struct ExhaustFlame {
  Thruster *thruster = nullptr;
  const double *level_ref = nullptr;  // read live when set; otherwise the thruster's level (or level_value)
  double level_value = 0;
  const VECTOR3 *pos_ref = nullptr;  // read live when set
  VECTOR3 pos = {};                  // [m]
  const VECTOR3 *dir_ref = nullptr;  // read live when set
  VECTOR3 dir = {};
  double lsize = 0, wsize = 0;  // [m] length and width scale
  double lofs = 0;              // [m] offset along the flame
  double modulate = 0;
  SURFHANDLE tex = nullptr;
  DWORD flags = 0;
  bool dir_from_thruster = false;  // the flame points against the thrust
  bool deleted = false;

  double Level() const;
  VECTOR3 Position() const;
  VECTOR3 Direction() const;
};

struct ParticleStream {
  PARTICLESTREAMSPEC spec;
  VECTOR3 pos = {};  // [m]
  VECTOR3 dir = {};
  const double *level_ref = nullptr;  // AddParticleStream: the caller's level, read live
  Thruster *thruster = nullptr;       // AddExhaustStream: the level, direction and (unless given) position
  bool pos_from_thruster = false;
  bool deleted = false;

  double Level() const;
  VECTOR3 Position() const;
  VECTOR3 Direction() const;
};

struct Airfoil {
  AIRFOIL_ORIENTATION align;
  VECTOR3 ref;  // [m] attack point
  AirfoilCoeffFunc cf = nullptr;
  AirfoilCoeffFuncEx cf_ex = nullptr;
  void *context = nullptr;
  double c, S, A;  // [m] chord, [m^2] area, aspect ratio
  bool deleted = false;
};

struct DragElement {
  const double *level;  // read live
  double factor;        // [m^2]
  VECTOR3 ref;          // [m]
  bool deleted = false;
};

struct DockPort {
  VECTOR3 pos, dir, rot;  // [m], unit, unit
  ::Vessel *mate = nullptr;
  DockPort *mate_port = nullptr;
  links::RelPose mate_pose = {};    // the mate's frame in mine, fixed when the ports were joined
  links::PortCapture capture = {};  // the automatic capture's mark while the port is free
  bool deleted = false;
};

struct AttachmentPoint {
  bool toparent;
  VECTOR3 pos, dir, rot;  // [m], unit, unit
  std::string id;
  bool loose;
  ::Vessel *other = nullptr;               // the vessel on the other end
  AttachmentPoint *other_point = nullptr;  // its point
  // On a child's point in use: the child's attitude and origin in the parent's frame.
  MATRIX3 rrel = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  VECTOR3 rpos = {};  // [m]
  bool deleted = false;
};

struct VesselMesh {
  std::string name;             // the mesh's name; empty when it could not be loaded
  MESHHANDLE source = nullptr;  // the template it was copied from
  std::unique_ptr<Mesh> copy;   // the vessel's own copy; nullptr for a missing mesh or after DelMesh
  VECTOR3 offset = {};          // [m]
  WORD visibility = MESHVIS_EXTERNAL;
  bool deleted = false;
};

struct CameraSettings {
  VECTOR3 offset = {};                                                       // [m]
  VECTOR3 direction = {{0, 0, 1}};                                           // default view direction, vessel frame
  double tilt = 0;                                                           // [rad]
  double left = 0.8 * PI, right = 0.8 * PI, up = 0.4 * PI, down = 0.4 * PI;  // [rad] rotation range
};

struct PhysicalConfig {
  double size = 10;          // [m] mean radius
  double empty_mass = 1000;  // [kg]
  VECTOR3 pmi = {};          // [m^2] principal moments of inertia per unit mass
  bool pmi_set = false;
  VECTOR3 cross_sections = {{20, 20, 20}};  // [m^2]
  double cw_z_pos = 0.1, cw_z_neg = 0.3, cw_x = 0.3, cw_y = 0.3;
  VECTOR3 rot_drag = {{0.01, 0.01, 0.01}};
  double wing_aspect = 1, wing_effectiveness = 2.8;
  std::vector<TOUCHDOWNVTX> touchdown;
  double default_isp = 5e4;  // [m/s] for thrusters created without one
  bool focusable = true;
};

// Where a vessel is and how it moves: position and velocity relative to the central body (at the global
// origin), on global axes. A landed vessel is fixed to the turning planet by its planet-local pose.
struct FlightState {
  VECTOR3 rpos = {};                                 // [m] global axes
  VECTOR3 rvel = {};                                 // [m/s] global axes
  MATRIX3 R = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};         // vessel -> global
  VECTOR3 omega = {};                                // [rad/s] vessel frame
  int status = 0;                                    // 0 freeflight, 1 landed
  double lng = 0, lat = 0, heading = 0;              // [rad] while landed
  VECTOR3 land_pos = {};                             // [m] while landed: the origin, planet-local frame
  MATRIX3 land_rot = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};  // while landed: vessel -> planet-local

  phys::RigidState Rigid() const { return {rpos, rvel, R, omega}; }
  void SetRigid(const phys::RigidState &s) {
    rpos = s.pos;
    rvel = s.vel;
    R = s.R;
    omega = s.omega;
  }
};

// A vessel's airfoils (with their callbacks), drag elements (through their level pointers), cross sections, CW
// and rotational drag as the library's aerodynamics takes them, in the order of the live records
// (sim/flight.cpp, BoundModel). The thrusters and tanks are stepped on their records themselves.
struct ModelBinding {
  phys::AeroConfig aero;
  std::vector<phys::Airfoil> airfoils;
  std::vector<phys::DragElement> drag_elements;
  unsigned long records = ~0ul;  // the sum of the bound records' Changes(); ~0: not bound
};

// The surface parameters of a state, as last computed, with what they were computed from.
struct SurfaceCache {
  struct Key {
    VECTOR3 pos, vel;
    MATRIX3 R;
    double simt;  // [s]
    double mjd;   // [days] the World's date now, which with simt fixes the planet's pose
  } key;
  bool valid = false;
  phys::FlightData data;
};

// A vessel's part in the flight physics (sim/flight.*), kept between steps and within one.
struct FlightRecord {
  FlightState pre_step;       // the state before the step: what pose queries give during clbkPostStep
  bool in_post_step = false;  // between the integration and the end of the post-step callbacks
  phys::LandedTest landed_test;
  double last_undock = links::kNeverUndocked;  // [s]
  links::ScanCursor scan;                      // which vessel the automatic capture looks at next
  // Within a step: the loads of the own thrusters and aerodynamics (vessel frame, about the origin), whether
  // any thruster pushed, and the mass at the step's start.
  phys::Loads loads;
  bool thrusting = false;
  phys::MassProps mass;
  bool bad_aero_logged = false;  // aerodynamic loads that were not numbers have been reported
  bool integrated = false;       // moved in this step already (as a member of a structure)
  bool ground_contact = false;   // GroundContact() after the last step: the next one is integrated in contact
  bool touchdown_moved = false;  // SetTouchdownPoints while landed: the next step puts the vessel in free flight
  // Scratch of a structure's step, in its first member's record: the members' loads, and their points about
  // the centre of mass [m].
  std::vector<phys::Loads> structure_loads;
  std::vector<TOUCHDOWNVTX> structure_points;
  ModelBinding binding;          // the flight model, bound once and refreshed every step
  mutable SurfaceCache surface;  // what the surface queries of the present state answer
};

struct Visual {
  ::Vessel *vessel;
};

// A buffered key the vessel was handed (SendBufferedKey), with the modifiers its key state held.
struct BufferedKey {
  DWORD key;
  bool down, ctrl, shift;
  int used;  // what clbkConsumeBufferedKey returned
};

// What a scenario says about a vessel that the stand-in keeps only to write it back: modes it does not
// simulate, the NAV radios' channels and the radio lines of a vessel without radios.
struct ScenarioExtras {
  int rcs_mode = 1;              // RCSMODE: 0 off, 1 rotation, 2 translation
  int afc_mode = 0;              // AFCMODE: bits of the aerodynamic control surfaces in use
  std::string ids;               // IDS values as read
  std::vector<DWORD> nav_steps;  // channel step of each NAV radio
  std::string navfreq;           // NAVFREQ values as read, for a vessel without NAV radios
  std::string xpdr;              // XPDR value as read
  bool flight_data = false;      // FLIGHTDATA
};

}  // namespace sim

class Vessel {
 public:
  Vessel(sim::World &world, std::string name, std::string class_name);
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
  sim::World &world() const { return world_; }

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
  void SetWingAspect(double a) { phys_.wing_aspect = a; }
  void SetWingEffectiveness(double e) { phys_.wing_effectiveness = e; }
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

  // --- State and the queries on it (sim/vessel_state.cpp) ---------------------------------------------
  // Pose queries (GetStatus, GetAngularVel, GlobalRot, Global2Local, Local2Rel, the attitude of
  // HorizonInvRot, oapiGetGlobalPos) read Pose(): during clbkPostStep the state before the step. Surface
  // queries (altitude, air data, airspeed, ground contact) always read the state as it is.
  const sim::FlightState &Pose() const { return flight_.in_post_step ? flight_.pre_step : state_; }
  const sim::FlightRecord &Flight() const { return flight_; }
  bool Landed() const { return state_.status == 1; }
  void GetStatus(VESSELSTATUS &status) const;
  void SetStatus(const VESSELSTATUS &status);    // oapiCreateVessel
  void SetStatus2(const VESSELSTATUS2 &status);  // the default clbkSetStateEx
  void GetAngularVel(VECTOR3 &avel) const { avel = Pose().omega; }
  // Docked, the whole structure turns so that this vessel gets `avel`.
  void SetAngularVel(const VECTOR3 &avel);
  bool GetAirspeedVector(REFFRAME frame, VECTOR3 &v) const;
  double GetAltitude() const;
  double GetAtmDensity() const;
  double GetMachNumber() const;
  bool GroundContact() const;
  // The surface parameters of the state as it is at simulation time `simt`: computed once for a state and
  // served to every query on it (and to the step's forces).
  const sim::phys::FlightData &SurfaceNow(double simt) const;
  void GlobalRot(const VECTOR3 &rloc, VECTOR3 &rglob) const;
  void Global2Local(const VECTOR3 &global, VECTOR3 &local) const;
  void Local2Rel(const VECTOR3 &local, VECTOR3 &rel) const;
  void HorizonInvRot(const VECTOR3 &rhorizon, VECTOR3 &rloc) const;
  VECTOR3 GlobalPos() const { return Pose().rpos; }
  bool DeactivateNavmode(int mode);

  // --- Inputs ------------------------------------------------------------------------------------------
  int SendBufferedKey(DWORD key, bool down, char *kstate);

  // --- Scenario ----------------------------------------------------------------------------------------
  void ParseScenarioLineEx(char *line, void *status);
  void WriteDefaultState(FILEHANDLE scn);  // the default clbkSaveState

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
                 bool mix);
  void PlaceLanded(double lng, double lat, double heading, const MATRIX3 *planet_rot, double alt);
  void ReleaseEverything();

  sim::World &world_;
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
  sim::Records<sim::DockPort> docks_;
  sim::Records<sim::AttachmentPoint> attachments_;
  int mated_ports_ = 0;                           // ports of mine with a mate
  sim::AttachmentPoint *parent_point_ = nullptr;  // my toparent point in use
  int children_ = 0;                              // vessels attached to my child points
  // Some thruster's level may not be its permanent level plus override, the one it has with propellant: a level
  // set while it had none. Every other change of levels or propellant keeps that, so that the end of a frame
  // has nothing to do for a vessel without this (no call of the SDK sets an override).
  bool levels_unsettled_ = false;
  std::unique_ptr<sim::Visual> visual_;
  std::vector<sim::BufferedKey> buffered_keys_;
  std::vector<std::string> unapplied_lines_;
  sim::ScenarioExtras scenario_;
  int navmodes_ = 0;
};
