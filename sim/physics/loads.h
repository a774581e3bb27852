// Force and moment about the centre of mass, both in the vessel frame.
#pragma once

#include <OrbiterAPI.h>

namespace sim::phys {

struct Loads {
  VECTOR3 force = {{0, 0, 0}};   // [N]
  VECTOR3 torque = {{0, 0, 0}};  // [N m]

  // A force `f` acting at vessel point `r` adds the moment cross(f, r).
  void AddAt(const VECTOR3 &f, const VECTOR3 &r) {
    force += f;
    torque += crossp(f, r);
  }
  Loads &operator+=(const Loads &o) {
    force += o.force;
    torque += o.torque;
    return *this;
  }
};

}  // namespace sim::phys
