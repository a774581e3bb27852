// The SDK's vessel classes. VESSEL's methods forward to the simulator's Vessel object; VESSEL2 and VESSEL3
// supply the default callbacks a module does not override.
#include "sim/physics/aero.h"
#include "sim/vessel/vessel.h"

// The handle is cast to a Vessel pointer without a check, so it must refer to a live Vessel: the
// forwarding methods below dereference this pointer with no null test. The flight model is
// narrowed from int to short. The version starts at 0, and the derived constructors raise it once
// this one has finished.
VESSEL::VESSEL(OBJHANDLE hVessel, int fmodel)
    : vessel(static_cast<Vessel *>(hVessel)), flightmodel(static_cast<short>(fmodel)), version(0) {}

// Tells which interface level the object was built as: 0 for a plain VESSEL, 1 for VESSEL2 and 2
// for VESSEL3. The number is settled only when the outermost of these constructors has run, so a
// call made from within a base constructor would see a lower one.
int VESSEL::Version() const { return version; }

const OBJHANDLE VESSEL::GetHandle() const { return vessel->Handle(); }
char *VESSEL::GetName() const { return vessel->NameBuffer(); }

double VESSEL::GetMass() const { return vessel->GetMass(); }
double VESSEL::GetEmptyMass() const { return vessel->GetEmptyMass(); }
// The setters can be const because they change the simulator's object through the pointer and
// leave the pointer itself alone. A const VESSEL is therefore no promise that the vessel's state
// stays fixed.
void VESSEL::SetEmptyMass(double m) const { vessel->SetEmptyMass(m); }
double VESSEL::GetSize() const { return vessel->GetSize(); }
void VESSEL::SetSize(double size) const { vessel->SetSize(size); }
void VESSEL::SetPMI(const VECTOR3 &pmi) const { vessel->SetPMI(pmi); }
void VESSEL::SetCrossSections(const VECTOR3 &cs) const { vessel->SetCrossSections(cs); }
void VESSEL::SetCW(double cw_z_pos, double cw_z_neg, double cw_x, double cw_y) const {
  vessel->SetCW(cw_z_pos, cw_z_neg, cw_x, cw_y);
}
void VESSEL::SetRotDrag(const VECTOR3 &rd) const { vessel->SetRotDrag(rd); }
// The array carries no length of its own, so ntdvtx must not exceed the number of entries tdvtx
// points to. The overload below takes exactly three plain points instead.
void VESSEL::SetTouchdownPoints(const TOUCHDOWNVTX *tdvtx, DWORD ntdvtx) const {
  vessel->SetTouchdownPoints(tdvtx, ntdvtx);
}
void VESSEL::SetTouchdownPoints(const VECTOR3 &pt1, const VECTOR3 &pt2, const VECTOR3 &pt3) const {
  vessel->SetTouchdownPoints(pt1, pt2, pt3);
}

void VESSEL::SetCameraOffset(const VECTOR3 &co) const { vessel->SetCameraOffset(co); }
// Same as the overload below with a tilt of 0.0, so calling this form passes on a zero tilt and
// does not ask to keep one set earlier.
void VESSEL::SetCameraDefaultDirection(const VECTOR3 &cd) const { vessel->SetCameraDefaultDirection(cd, 0.0); }
void VESSEL::SetCameraDefaultDirection(const VECTOR3 &cd, double tilt) const {
  vessel->SetCameraDefaultDirection(cd, tilt);
}
void VESSEL::SetCameraRotationRange(double left, double right, double up, double down) const {
  vessel->SetCameraRotationRange(left, right, up, down);
}

UINT VESSEL::AddMesh(const char *meshname, const VECTOR3 *ofs) const { return vessel->AddMesh(meshname, ofs); }
UINT VESSEL::AddMesh(MESHHANDLE hMesh, const VECTOR3 *ofs) const { return vessel->AddMesh(hMesh, ofs); }
bool VESSEL::DelMesh(UINT idx, bool retain_anim) const { return vessel->DelMesh(idx, retain_anim); }
void VESSEL::SetMeshVisibilityMode(UINT idx, WORD mode) const { vessel->SetMeshVisibilityMode(idx, mode); }
DEVMESHHANDLE VESSEL::GetDevMesh(VISHANDLE vis, UINT idx) const { return vessel->GetDevMesh(vis, idx); }

