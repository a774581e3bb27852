// Docked vessels as one rigid body: who belongs to a structure, where each member sits in its frame, and the
// structure's state from a member's and back.
#pragma once

#include <vector>

#include "sim/links/superstructure.h"
#include "sim/physics/rigid_body.h"
#include "sim/vessel/vessel.h"

namespace sim {

// Vessels joined through their docking ports, as one rigid body. The structure frame is the frame of
// vessels[0], the earliest created member; every member's pose in it comes from the poses fixed when their
// ports were joined, so the members never drift apart. A vessel that is not docked is a structure of one.
struct Structure {
  std::vector<::Vessel *> vessels;
  std::vector<links::Member> members;  // parallel: own mass and PMI, pose in the structure frame
  links::Composite composite;
  bool masses_known = false;  // composite is that of the members' masses (KeptMembers' structures only)

  bool Docked() const { return vessels.size() > 1; }
  int IndexOf(const ::Vessel *v) const;  // -1 if not a member
};
// The members' masses are their present ones. The second form fills `s`, keeping its storage.
Structure StructureOf(::Vessel &v);
void StructureOf(::Vessel &v, Structure &s);
// The members and their poses alone, their masses and the composite left as they were.
void StructureMembers(::Vessel &v, Structure &s);
// Some port of some vessel was joined or parted: every kept structure is gathered again. Whatever sets a port's
// mate or its pose calls it.
void LinksChanged();
// StructureMembers of `v`, kept between steps in its first member's record and gathered again only after
// LinksChanged: a frame of a docked pair reads no port records. The masses and the composite are the last
// StepMasses'.
Structure &KeptMembers(::Vessel &v);
// The members' masses of the step's start (their flight records'), and their composite, made again only when one
// of them changed.
void StepMasses(Structure &s);
// `b` is `a` or a member of its structure.
bool SameStructure(::Vessel &a, const ::Vessel &b);
// The body state (centre of mass, structure axes) of a structure whose member `k` is where it is now.
phys::RigidState BodyState(const Structure &s, size_t k = 0);
// Every member moved rigidly with `body`, and the children attached to them placed on them.
void FollowBody(const Structure &s, const phys::RigidState &body);
// A vessel's own mass and moments of inertia, as a member of its structure.
phys::MassProps OwnMass(const ::Vessel &v);

}  // namespace sim
