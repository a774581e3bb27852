// Vessel classes of the simulator SDK: VESSEL (the simulator's services for one
// vessel), VESSEL2 and VESSEL3 (the callbacks a module overrides).
#pragma once

#include "DrawAPI.h"
#include "OrbiterAPI.h"

// Reference frames of GetStatus-style calls.
#define FRAME_ECL 0
// Plain integers and not members of REFFRAME, although FRAME_ECL and FRAME_GLOBAL are both 0.
// Passing one to GetAirspeedVector, which takes a REFFRAME, does not compile.
#define FRAME_EQU 1

class Vessel;  // the simulator's own vessel object

// The interface of one vessel; the methods are declared here and imported. Many setters are const
// because they leave the members of this object as they are. On Windows const is part of a
// method's decorated name, so adding or dropping it breaks the import.
class OAPIFUNC VESSEL {
 public:
  VESSEL(OBJHANDLE hVessel, int fmodel = 1);
  int Version() const;

  // Identity
  OAPI_CONST_RETURN OBJHANDLE GetHandle() const;
  char *GetName() const;

  // Physical configuration
  double GetMass() const;
  double GetEmptyMass() const;
  void SetEmptyMass(double m) const;
  double GetSize() const;
  void SetSize(double size) const;
  void SetPMI(const VECTOR3 &pmi) const;
  void SetCrossSections(const VECTOR3 &cs) const;
  void SetCW(double cw_z_pos, double cw_z_neg, double cw_x, double cw_y) const;
  void SetRotDrag(const VECTOR3 &rd) const;
  // ntdvtx must be the number of entries at tdvtx, as the pointer does not carry it.
  void SetTouchdownPoints(const TOUCHDOWNVTX *tdvtx, DWORD ntdvtx) const;
  void SetTouchdownPoints(const VECTOR3 &pt1, const VECTOR3 &pt2, const VECTOR3 &pt3) const;

  // Camera
  void SetCameraOffset(const VECTOR3 &co) const;
  void SetCameraDefaultDirection(const VECTOR3 &cd) const;
  void SetCameraDefaultDirection(const VECTOR3 &cd, double tilt) const;
  void SetCameraRotationRange(double left, double right, double up, double down) const;

  // Meshes
  UINT AddMesh(const char *meshname, const VECTOR3 *ofs = 0) const;
  // The index returned is what DelMesh, SetMeshVisibilityMode and GetDevMesh take, and what an
  // MGROUP_TRANSFORM names as its mesh, so keep it.
  UINT AddMesh(MESHHANDLE hMesh, const VECTOR3 *ofs = 0) const;
  bool DelMesh(UINT idx, bool retain_anim = false) const;
  void SetMeshVisibilityMode(UINT idx, WORD mode) const;
  // vis is the handle that clbkVisualCreated delivers; drop it, and the mesh handles got through
  // it, at clbkVisualDestroyed.
  DEVMESHHANDLE GetDevMesh(VISHANDLE vis, UINT idx) const;

  // Animations
  UINT CreateAnimation(double initial_state) const;
  // anim comes from CreateAnimation, and parent from an earlier call of this method, so parents
  // are added before their children. trans goes in by address: use a member or static object and
  // not a local one, and let its group array last as long.
  ANIMATIONCOMPONENT_HANDLE AddAnimationComponent(UINT anim, double state0, double state1, MGROUP_TRANSFORM *trans,
                                                  ANIMATIONCOMPONENT_HANDLE parent = NULL) const;
  bool SetAnimation(UINT anim, double state) const;

  // Propellant and thrusters
  PROPELLANT_HANDLE CreatePropellantResource(double maxmass, double mass = -1.0, double efficiency = 1.0) const;
  double GetPropellantMass(PROPELLANT_HANDLE ph) const;
  // The propellant resource has to be created first so that its handle can be passed as hp. p_ref
  // defaults to the same pressure as ATMP.
  THRUSTER_HANDLE CreateThruster(const VECTOR3 &pos, const VECTOR3 &dir, double maxth0, PROPELLANT_HANDLE hp = NULL,
                                 double isp0 = 0.0, double isp_ref = 0.0, double p_ref = 101.4e3) const;
  void SetThrusterLevel(THRUSTER_HANDLE th, double level) const;
  THGROUP_HANDLE CreateThrusterGroup(THRUSTER_HANDLE *th, int nth, THGROUP_TYPE thgt) const;
  bool DelThrusterGroup(THGROUP_TYPE thgt, bool delth = false) const;
  bool DelThrusterGroup(THGROUP_HANDLE thg, bool delth = false) const;
  // Takes the handle by reference, so it needs a variable and may change it. With a const or
  // temporary handle this overload does not fit, and the one above is chosen instead, with the
  // group type converted to its bool delth: THGROUP_HOVER (2) would then mean true.
  bool DelThrusterGroup(THGROUP_HANDLE &thg, THGROUP_TYPE thgt, bool delth = false) const;
  void SetThrusterGroupLevel(THGROUP_TYPE thgt, double level) const;
  void SetThrusterGroupLevel(THGROUP_HANDLE thg, double level) const;
  double GetThrusterGroupLevel(THGROUP_TYPE thgt) const;
  double GetThrusterGroupLevel(THGROUP_HANDLE thg) const;

