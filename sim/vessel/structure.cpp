#include "sim/vessel/structure.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "sim/physics/frames.h"
#include "sim/vessel/scratch.h"

namespace sim {

int Structure::IndexOf(const ::Vessel *v) const {
  const auto it = std::find(vessels.begin(), vessels.end(), v);
  return it == vessels.end() ? -1 : static_cast<int>(it - vessels.begin());
}

phys::MassProps OwnMass(const ::Vessel &v) { return {v.GetMass(), v.Physical().pmi}; }

namespace {

// The structure of `first` with its poses outward from it along the links, each composed with the pose fixed
// at docking; the masses not yet filled in.
void Gather(::Vessel &first, Structure &s) {
  s.vessels.clear();
  s.members.clear();
  s.vessels.push_back(&first);
  s.members.push_back({{}, links::RelPose{}});
  for (size_t i = 0; i < s.vessels.size(); ++i) {
    for (const DockPort *p : s.vessels[i]->Docks().Live()) {
      if (!p->mate || s.IndexOf(p->mate) >= 0) continue;
      s.vessels.push_back(p->mate);
      s.members.push_back({{}, links::Compose(s.members[i].pose, p->mate_pose)});
    }
  }
}

}  // namespace

void StructureMembers(::Vessel &v, Structure &s) {
  Gather(v, s);
  // The structure frame is that of the earliest created member.
  ::Vessel *first = &v;
  for (::Vessel *m : s.vessels) {
    if (m->CreationSerial() < first->CreationSerial()) first = m;
  }
  if (first != &v) Gather(*first, s);
}

void StructureOf(::Vessel &v, Structure &s) {
  StructureMembers(v, s);
  for (size_t i = 0; i < s.vessels.size(); ++i) s.members[i].mp = OwnMass(*s.vessels[i]);
  s.composite = links::Combine(s.members);
}

Structure StructureOf(::Vessel &v) {
  Structure s;
  StructureOf(v, s);
  return s;
}

namespace {

// Worlds may fly in threads of one process (the tests'): the count is shared, and a change in one World only
// costs the others a gathering.
std::atomic<unsigned long> links_generation{1};

bool SameBits(const phys::MassProps &a, const phys::MassProps &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

void LinksChanged() { links_generation.fetch_add(1, std::memory_order_relaxed); }

Structure &KeptMembers(::Vessel &v) {
  const unsigned long now = links_generation.load(std::memory_order_relaxed);
  const KeptStructureLink &mine = v.Flight().kept;
  if (mine.links == now && mine.first) return *mine.first->Flight().kept.structure;
  const Scratch<Structure> s;
  StructureMembers(v, *s);
  ::Vessel *first = s->vessels[0];
  KeptStructureLink &head = first->Flight().kept;
  if (!head.structure) head.structure = std::make_shared<Structure>();
  Structure &kept = *head.structure;
  kept.vessels = s->vessels;  // into the storage it had
  kept.members = s->members;
  kept.masses_known = false;
  for (::Vessel *m : kept.vessels) {
    KeptStructureLink &link = m->Flight().kept;
    link.first = first;
    link.links = now;
  }
  return kept;
}

void StepMasses(Structure &s) {
  bool changed = !s.masses_known;
  for (size_t i = 0; i < s.vessels.size(); ++i) {
    const phys::MassProps &mp = s.vessels[i]->Flight().mass;
    if (changed || !SameBits(s.members[i].mp, mp)) {
      s.members[i].mp = mp;
      changed = true;
    }
  }
  if (!changed) return;
  s.composite = links::Combine(s.members);
  s.masses_known = true;
}

bool SameStructure(::Vessel &a, const ::Vessel &b) {
  if (&a == &b) return true;
  if (!a.Docked()) return false;
  const Scratch<Structure> s;
  Gather(a, *s);
  return s->IndexOf(&b) >= 0;
}

phys::RigidState BodyState(const Structure &s, size_t k) {
  const phys::RigidState own = s.vessels[k]->State().Rigid();
  const links::RelPose &pose = s.members[k].pose;
  phys::RigidState body;
  body.R = phys::Orthonormalise(mul(own.R, phys::Transpose(pose.R)));
  body.omega = mul(pose.R, own.omega);
  // The structure origin, then the centre of mass and its velocity as a point of the body.
  const VECTOR3 origin = own.pos - mul(body.R, pose.P);
  body.pos = origin + mul(body.R, s.composite.cg);
  body.vel = own.vel + mul(body.R, crossp(s.composite.cg - pose.P, body.omega));
  return body;
}

void FollowBody(const Structure &s, const phys::RigidState &body) {
  for (size_t i = 0; i < s.vessels.size(); ++i) {
    FlightState &st = s.vessels[i]->MutableState();
    st.SetRigid(links::MemberState(body, s.members[i], s.composite));
    st.status = 0;
  }
  for (::Vessel *v : s.vessels) v->PlaceChildren();
}

}  // namespace sim
