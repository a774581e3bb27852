// The stand-in simulator's world: the fixed-step clock, the registry of objects (one central body and the
// vessels), the focus vessel, the simulator log, the event timeline, open files, the cockpit records and the
// loaded vessel modules. It is the top room of sim/ and may use every other; the rooms below reach it only
// through the interfaces they declare (VesselHost, ScriptHost), which it implements.
//
// One World lives at a time; the oapi* functions of the SDK surface work on it
// (World::Current()). Everything a module can get wrong through the SDK (a stale
// handle, a bad file name, an unknown class) is answered the way the real
// simulator answers it where that is known (a null handle, false) and written to
// the simulator log; errors in what the runner or a test hands the World itself
// (a malformed scenario, a missing module) are thrown as sim::Error.
#pragma once

#include <OrbiterAPI.h>
#include <VesselAPI.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "sim/files/error.h"
#include "sim/physics/earth.h"
#include "sim/platform/module_loader.h"
#include "sim/script/mission_script.h"
#include "sim/vessel/host.h"
#include "sim/visual/cockpit.h"
#include "sim/visual/hud.h"
#include "sim/world/world_records.h"

namespace sim {

class Platform;
class File;
class SafeFile;

class World;

// The live World for an SDK function `fn`; without one, a line on standard error and nullptr (there is no
// simulator log to write to).
World *LiveWorld(const char *fn);

// The body `name` with the rotation items of <root>/Config/<name>.cfg; without that file, the stand-in's own
// Earth. Items it cannot read are logged and keep their defaults.
CelestialBody ReadCelestialBody(const std::filesystem::path &root, const std::string &name,
                                const std::function<void(const std::string &)> &log);
// The simulator configuration's RefuelOnPad (<root>/Orbiter.cfg; true without it).
bool ReadRefuelOnPad(const std::filesystem::path &root);

class World final : public VesselHost, public ScriptHost {
 public:
  explicit World(const WorldConfig &config);
  ~World();
  World(const World &) = delete;
  World &operator=(const World &) = delete;

  // The live World; nullptr when there is none.
  static World *Current();

  // --- Running -----------------------------------------------------------------------------------------
  // Reads a scenario file and creates its vessels (BEGIN_ENVIRONMENT date, BEGIN_FOCUS, BEGIN_SHIPS; the
  // docked pairs of DOCKINFO and the ATTACHED children are joined at load). Throws sim::Error
  // "file:line: ..." for a file it cannot read or a malformed one; then no vessel of it is left behind.
  void LoadScenario(const std::filesystem::path &scn);
  // The same from text in memory; `label` names it in messages.
  void LoadScenarioText(const std::string &text, const std::string &label = "<scenario>");
  // A vessel of class `cls` through the path of oapiCreateVessel (class file, module, clbkSetClassCaps,
  // class-file items, the status, clbkPostCreation). Throws sim::Error where oapiCreateVessel would return
  // NULL (no class file, module missing, duplicate or empty name).
  OBJHANDLE CreateVessel(const std::string &name, const std::string &cls, const VESSELSTATUS &vs);
  // A vessel of class `cls` through the scenario path: `lines` are the lines of its scenario block
  // (without END), handed to clbkLoadStateEx.
  OBJHANDLE CreateVesselFromScenario(const std::string &name, const std::string &cls,
                                     const std::vector<std::string> &lines);
  // Writes the whole simulation as a scenario file: the description of the last scenario that had one, the
  // environment with the date now, the focus, and every live vessel with its clbkSaveState lines. The text
  // depends on nothing but the simulation's state. The file is replaced only once it is complete; throws
  // sim::Error when it cannot be written.
  // `trailer`: blocks of the caller's own after the ships (the runner's mission block), which the simulator
  // passes by.
  void SaveScenario(const std::filesystem::path &file, const std::string &trailer = {});
  // The mission script of the last scenario loaded that has a Script line; nullptr for none.
  const MissionScript *Script() const { return script_.get(); }
  // The BEGIN_DESC lines of the last scenario loaded that had them.
  const std::vector<std::string> &Description() const { return description_; }
  // One fixed step of Dt(): pre-step callbacks, thruster levels and forces, integration (sim/world/flight_engine.h),
  // post-step callbacks, docking capture and the landed test, end-of-frame work (redraw requests, deletions).
  void Step();

  // What of a vessel's state stopped being a number in the last frame, and when ("the state of vessel KQ2-1 is
  // no number at T+12.34 s (its position)"); empty while every state is finite. Every frame checks it, and
  // the runner ends the flight there.
  const std::string &NotFinite() const { return not_finite_; }

  double SimTime() const override { return simt_; }  // [s]
  double Dt() const override { return dt_; }         // [s]
  double Mjd() const override;                       // [days] at SimTime()
  // The central body's rotation, fixed from the date of simulation time 0: a scenario saved and loaded again
  // finds the planet turned as it left it.
  const phys::PlanetRotation &Planet() const override { return planet_; }
  long FrameCount() const { return frames_; }

