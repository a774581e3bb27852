// Shared by the capsule's tests: a World with capsules in it, a scratch copy of the root folder to edit, and
// read access to the capsule's private state that has no visible effect yet.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "module/kq2_capsule.h"
#include "sim/vessel/vessel.h"
#include "sim/world/world.h"

// Reads fields of a capsule that the module made. The class layout is the module's own (same header, same
// compiler), so the test reads the object in place; nothing of the module is linked into the test. The
// sanitizer's dynamic-type check needs the class's type information, which only the module has, so it is off
// for these reads.
#define KQ2_READS_MODULE_OBJECT __attribute__((no_sanitize("vptr")))

struct kq2_capsule_inspector {
  KQ2_READS_MODULE_OBJECT explicit kq2_capsule_inspector(VESSEL *v) : c(static_cast<kq2_capsule *>(v)) {}
  kq2_capsule *c;

  KQ2_READS_MODULE_OBJECT int crew_count() const { return c->crew_count; }
  KQ2_READS_MODULE_OBJECT int vc_mfd_size() const { return c->vc_mfd_size; }
  KQ2_READS_MODULE_OBJECT double glow_gain() const { return c->glow_gain; }
  UINT mi_capsule() const { return static_cast<UINT>(crew_count()); }
  KQ2_READS_MODULE_OBJECT UINT anim_ring_arm1() const { return c->anim_ring_arm1; }
  KQ2_READS_MODULE_OBJECT UINT anim_ring_arm2() const { return c->anim_ring_arm2; }
  KQ2_READS_MODULE_OBJECT UINT anim_nose_hatch() const { return c->anim_nose_hatch; }
  KQ2_READS_MODULE_OBJECT const VECTOR3 &ring_track_point() const { return c->ring_track_point; }
  KQ2_READS_MODULE_OBJECT MESHHANDLE mesh_capsule() const { return c->mesh_capsule; }
  // In the order they are loaded and released.
  KQ2_READS_MODULE_OBJECT std::vector<SURFHANDLE> textures() const {
    return {c->tex_capsule_char, c->tex_hs_char, c->tex_capsule_soot, c->tex_hs_soot, c->tex_trunk_soot,
            c->tex_panel_d,      c->tex_panel_n, c->tex_vc_d,         c->tex_vc_n};
  }
  KQ2_READS_MODULE_OBJECT void set_nose_cone_state(int state) { c->nose_cone_state = state; }
  // The crew interface: keys, cockpit, lights and the hull's look.
  struct Crew {
    int cockpit_view;
    VECTOR3 camera_offset;  // [m]
    int nav_beacons_on, fwd_light1_on, fwd_light2_on, cabin_night, hull_tex_stage;
    double glow_level;
    DEVMESHHANDLE devmesh_capsule, devmesh_mains_cover, devmesh_drogue_cover, devmesh_trunk;
    std::vector<DEVMESHHANDLE> devmesh_crew;
  };
  KQ2_READS_MODULE_OBJECT Crew crew() const {
    return {c->cockpit_view,
            c->camera_offset,
            c->nav_beacons_on,
            c->fwd_light1_on,
            c->fwd_light2_on,
            c->cabin_night,
            c->hull_tex_stage,
            c->glow_level,
            c->devmesh_capsule,
            c->devmesh_mains_cover,
            c->devmesh_drogue_cover,
            c->devmesh_trunk,
            std::vector<DEVMESHHANDLE>(std::begin(c->devmesh_crew), std::end(c->devmesh_crew))};
  }
  KQ2_READS_MODULE_OBJECT void set_cockpit_view(int view) { c->cockpit_view = view; }
  KQ2_READS_MODULE_OBJECT void set_hud_state(int abort_state, int ring_state, int trunk_jettisoned) {
    c->abort_state = abort_state;
    c->ring_state = ring_state;
    c->trunk_jettisoned = trunk_jettisoned;
  }
  KQ2_READS_MODULE_OBJECT void set_hatches(int nose_hatch_state, int side_hatch_state) {
    c->nose_hatch_state = nose_hatch_state;
    c->side_hatch_state = side_hatch_state;
  }
  KQ2_READS_MODULE_OBJECT void set_chutes(int drogue_state, int chutes_armed) {
    c->drogue_state = drogue_state;
    c->chutes_armed = chutes_armed;
  }
  KQ2_READS_MODULE_OBJECT void set_glow(double reentry_level, double glow_level) {
    c->reentry_level = reentry_level;
    c->glow_level = glow_level;
  }
  KQ2_READS_MODULE_OBJECT void set_switches(int nav_beacons_on, int cabin_night) {
    c->nav_beacons_on = nav_beacons_on;
    c->cabin_night = cabin_night;
  }
  // The descent's state: parachutes, aerodynamics, trunk, payload and attitude modes.
  struct Descent {
    int drogue_state, main_state, chutes_armed, landed;
    double drogue_pos, main_pos, drogue_drag, main_open, main_area_factor;  // [0..1]
    double mains_tilt;                                                      // [rad]
    double mains_swing_x, mains_swing_y;
    double splash_time;  // [s]
    double splash_level, body_drag, reentry_level;
    AIRFOILHANDLE af_body_v, af_body_h, af_mains_v, af_mains_h;
    PSTREAM_HANDLE ps_splash;
    int trunk_jettisoned, trunk_release_state;
    double trunk_release_pos;
    double payload_mass, ballast_mass;  // [kg]
    int payload_free_slots, rcs_reentry_mode;
  };
  KQ2_READS_MODULE_OBJECT Descent descent() const {
    return {c->drogue_state,     c->main_state,       c->chutes_armed,        c->landed,
            c->drogue_pos,       c->main_pos,         c->drogue_drag,         c->main_open,
            c->main_area_factor, c->mains_tilt,       c->mains_swing_x,       c->mains_swing_y,
            c->splash_time,      c->splash_level,     c->body_drag,           c->reentry_level,
            c->af_body_v,        c->af_body_h,        c->af_mains_v,          c->af_mains_h,
            c->ps_splash,        c->trunk_jettisoned, c->trunk_release_state, c->trunk_release_pos,
            c->payload_mass,     c->ballast_mass,     c->payload_free_slots,  c->rcs_reentry_mode};
  }
  KQ2_READS_MODULE_OBJECT UINT anim_drogue_inflate() const { return c->anim_drogue_inflate; }
  KQ2_READS_MODULE_OBJECT UINT anim_main_inflate() const { return c->anim_main_inflate; }
  KQ2_READS_MODULE_OBJECT UINT anim_mains_reveal() const { return c->anim_mains_reveal; }
  KQ2_READS_MODULE_OBJECT UINT anim_mains_swing_x() const { return c->anim_mains_swing_x; }
  KQ2_READS_MODULE_OBJECT UINT anim_trunk_release() const { return c->anim_trunk_release; }
  KQ2_READS_MODULE_OBJECT void set_hull_tex_stage(int stage) { c->hull_tex_stage = stage; }
  // What a loaded scenario would have put in place before post-creation.
  KQ2_READS_MODULE_OBJECT void set_loaded_descent(int drogue_state, int main_state, int landed, int trunk_jettisoned,
                                                  int drogue_cover_gone) {
    c->drogue_state = drogue_state;
    c->main_state = main_state;
    c->landed = landed;
    c->trunk_jettisoned = trunk_jettisoned;
    c->drogue_cover_gone = drogue_cover_gone;
  }
  // Mechanisms, docking port, abort and sound, to read and to set as a loaded scenario would.
#define KQ2_FIELD(type, name) \
  KQ2_READS_MODULE_OBJECT type &name() { return c->name; }
  KQ2_FIELD(int, nose_cone_state)
  KQ2_FIELD(double, nose_cone_pos)
  KQ2_FIELD(int, ring_state)
  KQ2_FIELD(double, ring_pos)
  KQ2_FIELD(double, ring_arm2_pos)
  KQ2_FIELD(double, ring_shift)
  KQ2_FIELD(int, nose_hatch_state)
  KQ2_FIELD(double, nose_hatch_pos)
  KQ2_FIELD(int, side_hatch_state)
  KQ2_FIELD(double, side_hatch_pos)
  KQ2_FIELD(int, panel_switch)
  KQ2_FIELD(int, dock_snd_state)
  KQ2_FIELD(int, first_frame)
  KQ2_FIELD(int, abort_state)
  KQ2_FIELD(int, c_key_flag)
  KQ2_FIELD(int, drogue_cover_gone)
  KQ2_FIELD(int, snd_id)
  KQ2_FIELD(VECTOR3, att_ref_dir)
  KQ2_FIELD(VECTOR3, mate_angvel)
  KQ2_FIELD(ATTACHMENTHANDLE, att_launcher)
  KQ2_FIELD(UINT, anim_nose_cone)
  KQ2_FIELD(UINT, anim_side_hatch)
  KQ2_FIELD(UINT, anim_ring_shift)
  KQ2_FIELD(UINT, anim_panel_switch)
  KQ2_FIELD(UINT, anim_mains_swing_y)
#undef KQ2_FIELD
  KQ2_READS_MODULE_OBJECT int &cover_state(int k) { return c->cover_state[k]; }
  KQ2_READS_MODULE_OBJECT double &cover_pos(int k) { return c->cover_pos[k]; }
  KQ2_READS_MODULE_OBJECT UINT anim_cover(int k) const { return c->anim_cover[k]; }
  // The 41 transform slots of the rig, ring first, then mechanisms, then panel.
  KQ2_READS_MODULE_OBJECT std::vector<MGROUP_TRANSFORM *> transforms() const {
    std::vector<MGROUP_TRANSFORM *> all(std::begin(c->ring_trans), std::end(c->ring_trans));
    all.insert(all.end(), std::begin(c->mech_trans), std::end(c->mech_trans));
    all.insert(all.end(), std::begin(c->panel_trans), std::end(c->panel_trans));
    return all;
  }
};