  // Exhaust and particle streams
  UINT AddExhaust(THRUSTER_HANDLE th, double lscale, double wscale, SURFHANDLE tex = 0) const;
  // The type of the fourth argument decides between this overload and the one above: a double is
  // an offset, a SURFHANDLE a texture. A literal 0 fits both equally and does not compile; write
  // 0.0 for no offset.
  UINT AddExhaust(THRUSTER_HANDLE th, double lscale, double wscale, double lofs, SURFHANDLE tex = 0) const;
  UINT AddExhaust(THRUSTER_HANDLE th, double lscale, double wscale, const VECTOR3 &pos, const VECTOR3 &dir,
                  SURFHANDLE tex = 0) const;
  UINT AddExhaust(EXHAUSTSPEC *spec);
  // lvl is an address, so the level can vary without another call; the variable must last as long
  // as the stream may read it.
  PSTREAM_HANDLE AddParticleStream(PARTICLESTREAMSPEC *pss, const VECTOR3 &pos, const VECTOR3 &dir,
                                   double *lvl) const;
  PSTREAM_HANDLE AddExhaustStream(THRUSTER_HANDLE th, PARTICLESTREAMSPEC *pss = 0) const;
  PSTREAM_HANDLE AddExhaustStream(THRUSTER_HANDLE th, const VECTOR3 &pos, PARTICLESTREAMSPEC *pss = 0) const;
  bool DelExhaustStream(PSTREAM_HANDLE ch) const;

  // Lights
  void AddBeacon(BEACONLIGHTSPEC *bs);
  // Returns the base class pointer; it must be cast to SpotLight * before SetAperture or SetRange
  // can be called on it.
  LightEmitter *AddSpotLight(const VECTOR3 &pos, const VECTOR3 &dir, double range, double att0, double att1,
                             double att2, double umbra, double penumbra, COLOUR4 diffuse, COLOUR4 specular,
                             COLOUR4 ambient) const;

  // Aerodynamics
  void CreateAirfoil(AIRFOIL_ORIENTATION align, const VECTOR3 &ref, AirfoilCoeffFunc cf, double c, double S,
                     double A) const;
  // Same arguments as CreateAirfoil, but it returns the handle that EditAirfoil and DelAirfoil
  // need.
  AIRFOILHANDLE CreateAirfoil2(AIRFOIL_ORIENTATION align, const VECTOR3 &ref, AirfoilCoeffFunc cf, double c,
                               double S, double A) const;
  AIRFOILHANDLE CreateAirfoil3(AIRFOIL_ORIENTATION align, const VECTOR3 &ref, AirfoilCoeffFuncEx cf, void *context,
                               double c, double S, double A) const;
  void EditAirfoil(AIRFOILHANDLE hAirfoil, DWORD flag, const VECTOR3 &ref, AirfoilCoeffFunc cf, double c, double S,
                   double A) const;
  bool DelAirfoil(AIRFOILHANDLE hAirfoil) const;
  void CreateVariableDragElement(const double *drag, double factor, const VECTOR3 &ref) const;
  // Both overloads are declared since const belongs to the decorated name. Either way drag is an
  // address whose value can change later, so it must outlive its use.
  void CreateVariableDragElement(double *drag, double factor, const VECTOR3 &ref) const;
  void CreateControlSurface(AIRCTRL_TYPE type, double area, double dCl, const VECTOR3 &ref,
                            int axis = AIRCTRL_AXIS_AUTO, UINT anim = (UINT)-1) const;
  CTRLSURFHANDLE CreateControlSurface2(AIRCTRL_TYPE type, double area, double dCl, const VECTOR3 &ref,
                                       int axis = AIRCTRL_AXIS_AUTO, UINT anim = (UINT)-1) const;
  // delay stands before anim here. In CreateControlSurface2 the sixth argument is the animation;
  // the same call made to this method would quietly turn that index into a delay and leave anim at
  // its default.
  CTRLSURFHANDLE CreateControlSurface3(AIRCTRL_TYPE type, double area, double dCl, const VECTOR3 &ref,
                                       int axis = AIRCTRL_AXIS_AUTO, double delay = 1.0, UINT anim = (UINT)-1) const;
  bool DelControlSurface(CTRLSURFHANDLE hCtrlSurf) const;
  void ClearControlSurfaceDefinitions() const;
  void SetControlSurfaceLevel(AIRCTRL_TYPE type, double level) const;
  void SetControlSurfaceLevel(AIRCTRL_TYPE type, double level, bool direct) const;
  double GetControlSurfaceLevel(AIRCTRL_TYPE type) const;
  DWORD GetADCtrlMode() const;
  void SetADCtrlMode(DWORD mode) const;