UINT VESSEL::CreateAnimation(double initial_state) const { return vessel->CreateAnimation(initial_state); }
ANIMATIONCOMPONENT_HANDLE VESSEL::AddAnimationComponent(UINT anim, double state0, double state1,
                                                        MGROUP_TRANSFORM *trans,
                                                        ANIMATIONCOMPONENT_HANDLE parent) const {
  return vessel->AddAnimationComponent(anim, state0, state1, trans, parent);
}
bool VESSEL::SetAnimation(UINT anim, double state) const { return vessel->SetAnimation(anim, state); }

PROPELLANT_HANDLE VESSEL::CreatePropellantResource(double maxmass, double mass, double efficiency) const {
  return vessel->CreatePropellantResource(maxmass, mass, efficiency);
}
double VESSEL::GetPropellantMass(PROPELLANT_HANDLE ph) const { return vessel->GetPropellantMass(ph); }
THRUSTER_HANDLE VESSEL::CreateThruster(const VECTOR3 &pos, const VECTOR3 &dir, double maxth0, PROPELLANT_HANDLE hp,
                                       double isp0, double isp_ref, double p_ref) const {
  return vessel->CreateThruster(pos, dir, maxth0, hp, isp0, isp_ref, p_ref);
}
void VESSEL::SetThrusterLevel(THRUSTER_HANDLE th, double level) const { vessel->SetThrusterLevel(th, level); }
// As with the touchdown points, nth has to match the array: th must hold at least nth handles,
// since a bare pointer cannot tell the callee where the list ends.
THGROUP_HANDLE VESSEL::CreateThrusterGroup(THRUSTER_HANDLE *th, int nth, THGROUP_TYPE thgt) const {
  return vessel->CreateThrusterGroup(th, nth, thgt);
}
bool VESSEL::DelThrusterGroup(THGROUP_TYPE thgt, bool delth) const { return vessel->DelThrusterGroup(thgt, delth); }
bool VESSEL::DelThrusterGroup(THGROUP_HANDLE thg, bool delth) const { return vessel->DelThrusterGroup(thg, delth); }
// Differs from the handle overload above in that it takes the caller's variable by reference and
// clears it once the group is deleted, so that the caller is not left holding a stale handle.
// Other copies of the handle are not touched.
bool VESSEL::DelThrusterGroup(THGROUP_HANDLE &thg, THGROUP_TYPE thgt, bool delth) const {
  (void)thgt;  // the handle names the group
  // A failed deletion returns before the reset, so the caller's handle keeps its value and still
  // names the group.
  if (!vessel->DelThrusterGroup(thg, delth)) return false;
  thg = nullptr;
  return true;
}
void VESSEL::SetThrusterGroupLevel(THGROUP_TYPE thgt, double level) const {
  vessel->SetThrusterGroupLevel(thgt, level);
}
void VESSEL::SetThrusterGroupLevel(THGROUP_HANDLE thg, double level) const {
  vessel->SetThrusterGroupLevel(thg, level);
}
double VESSEL::GetThrusterGroupLevel(THGROUP_TYPE thgt) const { return vessel->GetThrusterGroupLevel(thgt); }
double VESSEL::GetThrusterGroupLevel(THGROUP_HANDLE thg) const { return vessel->GetThrusterGroupLevel(thg); }

