// Trunk and payload: the attachment points by which a parent vessel holds the capsule, the mass bookkeeping,
// ballast and payload through the simulator's input boxes, and the jettison of the trunk.
#include <cmath>
#include <cstdio>

#include "module/kq2_capsule.h"

namespace {

const double kCapsuleMass = 3602.0;         // [kg] with the drogue cover
const double kDrogueCoverMass = 2.0;        // [kg]
const double kTrunkMass = 1500.0;           // [kg]
const double kTrunkPayloadZ = -0.6;         // [m], a payload origin behind this lies in the trunk
const VECTOR3 kTrunkPush = {{0, 0, -0.3}};  // [m/s], vessel frame

// The input boxes hand their results to the capsule that opened them, which still has the input focus.
VESSEL *FocusVessel() {
  OBJHANDLE h = oapiGetFocusObject();
  return h ? oapiGetVesselInterface(h) : nullptr;
}

// The first point of the kind with nothing attached, or null.
ATTACHMENTHANDLE FirstFreePoint(const VESSEL &v, bool toparent) {
  const DWORD n = v.AttachmentCount(toparent);
  for (DWORD i = 0; i < n; ++i) {
    ATTACHMENTHANDLE a = v.GetAttachmentHandle(toparent, i);
    if (!v.GetAttachmentStatus(a)) return a;
  }
  return nullptr;
}

}  // namespace

// "T7" at the trunk base holds the capsule on its launcher; "RV" at the nose lets another vessel carry it.
void kq2_capsule::CreateAttachmentPoints() {
  att_launcher = CreateAttachment(true, _V(0, 0, -4.08), _V(0, 0, -1), _V(0, -1, 0), "T7", false);
  att_rv = CreateAttachment(true, _V(0, 0, 3.0), _V(0, 0, 1), _V(0, 1, 0), "RV", false);
}

void kq2_capsule::UpdateMass() {
  double base = drogue_cover_gone == 0 ? kCapsuleMass : kCapsuleMass - kDrogueCoverMass;
  if (trunk_jettisoned == 0) base += kTrunkMass;
  const DWORD n = AttachmentCount(false);
  if (n > 0) {
    payload_mass = 0;
    for (DWORD i = 0; i < n; ++i) {
      if (OBJHANDLE child = GetAttachmentStatus(GetAttachmentHandle(false, i))) payload_mass += oapiGetMass(child);
    }
  }
  SetEmptyMass(payload_mass + base + ballast_mass);
}

void kq2_capsule::CountFreePayloadSlots() {
  payload_free_slots = 0;
  for (DWORD i = AttachmentCount(false); i-- > 0;) {
    if (!GetAttachmentStatus(GetAttachmentHandle(false, i))) ++payload_free_slots;
  }
  UpdateMass();
}

void kq2_capsule::CommandBallast() {
  payload_free_slots = -1;
  oapiOpenInputBox(const_cast<char *>("Enter Ballast Mass (kg, 0-6000)"), BallastInputDone, nullptr, 50, nullptr);
  UpdateMass();
}

// The value passes through single precision before it is handed on; the mass follows at the next recount.
bool kq2_capsule::BallastInputDone(void * /*id*/, char *text, void * /*usrdata*/) {
  float value = 0;
  if (!text || std::sscanf(text, "%f", &value) != 1) return false;
  // "nan" reads as a number but passes no range test: refuse it with the out-of-range values.
  if (!std::isfinite(value) || value > kq2::kMaxBallast || value < 0) return false;
  VESSEL *v = FocusVessel();
  if (!v) return false;
  char formatted[64];
  std::snprintf(formatted, sizeof formatted, "%0.4f", value);
  v->SendBufferedKey(KEY_SET_BALLAST, false, formatted);
  v->SendBufferedKey(KEY_RECOUNT_PAYLOAD, false, formatted);
  return true;
}

