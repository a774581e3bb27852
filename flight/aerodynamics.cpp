// Capsule aerodynamics: the drag elements, airfoils and coefficient functions that add to the simulator's own
// drag model.
#include "module/kq2_capsule.h"

// The simulator reads the levels through these pointers every step, so the level fields must never move.
void kq2_capsule::CreateDragElements() {
  const struct {
    double *level;
    double factor;  // [m^2]
    VECTOR3 ref;    // point of action [m]
  } elements[] = {
      {&body_drag, 1.0, _V(0, -0.044, 0.25)},
      {&body_drag, 19.0, _V(0, 0, 0)},
      {&drogue_drag, 3.0, _V(0, -0.5, 10.0)},
  };
  for (const auto &e : elements) CreateVariableDragElement(e.level, e.factor, e.ref);
}
