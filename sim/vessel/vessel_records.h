// The records a vessel module configures and the stand-in keeps for each vessel: tanks, thrusters and groups,
// flames, streams, airfoils, drag elements, docks, attachment points, meshes; its physical configuration, its
// flight state and its part in the flight physics. Tests read them back (the inspection side).
#pragma once

#include <OrbiterAPI.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/links/capture.h"
#include "sim/links/geometry.h"
#include "sim/physics/flight.h"
#include "sim/physics/ground.h"
#include "sim/physics/loads.h"
#include "sim/physics/rigid_body.h"

class Vessel;

namespace sim {

struct Mesh;

// +0 itself, not -0: a level of -0 is written back as +0 by the thrust's pass, so only +0 is left as it is.
inline bool PlusZero(double d) { return d == 0 && !std::signbit(d); }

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
  // [N m] a rotation group's |sum of cross(dir * max thrust, pos)| when it was made, as the host keeps it for
  // its navigation modes (docs/navigation.md).
  double max_moment = 0;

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

struct ControlSurface {
  AIRCTRL_TYPE ctrl;
  double area, dCl;  // [m^2], lift coefficient at full deflection
  VECTOR3 ref;       // [m] attack point
  int axis;          // AIRCTRL_AXIS_* as resolved at creation (never AUTO)
  UINT anim;         // the animation it drives, (UINT)-1 for none
  bool deleted = false;
};

// One kind of control surface (AIRCTRL_TYPE): the deflection the module asks for, the one the pilot's attitude
// input adds for a step, and where the surfaces are. They move towards the sum at 1/delay a second.
struct ControlLevel {
  double permanent = 0, transient = 0;  // -1 to 1
  double current = 0;                   // -1 to 1
  double delay = 1;                     // [s] from neutral to full; 0: at once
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
// (sim/world/flight_engine.cpp, BoundModel). The thrusters and tanks are stepped on their records themselves.
struct ModelBinding {
  phys::AeroConfig aero;
  std::vector<phys::Airfoil> airfoils;
  std::vector<phys::DragElement> drag_elements;
  std::vector<phys::ControlSurface> control_surfaces;  // the deflections are the vessel's current ones
  unsigned long records = ~0ul;  // the sum of the bound records' Changes(); ~0: not bound
  unsigned long edits = ~0ul;    // the vessel's count of aerodynamic edits when bound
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

struct Structure;  // sim/vessel/structure.h
// Where a docked vessel's structure is kept between steps (KeptMembers, sim/vessel/structure.h).
struct KeptStructureLink {
  std::shared_ptr<Structure> structure;  // held by the structure's first member; null in the others
  ::Vessel *first = nullptr;             // that member, as of `links`
  unsigned long links = 0;               // the links' generation it was gathered at; 0: never
};

// A vessel's part in the flight physics (sim/world/flight_engine.*), kept between steps and within one.
struct FlightRecord {
  FlightState pre_step;       // the state before the step: what pose queries give during clbkPostStep
  bool in_post_step = false;  // between the integration and the end of the post-step callbacks
  phys::LandedTest landed_test;
  double last_undock = links::kNeverUndocked;  // [s]
  links::ScanCursor scan;                      // which vessel the automatic capture looks at next
  // Within a step: the loads of the own thrusters, aerodynamics and AddForce (vessel frame, about the origin),
  // whether any thruster or added force pushed, and the mass at the step's start.
  phys::Loads loads;
  bool thrusting = false;
  phys::Loads added;  // AddForce since the last step's loads were taken (vessel frame, about the origin)
  // The first step of a structure just made from two free vessels: the real simulator's new structure starts
  // its integration with no acceleration at the first stage (docs/docking.md).
  bool new_structure = false;
  // The share of an undock's push that the real simulator gives a side that is still a structure: not in the
  // members' velocities yet, but added to the structure's in its next integration (docs/docking.md).
  VECTOR3 late_dv = {{0, 0, 0}};  // [m/s] global
  phys::MassProps mass;
  bool bad_aero_logged = false;  // aerodynamic loads that were not numbers have been reported
  bool integrated = false;       // moved in this step already (as a member of a structure)
  bool ground_contact = false;   // GroundContact() after the last step: the next one is integrated in contact
  // A free vessel's last integration was in ground contact: begun in contact, or redone on meeting the ground.
  // The simulator flags contact at that moment, so that GroundContact() answers it in the step's post-step even
  // when the vessel ends the step above the ground; empty for a vessel not integrated on its own (landed,
  // carried, docked).
  std::optional<bool> step_contact;
  bool touchdown_moved = false;  // SetTouchdownPoints while landed: the next step puts the vessel in free flight
  // Scratch of a structure's step, in its first member's record: the members' loads, and their points about
  // the centre of mass [m].
  std::vector<phys::Loads> structure_loads;
  std::vector<TOUCHDOWNVTX> structure_points;
  ModelBinding binding;          // the flight model, bound once and refreshed every step
  mutable SurfaceCache surface;  // what the surface queries of the present state answer
  mutable KeptStructureLink kept;  // the docked structure it belongs to, kept between steps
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