void kq2_capsule::CommandAddPayload() {
  if (payload_free_slots <= 0) return;
  payload_free_slots = -1;
  oapiOpenInputBox(const_cast<char *>("Enter Payload by Name"), PayloadInputDone, nullptr, 50, nullptr);
}

// The payload is named by the first word of the entry.
bool kq2_capsule::PayloadInputDone(void * /*id*/, char *text, void * /*usrdata*/) {
  char name[256];
  if (!text || std::sscanf(text, "%255s", name) != 1) return false;
  OBJHANDLE payload = oapiGetObjectByName(name);
  if (!payload || oapiGetObjectType(payload) != OBJTP_VESSEL) return false;
  VESSEL *v = FocusVessel();
  VESSEL *p = oapiGetVesselInterface(payload);
  // A capsule cannot carry itself.
  if (!v || !p || p == v) return false;
  if (v->AttachmentCount(false) == 0 || p->AttachmentCount(true) == 0) return false;
  ATTACHMENTHANDLE slot = FirstFreePoint(*v, false);
  if (!slot) return false;
  ATTACHMENTHANDLE hook = FirstFreePoint(*p, true);
  if (!hook) return false;
  if (!v->AttachChild(payload, slot, hook)) return false;
  char recount[] = "1";
  v->SendBufferedKey(KEY_RECOUNT_PAYLOAD, false, recount);
  return true;
}

void kq2_capsule::DetachPayload() {
  const DWORD n = AttachmentCount(false);
  for (DWORD i = 0; i < n; ++i) {
    ATTACHMENTHANDLE a = GetAttachmentHandle(false, i);
    if (GetAttachmentStatus(a)) {
      DetachChild(a, 0.0);
      payload_free_slots = -1;
      return;
    }
  }
}

void kq2_capsule::JettisonTrunk() {
  VECTOR3 push;
  GlobalRot(kTrunkPush, push);
  const VESSELSTATUS vs = ReleaseStatus(kq2::kTrunkMeshOffset, push);
  ReleasePart("_Trunk", hull_tex_stage < 0 ? "KQ2/kq2_trunk_sd" : "KQ2/kq2_trunk", vs);
  DelMesh(mi_trunk());
  trunk_jettisoned = 1;
  DeleteTrunkPayloads();
  UpdateMass();
  CreateBodyLiftAirfoils();
}

// Payloads in the trunk go with it. They are all found before any is deleted, so that a simulator which
// deletes at once cannot change the attachment list being walked. More than the trunk can hold are not looked
// for; a payload beyond them stays, and the log says so.
void kq2_capsule::DeleteTrunkPayloads() {
  OBJHANDLE in_trunk[kq2::kMaxTrunkPayloads];
  int count = 0;
  bool more = false;
  const DWORD n = AttachmentCount(false);
  for (DWORD i = 0; i < n; ++i) {
    OBJHANDLE child = GetAttachmentStatus(GetAttachmentHandle(false, i));
    if (!child) continue;
    VECTOR3 global, local;
    oapiGetGlobalPos(child, &global);
    Global2Local(global, local);
    if (local.z >= kTrunkPayloadZ) continue;
    if (count == kq2::kMaxTrunkPayloads) {
      more = true;
      break;
    }
    in_trunk[count++] = child;
  }
  for (int i = 0; i < count; ++i) oapiDeleteVessel(in_trunk[i]);
  if (more) {
    char msg[160];
    std::snprintf(msg, sizeof msg, "kq2_capsule %s: more than %d payloads in the trunk; those beyond stay attached",
                  GetName(), kq2::kMaxTrunkPayloads);
    oapiWriteLog(msg);
  }
  payload_free_slots = -1;
}

// The meshes of parts a loaded state says have gone.
void kq2_capsule::RemoveJettisonedMeshes() {
  if (trunk_jettisoned == 1) DelMesh(mi_trunk());
  if (drogue_cover_gone == 1) DelMesh(mi_drogue_cover());
}