// The three-number form of the simulator's call wants an offset before the texture. This overload
// has none to give and fills that slot with 0.0, which makes it equal to calling the next overload
// with lofs = 0.0.
UINT VESSEL::AddExhaust(THRUSTER_HANDLE th, double lscale, double wscale, SURFHANDLE tex) const {
  return vessel->AddExhaust(th, lscale, wscale, 0.0, tex);
}
UINT VESSEL::AddExhaust(THRUSTER_HANDLE th, double lscale, double wscale, double lofs, SURFHANDLE tex) const {
  return vessel->AddExhaust(th, lscale, wscale, lofs, tex);
}
// Here the caller gives position and direction outright, where the two overloads above pass only
// the thruster, the scales and an offset.
UINT VESSEL::AddExhaust(THRUSTER_HANDLE th, double lscale, double wscale, const VECTOR3 &pos, const VECTOR3 &dir,
                        SURFHANDLE tex) const {
  return vessel->AddExhaust(th, lscale, wscale, pos, dir, tex);
}
UINT VESSEL::AddExhaust(EXHAUSTSPEC *spec) { return vessel->AddExhaust(spec); }
PSTREAM_HANDLE VESSEL::AddParticleStream(PARTICLESTREAMSPEC *pss, const VECTOR3 &pos, const VECTOR3 &dir,
                                         double *lvl) const {
  return vessel->AddParticleStream(pss, pos, dir, lvl);
}
// The simulator's method takes the position as a pointer, and nullptr stands for "no position
// given". The overload below passes a real address through the same slot.
PSTREAM_HANDLE VESSEL::AddExhaustStream(THRUSTER_HANDLE th, PARTICLESTREAMSPEC *pss) const {
  return vessel->AddExhaustStream(th, nullptr, pss);
}
// The address passed on is that of the caller's argument, which may be a temporary, so it is only
// certain to be valid while this call runs.
PSTREAM_HANDLE VESSEL::AddExhaustStream(THRUSTER_HANDLE th, const VECTOR3 &pos, PARTICLESTREAMSPEC *pss) const {
  return vessel->AddExhaustStream(th, &pos, pss);
}
bool VESSEL::DelExhaustStream(PSTREAM_HANDLE ch) const { return vessel->DelExhaustStream(ch); }

void VESSEL::AddBeacon(BEACONLIGHTSPEC *bs) { vessel->AddBeacon(bs); }
LightEmitter *VESSEL::AddSpotLight(const VECTOR3 &pos, const VECTOR3 &dir, double range, double att0, double att1,
                                   double att2, double umbra, double penumbra, COLOUR4 diffuse, COLOUR4 specular,
                                   COLOUR4 ambient) const {
  return vessel->AddSpotLight(pos, dir, range, att0, att1, att2, umbra, penumbra, diffuse, specular, ambient);
}

// The three creation methods share one simulator call that has separate slots for a plain
// coefficient function, an extended one and a context pointer. This form fills only the first. It
// also drops the returned handle, so a caller who later wants EditAirfoil or DelAirfoil should use
// CreateAirfoil2, which passes the same arguments and returns it.
void VESSEL::CreateAirfoil(AIRFOIL_ORIENTATION align, const VECTOR3 &ref, AirfoilCoeffFunc cf, double c, double S,
                           double A) const {
  vessel->CreateAirfoil(align, ref, cf, nullptr, nullptr, c, S, A);
}
AIRFOILHANDLE VESSEL::CreateAirfoil2(AIRFOIL_ORIENTATION align, const VECTOR3 &ref, AirfoilCoeffFunc cf, double c,
                                     double S, double A) const {
  return vessel->CreateAirfoil(align, ref, cf, nullptr, nullptr, c, S, A);
}
// The mirror image of the two above: the plain function slot is nullptr, and the extended function
// travels together with its context. Only one of the two function slots is filled by any of these
// methods.
AIRFOILHANDLE VESSEL::CreateAirfoil3(AIRFOIL_ORIENTATION align, const VECTOR3 &ref, AirfoilCoeffFuncEx cf,
                                     void *context, double c, double S, double A) const {
  return vessel->CreateAirfoil(align, ref, nullptr, cf, context, c, S, A);
}
// Accepts only the plain coefficient function type and has no context parameter, so an extended
// function given to CreateAirfoil3 cannot be replaced by another extended one through this call.
void VESSEL::EditAirfoil(AIRFOILHANDLE hAirfoil, DWORD flag, const VECTOR3 &ref, AirfoilCoeffFunc cf, double c,
                         double S, double A) const {
  vessel->EditAirfoil(hAirfoil, flag, ref, cf, c, S, A);
}
bool VESSEL::DelAirfoil(AIRFOILHANDLE hAirfoil) const { return vessel->DelAirfoil(hAirfoil); }
// Chosen when the drag pointer is const double *. A caller holding a plain double * gets the other
// overload, further down, because that is the exact match.
void VESSEL::CreateVariableDragElement(const double *drag, double factor, const VECTOR3 &ref) const {
  vessel->CreateVariableDragElement(drag, factor, ref);
}
// The coefficient helper an airfoil's function calls (the induced-drag one is in sim/platform/platform_api.cpp).
double oapiGetWaveDrag(double M, double M1, double M2, double M3, double cmax) {
  return sim::phys::WaveDrag(M, M1, M2, M3, cmax);
}