  // Docking
  DOCKHANDLE CreateDock(const VECTOR3 &pos, const VECTOR3 &dir, const VECTOR3 &rot) const;
  void SetDockParams(DOCKHANDLE hDock, const VECTOR3 &pos, const VECTOR3 &dir, const VECTOR3 &rot) const;
  void SetDockParams(const VECTOR3 &pos, const VECTOR3 &dir, const VECTOR3 &rot) const;
  UINT DockCount() const;
  DOCKHANDLE GetDockHandle(UINT n) const;
  OBJHANDLE GetDockStatus(DOCKHANDLE hDock) const;
  int Dock(OBJHANDLE target, UINT n, UINT tgtn, UINT mode) const;
  bool Undock(UINT n, const OBJHANDLE exclude = 0) const;
  bool GetSuperstructureCG(VECTOR3 &cg) const;

  // Attachments
  ATTACHMENTHANDLE CreateAttachment(bool toparent, const VECTOR3 &pos, const VECTOR3 &dir, const VECTOR3 &rot,
                                    const char *id, bool loose = false) const;
  bool DelAttachment(ATTACHMENTHANDLE attachment) const;
  DWORD AttachmentCount(bool toparent) const;
  // Attachments to a parent and to children are counted apart, so i has to be below
  // AttachmentCount called with the same toparent.
  ATTACHMENTHANDLE GetAttachmentHandle(bool toparent, DWORD i) const;
  OBJHANDLE GetAttachmentStatus(ATTACHMENTHANDLE attachment) const;
  // The three handles are all void *, so the compiler does not catch a wrong order: the child, the
  // attachment on this vessel, then the one on the child.
  bool AttachChild(OBJHANDLE child, ATTACHMENTHANDLE attachment, ATTACHMENTHANDLE child_attachment) const;
  bool DetachChild(ATTACHMENTHANDLE attachment, double vel = 0.0) const;

  // State
  void GetStatus(VESSELSTATUS &status) const;
  void GetGlobalPos(VECTOR3 &pos) const;
  void GetGlobalVel(VECTOR3 &vel) const;
  void GetRotationMatrix(MATRIX3 &R) const;
  void GetAngularVel(VECTOR3 &avel) const;
  void SetAngularVel(const VECTOR3 &avel) const;
  bool GetAirspeedVector(REFFRAME frame, VECTOR3 &v) const;
  double GetAltitude() const;
  // Not const, unlike the form without arguments, so it cannot be called through a const VESSEL.
  // reslvl is optional output.
  double GetAltitude(AltitudeMode mode, int *reslvl = 0);
  double GetAtmDensity() const;
  double GetMachNumber() const;
  bool GroundContact() const;
  void GlobalRot(const VECTOR3 &rloc, VECTOR3 &rglob) const;
  void Global2Local(const VECTOR3 &global, VECTOR3 &local) const;
  void Local2Rel(const VECTOR3 &local, VECTOR3 &rel) const;
  void HorizonInvRot(const VECTOR3 &rhorizon, VECTOR3 &rloc) const;
  // Expects a NAVMODE number. A NAVBIT value is an int as well and would compile, but
  // NAVBIT_PROGRADE (4) equals NAVMODE_RETROGRADE.
  bool DeactivateNavmode(int mode);
  void AddForce(const VECTOR3 &F, const VECTOR3 &r) const;
  int SendBufferedKey(DWORD key, bool down = true, char *kstate = 0);

  // Scenario
  void ParseScenarioLineEx(char *line, void *status) const;