  // --- Objects -----------------------------------------------------------------------------------------
  std::vector<OBJHANDLE> Vessels() const override;  // live vessels in creation order (those deleted this frame too)
  void Vessels(std::vector<OBJHANDLE> &out) const;  // the same into `out`, whose storage is kept
  OBJHANDLE Focus() const override;
  // Moves the focus (clbkFocusChanged on both vessels). False for a handle that is no live vessel.
  bool SetFocus(OBJHANDLE h);
  ::Vessel *Find(OBJHANDLE h) const override;  // nullptr unless h is a live vessel
  ::Vessel *Find(const std::string &name) const override;
  OBJHANDLE Earth() override { return &earth_; }
  const CelestialBody &EarthBody() const override { return earth_; }
  bool IsEarth(OBJHANDLE h) const override { return h == &earth_; }
  std::vector<SurfaceBase> &Bases() override { return earth_.bases; }
  bool RefuelOnPad() const override { return refuel_on_pad_; }
  // Vessels deleted so far, in order of deletion; their records stay readable (shells without module).
  const std::vector<std::unique_ptr<::Vessel>> &DeletedVessels() const { return dead_; }
  // oapiDeleteVessel: the vessel goes at the end of the current (or next) frame.
  bool RequestDelete(OBJHANDLE h, OBJHANDLE alternative_focus = nullptr) override;

  // --- Inputs ------------------------------------------------------------------------------------------
  // A buffered key for a vessel (the focus vessel when h is null); what SendBufferedKey returns.
  int SendKey(DWORD key, bool down = true, OBJHANDLE h = nullptr, char *kstate = nullptr) override;
  // The keyboard as the pilot holds it: a key held down acts on the focus vessel in every step until it is let
  // go (its throttle, hover and rotation keys, docs/navigation.md), as the host reads the keyboard between
  // frames. HeldKeys() is the key state, 256 entries, for the buffered keys sent meanwhile.
  void HoldKey(DWORD key, bool down);
  const char *HeldKeys() const { return held_keys_; }
  const InputBox *OpenInputBox() const { return input_box_.get(); }
  // Answers the open input box with `text` (Enter): calls its callback; true closes the box. False, and
  // nothing happens, when no box is open.
  bool AnswerInputBox(const std::string &text);
  // Esc: closes the open box without calling its callback.
  void CancelInputBox();
  void OpenInputBox(InputBox box);  // oapiOpenInputBox

  // --- Visuals -----------------------------------------------------------------------------------------
  // Creates the vessel's visual (clbkVisualCreated) / destroys it (clbkVisualDestroyed).
  bool CreateVisual(OBJHANDLE h);
  bool DestroyVisual(OBJHANDLE h);

  // --- Cockpit -----------------------------------------------------------------------------------------
  Cockpit &cockpit() { return cockpit_; }
  const Cockpit &cockpit() const { return cockpit_; }
  void SetCockpitMode(int mode) { cockpit_.mode = mode; }
  // The crew changes the cockpit mode, as the simulator's F8 does: the generic cockpit calls the focus vessel's
  // clbkLoadGenericCockpit, the virtual cockpit loads VC 0 (LoadVirtualCockpit); the 2-D panel is only a mode
  // here, no panel is loaded. Leaving the virtual cockpit forgets its areas. Returns what the vessel answered.
  bool EnterCockpit(int mode);
  // Loads virtual cockpit `id` of the focus vessel: clears the areas registered before, calls clbkLoadVC,
  // then redraws every area registered with a redraw event (PANEL_REDRAW_INIT), as the simulator does.
  // Returns clbkLoadVC's answer.
  bool LoadVirtualCockpit(int id = 0);
  // A click on a registered area of the focus vessel's virtual cockpit: clbkVCMouseEvent(id, event, p).
  bool ClickVirtualCockpit(int area_id, int event, VECTOR3 p);
  // clbkVCRedrawEvent(area_id, event, surface) on the focus vessel.
  bool RedrawVirtualCockpitArea(int area_id, int event = PANEL_REDRAW_USER);
  // The focus vessel draws its HUD now (VESSEL3 clbkDrawHUD with a recording drawing surface).
  HudFrame DrawHud(int mode = HUD_ORBIT);
  // The HUD drawn at the end of the last frame (with WorldConfig::draw_hud).
  const HudFrame &LastHud() const { return hud_; }

  // --- Log and timeline --------------------------------------------------------------------------------
  const std::vector<Event> &Events() const { return events_; }
  const std::vector<std::string> &LogLines() const { return log_lines_; }  // also written to the log file
  // Why the log file cannot be written ("cannot write ROOT/kq2sim.log: why"); empty when it can. The file is
  // replaced once the World ends, through SafeFile.
  const std::string &LogProblem() const { return log_problem_; }
  void Log(const std::string &line) override;                              // a simulator log line (and a "log" event)
  // The warning block of an obsolete SDK function, on its first call only.
  void LogObsolete(const std::string &function) override;
  // An event at the present time: its record is the one thing it allocates (its text, if longer than a
  // string holds in place, and the timeline's growth now and then).
  void AddEvent(std::string_view kind, std::string_view text) override;
  void HardEnd(const std::string &why) override;