// The simulator's call takes a delay just before the animation index. This form and
// CreateControlSurface2 both pass 1.0 there, while CreateControlSurface3 lets the caller choose.
// The handle is discarded here, so use one of the numbered forms if the surface must later be
// removed with DelControlSurface.
void VESSEL::CreateControlSurface(AIRCTRL_TYPE type, double area, double dCl, const VECTOR3 &ref, int axis,
                                  UINT anim) const {
  vessel->CreateControlSurface(type, area, dCl, ref, axis, 1.0, anim);
}
CTRLSURFHANDLE VESSEL::CreateControlSurface2(AIRCTRL_TYPE type, double area, double dCl, const VECTOR3 &ref, int axis,
                                             UINT anim) const {
  return vessel->CreateControlSurface(type, area, dCl, ref, axis, 1.0, anim);
}
CTRLSURFHANDLE VESSEL::CreateControlSurface3(AIRCTRL_TYPE type, double area, double dCl, const VECTOR3 &ref, int axis,
                                             double delay, UINT anim) const {
  return vessel->CreateControlSurface(type, area, dCl, ref, axis, delay, anim);
}
bool VESSEL::DelControlSurface(CTRLSURFHANDLE hCtrlSurf) const { return vessel->DelControlSurface(hCtrlSurf); }
void VESSEL::ClearControlSurfaceDefinitions() const { vessel->ClearControlSurfaceDefinitions(); }
// The two flags at the end are easy to swap. The first of them is false in both overloads; the
// second is the direct flag, which this form fixes at false and the next one takes from the
// caller.
void VESSEL::SetControlSurfaceLevel(AIRCTRL_TYPE type, double level) const {
  vessel->SetControlSurfaceLevel(type, level, false, false);
}
void VESSEL::SetControlSurfaceLevel(AIRCTRL_TYPE type, double level, bool direct) const {
  vessel->SetControlSurfaceLevel(type, level, false, direct);
}
double VESSEL::GetControlSurfaceLevel(AIRCTRL_TYPE type) const { return vessel->GetControlSurfaceLevel(type); }
DWORD VESSEL::GetADCtrlMode() const { return vessel->GetADCtrlMode(); }
void VESSEL::SetADCtrlMode(DWORD mode) const { vessel->SetADCtrlMode(mode); }
// Picked by overload resolution for a non-const pointer, it records the use of the obsolete
// signature and then forwards the same three arguments as the const version. Existing modules thus
// keep working and leave a trace in the log.
void VESSEL::CreateVariableDragElement(double *drag, double factor, const VECTOR3 &ref) const {
  vessel->world().LogObsolete("CreateVariableDragElement");
  vessel->CreateVariableDragElement(drag, factor, ref);
}

