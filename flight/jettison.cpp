// Parts that leave the capsule as vessels of their own (the trunk, the drogue, the main chutes): their names
// and the state they start from.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "module/kq2_capsule.h"

// The capsule's name followed by the suffix. A capsule name too long for the buffer is shortened so that the
// suffix, which tells the parts apart, always survives.
void kq2_capsule::PartName(const char *suffix, char (&name)[kq2::kPartNameSize]) {
  const size_t suffix_length = (std::min)(std::strlen(suffix), sizeof name - 1);
  const char *own = GetName();
  const size_t own_length = (std::min)(std::strlen(own), sizeof name - 1 - suffix_length);
  std::memcpy(name, own, own_length);
  std::memcpy(name + own_length, suffix, suffix_length);
  name[own_length + suffix_length] = '\0';
}

// Whether the simulator creates the part is not examined: the capsule goes on without it either way.
void kq2_capsule::ReleasePart(const char *suffix, const char *cls, const VESSELSTATUS &vs) {
  char name[kq2::kPartNameSize];
  PartName(suffix, name);
  oapiCreateVessel(name, cls, vs);
}

// The capsule's own state, moved to a point of the capsule and given an extra velocity (global axes), in free
// flight with its engines off.
VESSELSTATUS kq2_capsule::ReleaseStatus(const VECTOR3 &release_point, const VECTOR3 &dv) {
  VESSELSTATUS vs;
  std::memset(&vs, 0, sizeof vs);
  GetStatus(vs);
  Local2Rel(release_point, vs.rpos);
  vs.rvel += dv;
  vs.eng_main = 0;
  vs.eng_hovr = 0;
  vs.status = 0;
  return vs;
}

// Turns a canopy so that its z axis lies along the given capsule-frame direction, keeping the capsule's x axis.
// Along the capsule's own z axis this gives back the capsule's attitude.
void kq2_capsule::AlignCanopy(VESSELSTATUS &vs, const VECTOR3 &axis_local) {
  VECTOR3 a, x;
  GlobalRot(unit(axis_local), a);
  GlobalRot(_V(1, 0, 0), x);
  const VECTOR3 y = unit(crossp(a, x));
  vs.arot.x = std::atan2(a.y, a.z);
  vs.arot.y = -std::asin(std::clamp(a.x, -1.0, 1.0));
  vs.arot.z = PI05 - std::atan2(crossp(y, a).x, y.x);
  vs.vrot.y = -vs.vrot.y;
  vs.vrot.z = -vs.vrot.z;
}