namespace kq2test {

inline const char *const kCapsuleClass = "KQ2/kq2_capsule";
inline const char *const kNotFoundLine = "gcAPI: [Graphics Client Not Found]";

// A copy of the built root folder in a fresh temporary directory, removed again at the end.
class ScratchRoot {
 public:
  ScratchRoot() {
    std::string templ = (std::filesystem::temp_directory_path() / "kq2_capsule_XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = templ;
    CopyRoot();
  }
  ~ScratchRoot() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  ScratchRoot(const ScratchRoot &) = delete;
  ScratchRoot &operator=(const ScratchRoot &) = delete;

  const std::filesystem::path &path() const { return dir_; }
  void Write(const std::string &rel, const std::string &text) const { std::ofstream(dir_ / rel) << text; }
  void Remove(const std::string &rel) const { std::filesystem::remove_all(dir_ / rel); }
  // The capsule's class file with the given "Crew" line (none when empty).
  void SetCrewLine(const std::string &line) const {
    Write("Config/Vessels/KQ2/kq2_capsule.cfg",
          "ClassName = KQ2/kq2_capsule\nModule = kq2_capsule\n" + (line.empty() ? "" : line + "\n"));
  }

 private:
  // Everything but the logs and the files being written (hidden, beside their target), which tests running at
  // the same time may be writing into the built root: such a file may be gone by the time it is looked at, so
  // nothing asks the file system about it.
  void CopyRoot() const {
    namespace fs = std::filesystem;
    const fs::path from = KQ2_ROOT_DIR;
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(from)) {
      if (e.path().filename().string().rfind('.', 0) == 0 || e.path().extension() == ".log") continue;
      const fs::path to = dir_ / e.path().lexically_relative(from);
      if (e.is_directory()) {
        fs::create_directories(to);
      } else {
        fs::copy_file(e.path(), to, fs::copy_options::overwrite_existing);
      }
    }
  }