DOCKHANDLE VESSEL::CreateDock(const VECTOR3 &pos, const VECTOR3 &dir, const VECTOR3 &rot) const {
  return vessel->CreateDock(pos, dir, rot);
}
void VESSEL::SetDockParams(DOCKHANDLE hDock, const VECTOR3 &pos, const VECTOR3 &dir, const VECTOR3 &rot) const {
  vessel->SetDockParams(hDock, pos, dir, rot);
}
// Takes no dock handle and leaves the choice of dock to the simulator's matching overload. Use the
// form above when a particular dock is meant.
void VESSEL::SetDockParams(const VECTOR3 &pos, const VECTOR3 &dir, const VECTOR3 &rot) const {
  vessel->SetDockParams(pos, dir, rot);
}
UINT VESSEL::DockCount() const { return vessel->DockCount(); }
DOCKHANDLE VESSEL::GetDockHandle(UINT n) const { return vessel->GetDockHandle(n); }
OBJHANDLE VESSEL::GetDockStatus(DOCKHANDLE hDock) const { return vessel->GetDockStatus(hDock); }
int VESSEL::Dock(OBJHANDLE target, UINT n, UINT tgtn, UINT mode) const { return vessel->Dock(target, n, tgtn, mode); }
bool VESSEL::Undock(UINT n, const OBJHANDLE exclude) const { return vessel->Undock(n, exclude); }
bool VESSEL::GetSuperstructureCG(VECTOR3 &cg) const { return vessel->SuperstructureCG(cg); }

ATTACHMENTHANDLE VESSEL::CreateAttachment(bool toparent, const VECTOR3 &pos, const VECTOR3 &dir, const VECTOR3 &rot,
                                          const char *id, bool loose) const {
  return vessel->CreateAttachment(toparent, pos, dir, rot, id, loose);
}
bool VESSEL::DelAttachment(ATTACHMENTHANDLE attachment) const { return vessel->DelAttachment(attachment); }
DWORD VESSEL::AttachmentCount(bool toparent) const { return vessel->AttachmentCount(toparent); }
// The index i counts within the list that toparent selects, so use the same toparent value here as
// in the AttachmentCount call that bounds the loop.
ATTACHMENTHANDLE VESSEL::GetAttachmentHandle(bool toparent, DWORD i) const {
  return vessel->GetAttachmentHandle(toparent, i);
}
OBJHANDLE VESSEL::GetAttachmentStatus(ATTACHMENTHANDLE attachment) const {
  return vessel->GetAttachmentStatus(attachment);
}
// Called on the parent vessel. The parent's own attachment comes before the child's, and as both
// have the same handle type the compiler will not notice if they are swapped.
bool VESSEL::AttachChild(OBJHANDLE child, ATTACHMENTHANDLE attachment, ATTACHMENTHANDLE child_attachment) const {
  return vessel->AttachChild(child, attachment, child_attachment);
}
bool VESSEL::DetachChild(ATTACHMENTHANDLE attachment, double vel) const { return vessel->DetachChild(attachment, vel); }

void VESSEL::GetStatus(VESSELSTATUS &status) const { vessel->GetStatus(status); }
// This and the next two getters assign the simulator's value to the caller's variable, so the
// result is a snapshot that does not follow the vessel as it moves.
void VESSEL::GetGlobalPos(VECTOR3 &pos) const { pos = vessel->GlobalPos(); }
void VESSEL::GetGlobalVel(VECTOR3 &vel) const { vel = vessel->GlobalVel(); }
void VESSEL::GetRotationMatrix(MATRIX3 &R) const { R = vessel->RotationMatrix(); }
void VESSEL::GetAngularVel(VECTOR3 &avel) const { vessel->GetAngularVel(avel); }
void VESSEL::SetAngularVel(const VECTOR3 &avel) const { vessel->SetAngularVel(avel); }
bool VESSEL::GetAirspeedVector(REFFRAME frame, VECTOR3 &v) const { return vessel->GetAirspeedVector(frame, v); }
// The altitude is read from whatever SurfaceSource() returns and not from the vessel directly. The
// overload below reads the same source, so the two agree.
double VESSEL::GetAltitude() const { return vessel->SurfaceSource().GetAltitude(); }
// Every altitude mode gives the same number.
double VESSEL::GetAltitude(AltitudeMode mode, int *reslvl) {
  (void)mode;  // no terrain: the ground is at the mean radius
  // The resolution level is optional: a null pointer is skipped, and otherwise the caller's
  // variable is always set, to 0, so it never keeps an old value.
  if (reslvl) *reslvl = 0;
  return vessel->SurfaceSource().GetAltitude();
}
double VESSEL::GetAtmDensity() const { return vessel->GetAtmDensity(); }
double VESSEL::GetMachNumber() const { return vessel->GetMachNumber(); }
bool VESSEL::GroundContact() const { return vessel->GroundContact(); }
void VESSEL::GlobalRot(const VECTOR3 &rloc, VECTOR3 &rglob) const { vessel->GlobalRot(rloc, rglob); }
void VESSEL::Global2Local(const VECTOR3 &global, VECTOR3 &local) const { vessel->Global2Local(global, local); }
void VESSEL::Local2Rel(const VECTOR3 &local, VECTOR3 &rel) const { vessel->Local2Rel(local, rel); }
void VESSEL::HorizonInvRot(const VECTOR3 &rhorizon, VECTOR3 &rloc) const { vessel->HorizonInvRot(rhorizon, rloc); }
bool VESSEL::DeactivateNavmode(int mode) { return vessel->DeactivateNavmode(mode); }
void VESSEL::AddForce(const VECTOR3 &F, const VECTOR3 &r) const { vessel->AddForce(F, r); }
int VESSEL::SendBufferedKey(DWORD key, bool down, char *kstate) { return vessel->SendBufferedKey(key, down, kstate); }