 protected:
  // The type is just forward-declared, so module code can hold this pointer but not look behind
  // it. Derived classes in a module are laid out after these members, whose order and types must
  // therefore stay.
  Vessel *vessel;
  short flightmodel;
  short version;
};

// The first class here with virtual functions. VESSEL has none, so dynamic_cast cannot go down
// from a VESSEL *, and the base part may lie at another address than the whole object: use
// static_cast, and do not pass the pointer through void * as a different type.
class OAPIFUNC VESSEL2 : public VESSEL {
 public:
  VESSEL2(OBJHANDLE hVessel, int fmodel = 1);

  // Do not reorder: the order of these virtuals is the SDK's vtable layout.
  virtual void clbkSetClassCaps(FILEHANDLE cfg);
  virtual void clbkSaveState(FILEHANDLE scn);
  // Reads back what clbkSaveState wrote: fetch lines with oapiReadScenario_nextline, handle the
  // module's own, and give the others to ParseScenarioLineEx with the same status pointer.
  virtual void clbkLoadStateEx(FILEHANDLE scn, void *status);
  virtual void clbkSetStateEx(const void *status);
  virtual void clbkPostCreation();
  virtual void clbkFocusChanged(bool getfocus, OBJHANDLE hNewVessel, OBJHANDLE hOldVessel);
  virtual void clbkPreStep(double simt, double simdt, double mjd);
  virtual void clbkPostStep(double simt, double simdt, double mjd);
  virtual bool clbkPlaybackEvent(double simt, double event_t, const char *event_type, const char *event);
  virtual void clbkVisualCreated(VISHANDLE vis, int refcount);
  virtual void clbkVisualDestroyed(VISHANDLE vis, int refcount);
  virtual void clbkDrawHUD(int mode, const HUDPAINTSPEC *hps, HDC hDC);
  virtual void clbkRCSMode(int mode);
  virtual void clbkADCtrlMode(DWORD mode);
  virtual void clbkHUDMode(int mode);
  virtual void clbkMFDMode(int mfd, int mode);
  virtual void clbkNavMode(int mode, bool active);
  virtual void clbkDockEvent(int dock, OBJHANDLE mate);
  virtual void clbkAnimate(double simt);
  virtual int clbkConsumeDirectKey(char *kstate);
  // key is an OAPI_KEY code; the KEYMOD macros applied to kstate tell whether shift, control or
  // alt is held.
  virtual int clbkConsumeBufferedKey(DWORD key, bool down, char *kstate);
  virtual bool clbkLoadGenericCockpit();
  virtual bool clbkLoadPanel(int id);
  virtual bool clbkPanelMouseEvent(int id, int event, int mx, int my);
  virtual bool clbkPanelRedrawEvent(int id, int event, SURFHANDLE surf);
  virtual bool clbkLoadVC(int id);
  // id is the number given to oapiVCRegisterArea, and event a PANEL_MOUSE value; clbkVCRedrawEvent
  // gets the same id with a PANEL_REDRAW value.
  virtual bool clbkVCMouseEvent(int id, int event, VECTOR3 &p);
  virtual bool clbkVCRedrawEvent(int id, int event, SURFHANDLE surf);
};

class OAPIFUNC VESSEL3 : public VESSEL2 {
 public:
  VESSEL3(OBJHANDLE hVessel, int fmodel = 1);

  // A new virtual with its own slot, not an override of the VESSEL2 form, which lacks context. A
  // module's version must repeat the parameters exactly: leave out context and it overrides the
  // older slot instead. The redraw and HUD callbacks below follow the same pattern.
  virtual bool clbkPanelMouseEvent(int id, int event, int mx, int my, void *context);
  virtual bool clbkPanelRedrawEvent(int id, int event, SURFHANDLE surf, void *context);
  virtual int clbkGeneric(int msgid = 0, int prm = 0, void *context = NULL);
  virtual bool clbkLoadPanel2D(int id, PANELHANDLE hPanel, DWORD viewW, DWORD viewH);
  virtual bool clbkDrawHUD(int mode, const HUDPAINTSPEC *hps, oapi::Sketchpad *skp);
  virtual void clbkRenderHUD(int mode, const HUDPAINTSPEC *hps, SURFHANDLE hDefaultTex);
  // F and pos are non-const references, through which an override hands back its results; mflux is
  // input.
  virtual void clbkGetRadiationForce(const VECTOR3 &mflux, VECTOR3 &F, VECTOR3 &pos);
};