  // --- Services for the rest of sim/ --------------------------------------------------------------------
  const WorldConfig &Config() const { return config_; }
  const std::filesystem::path &Root() const override { return config_.root; }
  Platform &platform() override { return *platform_; }
  bool HostDockMotion() const override { return config_.dock_rule == DockRule::kHost; }
  ModuleLoader &modules() { return modules_; }
  // Open files by handle (FILEHANDLE is a File*); borrowed files are owned by their caller.
  FILEHANDLE AddFile(std::unique_ptr<File> f);
  void BorrowFile(File *f);
  File *FindFile(FILEHANDLE h) const override;
  void CloseFile(FILEHANDLE h);  // one written by a module goes to its file now (a failure is logged)
  using StatusLists = sim::StatusLists;
  StatusLists &ListsOf(const void *status) override { return status_lists_[status]; }
  void ForgetLists(const void *status) { status_lists_.erase(status); }
  // Where the scenario line being read came from, for messages ("file:line"); empty outside a load.
  std::string ScenarioPosition() const override;
  void ReportScenarioError(const std::string &message) override;  // logged; a scenario load then fails with it

 private:
  friend class ScenarioLoader;
  friend class ::Vessel;

  struct Spawned {
    ::Vessel *vessel;
    std::unique_ptr<VESSELSTATUS2> status;  // the scenario status, until post-creation
  };

  ::Vessel &Spawn(const std::string &name, const std::string &cls);
  void Configure(::Vessel &v);
  StatusLists LoadState(::Vessel &v, File &block, VESSELSTATUS2 &vs2);  // the side lists the lines filled
  void Insert(::Vessel &v);                                             // Announce, then Welcome
  void Announce(::Vessel &v);                                           // the "created" event
  void Welcome(::Vessel &v);  // clbkPostCreation (and the visual when every vessel gets one)
  void EndInterface(::Vessel &v);
  void Discard(::Vessel &v);
  void Destroy(::Vessel &v, bool teardown);
  void CheckNewName(const std::string &name) const;
  void CommitFile(File &f);
  void SetStartDate(double mjd0);  // the date at simulation time 0 [days], and the planet's rotation from it

  void CallPreStep(const std::vector<::Vessel *> &vessels, double simt, double mjd);
  void CallPostStep(const std::vector<::Vessel *> &vessels, double simt, double mjd);
  void SettleVessels(const std::vector<::Vessel *> &vessels);
  void ProcessRedrawRequests();
  // clbkVCRedrawEvent for registration `index` on its drawing surface, and the copy into its target.
  bool RedrawArea(VESSEL2 &v2, size_t index, int event);
  void DrawFrameHud();
  void ExecuteDeletions();
  void CheckFinite();
  void Snapshot(std::vector<::Vessel *> &out) const;  // the vessels not deleted, in creation order
  void Moving(std::vector<::Vessel *> &out) const;    // every vessel, in creation order

  WorldConfig config_;
  std::unique_ptr<Platform> platform_;
  ModuleLoader modules_;
  std::unique_ptr<SafeFile> log_file_;  // written at the World's end
  std::string log_problem_;             // why there is no log file
  std::vector<std::string> log_lines_;
  std::vector<Event> events_;
  std::unordered_set<std::string> obsolete_logged_;  // obsolete functions whose warning is in the log

  double simt_ = 0;   // [s]
  double dt_ = 0.02;  // [s]
  double mjd0_ = 0;   // [days] at simt 0
  long frames_ = 0;
  std::string not_finite_;

  CelestialBody earth_;
  bool refuel_on_pad_ = true;
  phys::PlanetRotation planet_;
  std::vector<std::unique_ptr<::Vessel>> vessels_;
  std::unordered_set<const void *> live_;
  std::vector<std::unique_ptr<::Vessel>> dead_;
  std::vector<::Vessel *> delete_requests_;
  struct StepLists {
    std::vector<::Vessel *> called;  // the vessels whose callbacks the step calls
    std::vector<::Vessel *> moving;  // every vessel, moved by the step
    std::vector<::Vessel *> after;   // those not deleted after the post-step
  } step_lists_;
  OBJHANDLE focus_ = nullptr;

  std::unordered_map<const void *, std::unique_ptr<File>> files_;
  std::unordered_map<const void *, StatusLists> status_lists_;
  File *scenario_block_ = nullptr;  // the block clbkLoadStateEx is reading
  std::vector<std::string> scenario_errors_;
  std::vector<std::string> description_;

  char held_keys_[256] = {};
  int keys_held_ = 0;
  std::unique_ptr<InputBox> input_box_;
  Cockpit cockpit_;
  HudFrame hud_;
  std::unique_ptr<MissionScript> script_;
};

}  // namespace sim