// An override of clbkLoadStateEx can hand the scenario lines it does not recognise to this method.
// The status pointer is untyped and should be the one the callback received, passed on unchanged.
void VESSEL::ParseScenarioLineEx(char *line, void *status) const { vessel->ParseScenarioLineEx(line, status); }

// ---------------------------------------------------------------------------------------------------------

VESSEL2::VESSEL2(OBJHANDLE hVessel, int fmodel) : VESSEL(hVessel, fmodel) { version = 1; }

// Empty default. The casts to void here and in the callbacks below only mark parameters as
// deliberately unused, which keeps compiler warnings quiet.
void VESSEL2::clbkSetClassCaps(FILEHANDLE cfg) { (void)cfg; }
// Saving and loading are a pair: this writes the default state, and clbkLoadStateEx reads it back.
// A module that overrides either one replaces that default handling, and must call the base
// version or do the equivalent itself if the standard state is still to be kept.
void VESSEL2::clbkSaveState(FILEHANDLE scn) { vessel->WriteDefaultState(scn); }
void VESSEL2::clbkLoadStateEx(FILEHANDLE scn, void *status) { vessel->ReadDefaultState(scn, status); }
void VESSEL2::clbkSetStateEx(const void *status) {
  // A null status leaves the vessel's state as it is. Anything else is taken to be a VESSELSTATUS2
  // without a check, so passing the older VESSELSTATUS used by GetStatus would be misread.
  if (status) vessel->SetStatus2(*static_cast<const VESSELSTATUS2 *>(status));
}
void VESSEL2::clbkPostCreation() {}
void VESSEL2::clbkFocusChanged(bool getfocus, OBJHANDLE hNewVessel, OBJHANDLE hOldVessel) {
  (void)getfocus, (void)hNewVessel, (void)hOldVessel;
}
void VESSEL2::clbkPreStep(double simt, double simdt, double mjd) { (void)simt, (void)simdt, (void)mjd; }
void VESSEL2::clbkPostStep(double simt, double simdt, double mjd) { (void)simt, (void)simdt, (void)mjd; }
bool VESSEL2::clbkPlaybackEvent(double simt, double event_t, const char *event_type, const char *event) {
  (void)simt, (void)event_t, (void)event_type, (void)event;
  // False reports the event as not handled, since the default recognises no event types.
  return false;
}
void VESSEL2::clbkVisualCreated(VISHANDLE vis, int refcount) { (void)vis, (void)refcount; }
void VESSEL2::clbkVisualDestroyed(VISHANDLE vis, int refcount) { (void)vis, (void)refcount; }
void VESSEL2::clbkDrawHUD(int mode, const HUDPAINTSPEC *hps, HDC hDC) { (void)mode, (void)hps, (void)hDC; }
void VESSEL2::clbkRCSMode(int mode) { (void)mode; }
void VESSEL2::clbkADCtrlMode(DWORD mode) { (void)mode; }
void VESSEL2::clbkHUDMode(int mode) { (void)mode; }
void VESSEL2::clbkMFDMode(int mfd, int mode) { (void)mfd, (void)mode; }
void VESSEL2::clbkNavMode(int mode, bool active) { (void)mode, (void)active; }
void VESSEL2::clbkDockEvent(int dock, OBJHANDLE mate) { (void)dock, (void)mate; }
void VESSEL2::clbkAnimate(double simt) { (void)simt; }
int VESSEL2::clbkConsumeDirectKey(char *kstate) {
  (void)kstate;
  // Zero tells the simulator that the module did not consume the keys, so its own processing goes
  // ahead. The buffered-key callback below answers the same way.
  return 0;
}
int VESSEL2::clbkConsumeBufferedKey(DWORD key, bool down, char *kstate) {
  (void)key, (void)down, (void)kstate;
  return 0;
}
// The one cockpit loader that succeeds by default. The 2D panel and virtual cockpit loaders return
// false for every id, so a module that overrides none of them offers just the generic cockpit.
bool VESSEL2::clbkLoadGenericCockpit() { return true; }
bool VESSEL2::clbkLoadPanel(int id) {
  (void)id;
  return false;
}
bool VESSEL2::clbkPanelMouseEvent(int id, int event, int mx, int my) {
  (void)id, (void)event, (void)mx, (void)my;
  return false;
}
bool VESSEL2::clbkPanelRedrawEvent(int id, int event, SURFHANDLE surf) {
  (void)id, (void)event, (void)surf;
  return false;
}
bool VESSEL2::clbkLoadVC(int id) {
  (void)id;
  return false;
}
bool VESSEL2::clbkVCMouseEvent(int id, int event, VECTOR3 &p) {
  (void)id, (void)event, (void)p;
  // The point p comes in by non-const reference but is left unchanged.
  return false;
}
bool VESSEL2::clbkVCRedrawEvent(int id, int event, SURFHANDLE surf) {
  (void)id, (void)event, (void)surf;
  return false;
}