  std::filesystem::path dir_;
};

inline sim::WorldConfig Config(const std::filesystem::path &root, bool graphics_client = false) {
  sim::WorldConfig config;
  config.root = root;
  config.graphics_client = graphics_client;
  config.log_file = root / "capsule_test.log";
  return config;
}

// In a low orbit, so that nothing touches the ground.
inline VESSELSTATUS Orbiting(sim::World &world) {
  VESSELSTATUS vs = {};
  vs.rbody = world.Earth();
  vs.rpos = _V(world.EarthBody().radius + 400e3, 0, 0);
  vs.rvel = _V(0, 0, 7670);
  return vs;
}

inline ::Vessel &NewCapsule(sim::World &world, const std::string &name = "KQ2") {
  OBJHANDLE h = world.CreateVessel(name, kCapsuleClass, Orbiting(world));
  ::Vessel *v = world.Find(h);
  if (!v) throw std::runtime_error("capsule not created");
  return *v;
}

// The lines of vessel `name`'s block in a saved scenario's text, without their indentation.
inline std::vector<std::string> VesselBlock(const std::string &text, const std::string &name) {
  std::istringstream in(text);
  std::vector<std::string> block;
  bool inside = false;
  for (std::string l; std::getline(in, l);) {
    if (l.rfind(name + ":", 0) == 0) inside = true;
    if (inside && l == "END") break;
    if (inside && !l.empty() && l[0] == ' ') block.push_back(l.substr(l.find_first_not_of(' ')));
  }
  return block;
}

inline kq2_capsule_inspector Inspect(::Vessel &v) { return kq2_capsule_inspector(v.Interface()); }

// The simulator's warnings of obsolete SDK functions: a shipped flight must log none.
inline std::vector<std::string> ObsoleteApiWarnings(const sim::World &world) {
  std::vector<std::string> out;
  for (const std::string &l : world.LogLines()) {
    if (l.find("Obsolete API function used") != std::string::npos) out.push_back(l);
  }
  return out;
}

inline int CountLines(const sim::World &world, const std::string &line) {
  int n = 0;
  for (const std::string &l : world.LogLines()) n += l.find(line) != std::string::npos ? 1 : 0;
  return n;
}

}  // namespace kq2test