// ---------------------------------------------------------------------------------------------------------

VESSEL3::VESSEL3(OBJHANDLE hVessel, int fmodel) : VESSEL2(hVessel, fmodel) { version = 2; }

// A separate overload with an added context pointer. It does not fall back to the four-parameter
// version in VESSEL2, so an override of that older form is not reached through this default. The
// redraw callback below behaves the same way.
bool VESSEL3::clbkPanelMouseEvent(int id, int event, int mx, int my, void *context) {
  (void)id, (void)event, (void)mx, (void)my, (void)context;
  return false;
}
bool VESSEL3::clbkPanelRedrawEvent(int id, int event, SURFHANDLE surf, void *context) {
  (void)id, (void)event, (void)surf, (void)context;
  return false;
}
int VESSEL3::clbkGeneric(int msgid, int prm, void *context) {
  (void)msgid, (void)prm, (void)context;
  // Zero is returned for every message id, so a module that overrides this should still return 0
  // for messages it does not know.
  return 0;
}
bool VESSEL3::clbkLoadPanel2D(int id, PANELHANDLE hPanel, DWORD viewW, DWORD viewH) {
  (void)id, (void)hPanel, (void)viewW, (void)viewH;
  // False means no panel was set up, whatever the id or the view size.
  return false;
}
// The standard HUD elements are the simulator's own drawing; the stand-in draws none of them.
bool VESSEL3::clbkDrawHUD(int mode, const HUDPAINTSPEC *hps, oapi::Sketchpad *skp) {
  (void)mode, (void)hps, (void)skp;
  // Returns true even though nothing was drawn. The older HDC form in VESSEL2 returns nothing, and
  // neither form calls the other, so overriding one leaves the other at its default.
  return true;
}
void VESSEL3::clbkRenderHUD(int mode, const HUDPAINTSPEC *hps, SURFHANDLE hDefaultTex) {
  (void)mode, (void)hps, (void)hDefaultTex;
}
// Neither F nor pos is written, even though both are output references, so after the call they
// still hold whatever the caller put in them. A caller has to initialise both before relying on
// them.
void VESSEL3::clbkGetRadiationForce(const VECTOR3 &mflux, VECTOR3 &F, VECTOR3 &pos) { (void)mflux, (void)F, (void)pos; }
