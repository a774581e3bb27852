// Docking ports and attachment points: the records, the links between two vessels, and what a link does to
// their motion. Docked vessels move as one rigid body (sim/vessel/structure.h); an attached child is carried
// by its parent with no motion of its own.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "sim/links/attachment.h"
#include "sim/physics/frames.h"
#include "sim/vessel/scratch.h"
#include "sim/vessel/structure.h"
#include "sim/vessel/surface.h"
#include "sim/vessel/vessel.h"

namespace {

sim::links::PortFrame FrameOf(const sim::DockPort &p) { return {p.pos, p.dir, p.rot}; }
sim::links::PortFrame FrameOf(const sim::AttachmentPoint &p) { return {p.pos, p.dir, p.rot}; }

void AppendPort(std::string &text, const std::string &vessel, long long port) {
  char digits[24];
  text += vessel;
  text += ':';
  text.append(digits, std::to_chars(digits, digits + sizeof digits, port).ptr);
}

// The text of a dock or undock event, "name:port - name:port", written into storage kept for it: a pair that
// is docked again in every frame costs the timeline no more than its records.
void RecordPortPair(sim::VesselHost &w, const char *kind, const std::string &me, long long my_port,
                    const std::string &mate, long long mate_port) {
  const sim::Scratch<std::string> text;
  text->clear();
  AppendPort(*text, me, my_port);
  *text += " - ";
  AppendPort(*text, mate, mate_port);
  w.AddEvent(kind, *text);
}

}  // namespace

// --- Docking -----------------------------------------------------------------------------------------------

DOCKHANDLE Vessel::CreateDock(const VECTOR3 &pos, const VECTOR3 &dir, const VECTOR3 &rot) {
  return docks_.Add(sim::DockPort{pos, dir, rot});
}

void Vessel::SetDockParams(DOCKHANDLE hDock, const VECTOR3 &pos, const VECTOR3 &dir, const VECTOR3 &rot) {
  sim::DockPort *d = docks_.Find(hDock);
  if (!d) return Warn("SetDockParams", "not a docking port of this vessel");
  d->pos = pos;
  d->dir = dir;
  d->rot = rot;
}

void Vessel::SetDockParams(const VECTOR3 &pos, const VECTOR3 &dir, const VECTOR3 &rot) {
  if (sim::DockPort *d = docks_.At(0)) {
    SetDockParams(d, pos, dir, rot);
  } else {
    CreateDock(pos, dir, rot);
  }
}

OBJHANDLE Vessel::GetDockStatus(DOCKHANDLE hDock) const {
  const sim::DockPort *d = docks_.Find(hDock);
  if (!d) {
    if (hDock) Warn("GetDockStatus", "not a docking port of this vessel");
    return nullptr;
  }
  return d->mate ? d->mate->Handle() : nullptr;
}

bool Vessel::Docked() const { return mated_ports_ > 0; }

bool Vessel::SuperstructureCG(VECTOR3 &cg) {
  cg = _V(0, 0, 0);
  if (!Docked()) return false;
  const sim::Scratch<sim::Structure> s;
  sim::StructureOf(*this, *s);
  const sim::links::RelPose &pose = s->members[static_cast<size_t>(s->IndexOf(this))].pose;
  cg = tmul(pose.R, s->composite.cg - pose.P);
  return true;
}

int Vessel::CheckDock(const char *fn, OBJHANDLE target, UINT n, UINT tgtn, ::Vessel *&t, sim::DockPort *&mine,
                      sim::DockPort *&theirs) {
  t = world_.Find(target);
  mine = docks_.At(n);
  if (!mine || mine->mate) return 1;
  if (!t || t == this) {
    Warn(fn, "not another vessel");
    return 2;
  }
  theirs = t->docks_.At(tgtn);
  if (!theirs || theirs->mate) return 2;
  if (Docked() && sim::SameStructure(*this, *t)) return 3;
  // A carried vessel moves with its parent; it cannot also be a member of a rigid structure.
  if (const sim::AttachmentPoint *up = ParentAttachment()) {
    Warn(fn, "this vessel is attached to " + up->other->name_);
    return 1;
  }
  if (const sim::AttachmentPoint *up = t->ParentAttachment()) {
    Warn(fn, t->name_ + " is attached to " + up->other->name_);
    return 2;
  }
  if (!sim::links::Usable(FrameOf(*mine)) || !sim::links::Usable(FrameOf(*theirs))) {
    Warn(fn, "a port without a usable direction and rotation");
    return 1;
  }
  return 0;
}

int Vessel::Dock(OBJHANDLE target, UINT n, UINT tgtn, UINT mode) {
  ::Vessel *t = nullptr;
  sim::DockPort *mine = nullptr, *theirs = nullptr;
  if (const int refused = CheckDock("Dock", target, n, tgtn, t, mine, theirs)) return refused;
  const auto pose = sim::links::JoinedPose(FrameOf(*mine), FrameOf(*theirs));
  const bool i_move = sim::links::WhoSnaps(mode, Docked(), t->Docked()) == sim::links::DockSnap::kMe;
  JoinPorts(*t, *mine, *theirs, *pose, i_move, true, mode == 1 || mode == 2);
  return 0;
}

int Vessel::JoinDocked(OBJHANDLE target, UINT n, UINT tgtn) {
  ::Vessel *t = nullptr;
  sim::DockPort *mine = nullptr, *theirs = nullptr;
  if (const int refused = CheckDock("JoinDocked", target, n, tgtn, t, mine, theirs)) return refused;
  JoinPorts(*t, *mine, *theirs, *sim::links::JoinedPose(FrameOf(*mine), FrameOf(*theirs)), false, false, false);
  return 0;
}

// `pose` is the target's frame in mine with the two ports together. The side that moves (its whole
// structure) is put onto the other with its own velocity and spin kept, or, under the real simulator's rule
// (WorldConfig::dock_rule, the default) when the Dock places it (`placed`: modes 1 and 2), with the other's
// velocity and its own spin; the joined structure then takes the momentum of both sides (`mix`), or, without
// mixing, my motion. A capture (mode 0) moves nothing but the pose under either rule.
void Vessel::JoinPorts(::Vessel &t, sim::DockPort &mine, sim::DockPort &theirs, const sim::links::RelPose &pose,
                       bool i_move, bool mix, bool placed) {
  ::Vessel &mover = i_move ? *this : t;
  const ::Vessel &anchor = i_move ? t : *this;
  const sim::links::RelPose rel = i_move ? sim::links::Inverse(pose) : pose;  // the mover in the anchor's frame
  const sim::Scratch<sim::Structure> moving;
  sim::StructureOf(mover, *moving);
  const sim::phys::RigidState before = mover.state_.Rigid();
  const bool host_rule = mix && world_.HostDockMotion();
  const bool host_places = host_rule && placed;
  // The real simulator builds a new structure from two free vessels, whose first step starts without
  // acceleration; joining a structure extends it, and keeps what it still owes of an undock's push (mine when
  // I belong to one). The joins of a scenario's load are left out.
  const bool new_structure = host_rule && !Docked() && !t.Docked();
  const VECTOR3 owed = Docked() ? flight_.late_dv : t.Docked() ? t.flight_.late_dv : VECTOR3{{0, 0, 0}};
  const sim::phys::RigidState after = host_places ? sim::links::PlacedState(anchor.state_.Rigid(), rel, before)
                                                  : sim::links::SnappedState(anchor.state_.Rigid(), rel, before);
  for (::Vessel *v : moving->vessels) {
    if (v == &mover) {
      v->state_.SetRigid(after);
    } else if (host_places) {
      v->state_.SetRigid(sim::links::CarriedState(after, sim::links::PoseOf(before, v->state_.Rigid())));
    } else {
      v->state_.SetRigid(sim::links::MovedWith(before, after, v->state_.Rigid()));
    }
  }

  mine.mate = &t;
  ++mated_ports_;
  ++t.mated_ports_;
  mine.mate_port = &theirs;
  mine.mate_pose = pose;
  theirs.mate = this;
  theirs.mate_port = &mine;
  theirs.mate_pose = sim::links::Inverse(pose);
  mine.capture.Clear();
  theirs.capture.Clear();

  const sim::Scratch<sim::Structure> s;
  sim::StructureOf(*this, *s);
  sim::phys::RigidState body;
  if (mix) {
    const sim::Scratch<std::vector<sim::phys::RigidState>> states;
    states->clear();
    for (const ::Vessel *v : s->vessels) states->push_back(v->state_.Rigid());
    body = sim::links::MixStructure(s->members, s->composite, *states);
  } else {
    body = sim::BodyState(*s, static_cast<size_t>(s->IndexOf(&anchor)));
  }
  sim::FollowBody(*s, body);
  for (::Vessel *v : s->vessels) {
    v->flight_.landed_test.Reset();
    v->flight_.new_structure = new_structure;
    v->flight_.late_dv = owed;
  }

  const UINT n = static_cast<UINT>(docks_.IndexOf(&mine)), tgtn = static_cast<UINT>(t.docks_.IndexOf(&theirs));
  RecordPortPair(world_, "dock", name_, n, t.name_, tgtn);
  if (VESSEL2 *v2 = Interface2()) v2->clbkDockEvent(static_cast<int>(n), t.Handle());
  if (VESSEL2 *v2 = t.Interface2()) v2->clbkDockEvent(static_cast<int>(tgtn), Handle());
}

bool Vessel::Undock(UINT n, OBJHANDLE exclude) {
  if (n != ALLDOCKS) {
    sim::DockPort *d = docks_.At(n);
    if (!d || !d->mate) return false;
    UndockPort(*d);
    return true;
  }
  bool any = false;
  for (sim::DockPort *d : docks_.Live()) {
    if (d->mate && d->mate->Handle() != exclude) {
      UndockPort(*d);
      any = true;
    }
  }
  return any;
}

void Vessel::UndockPort(sim::DockPort &port) {
  ::Vessel *mate = port.mate;
  sim::DockPort *mate_port = port.mate_port;
  const int my_index = docks_.IndexOf(&port);
  const int mate_index = mate->docks_.IndexOf(mate_port);
  const sim::Scratch<sim::Structure> before;
  sim::StructureOf(*this, *before);
  const sim::phys::RigidState body = sim::BodyState(*before);

  port.mate = nullptr;
  --mated_ports_;
  --mate->mated_ports_;
  port.mate_port = nullptr;
  mate_port->mate = nullptr;
  mate_port->mate_port = nullptr;
  port.capture.Clear();
  mate_port->capture.Clear();

  // The two sides part at 0.2 m/s along my port direction, sharing the push by their masses.
  const sim::Scratch<sim::Structure> mine;
  sim::StructureMembers(*this, *mine);
  const sim::Scratch<std::vector<bool>> my_side;
  my_side->clear();
  for (const ::Vessel *v : before->vessels) my_side->push_back(mine->IndexOf(v) >= 0);
  const sim::Scratch<std::vector<sim::phys::RigidState>> states;
  sim::links::SplitStates(body, before->members, before->composite, *my_side,
                          static_cast<size_t>(before->IndexOf(this)), port.dir, *states);
  if (states->empty()) {
    Warn("Undock", "the port has no direction; the two part without a push");
    sim::links::MemberStates(body, before->members, before->composite, *states);
  }
  // The real simulator places a vessel that leaves alone at once, push and all. A side that is still a
  // structure keeps the velocity it had and gets its share of the push in its next integration; when both sides
  // are, the mate's side is a new structure, placed at once. (The real simulator then gives my side nothing,
  // losing momentum; here it gets its share in its next integration.) A vessel that leaves alone also takes at
  // once what its structure was still owed.
  const size_t n_mine = mine->vessels.size(), n_theirs = before->vessels.size() - n_mine;
  for (size_t i = 0; i < before->vessels.size(); ++i) {
    ::Vessel &v = *before->vessels[i];
    sim::phys::RigidState &st = (*states)[i];
    const bool alone = (*my_side)[i] ? n_mine == 1 : n_theirs == 1;
    const bool late = world_.HostDockMotion() && ((*my_side)[i] ? n_mine > 1 : n_theirs > 1 && n_mine == 1);
    if (alone) {
      st.vel += v.flight_.late_dv;
      v.flight_.late_dv = _V(0, 0, 0);
    } else if (late) {
      const VECTOR3 rigid = sim::links::MemberState(body, before->members[i], before->composite).vel;
      v.flight_.late_dv += st.vel - rigid;
      st.vel = rigid;
    }
    v.state_.SetRigid(st);
  }
  for (::Vessel *v : before->vessels) v->PlaceChildren();
  flight_.last_undock = mate->flight_.last_undock = world_.SimTime();

  RecordPortPair(world_, "undock", name_, my_index, mate->name_, mate_index);
  if (VESSEL2 *v2 = mate->Interface2()) v2->clbkDockEvent(mate_index, nullptr);
  if (VESSEL2 *v2 = Interface2()) v2->clbkDockEvent(my_index, nullptr);
}

// --- Attachments -------------------------------------------------------------------------------------------

ATTACHMENTHANDLE Vessel::CreateAttachment(bool toparent, const VECTOR3 &pos, const VECTOR3 &dir, const VECTOR3 &rot,
                                          const char *id, bool loose) {
  std::string ident = id ? id : "";
  if (ident.size() > 8) {
    Warn("CreateAttachment", "id \"" + ident + "\" cut to 8 characters");
    ident.resize(8);
  }
  return attachments_.Add(sim::AttachmentPoint{toparent, pos, dir, rot, ident, loose});
}

bool Vessel::DelAttachment(ATTACHMENTHANDLE attachment) {
  sim::AttachmentPoint *a = attachments_.Find(attachment);
  if (!a) return false;
  if (a->other) {
    if (a->toparent) {
      a->other->Detach(*a->other_point, 0);
    } else {
      Detach(*a, 0);
    }
  }
  attachments_.Remove(*a);
  return true;
}

DWORD Vessel::AttachmentCount(bool toparent) const {
  DWORD n = 0;
  for (const sim::AttachmentPoint *a : attachments_.Live()) n += a->toparent == toparent;
  return n;
}

ATTACHMENTHANDLE Vessel::GetAttachmentHandle(bool toparent, DWORD i) const {
  for (sim::AttachmentPoint *a : attachments_.Live()) {
    if (a->toparent == toparent && i-- == 0) return a;
  }
  return nullptr;
}

OBJHANDLE Vessel::GetAttachmentStatus(ATTACHMENTHANDLE attachment) const {
  const sim::AttachmentPoint *a = attachments_.Find(attachment);
  if (!a) {
    if (attachment) Warn("GetAttachmentStatus", "not an attachment point of this vessel");
    return nullptr;
  }
  return a->other ? a->other->Handle() : nullptr;
}

sim::AttachmentPoint *Vessel::ParentAttachment() const { return parent_point_; }

bool Vessel::AttachChild(OBJHANDLE child, ATTACHMENTHANDLE attachment, ATTACHMENTHANDLE child_attachment,
                         bool allow_loose) {
  ::Vessel *c = world_.Find(child);
  sim::AttachmentPoint *mine = attachments_.Find(attachment);
  if (!c || c == this) {
    Warn("AttachChild", "not another vessel");
    return false;
  }
  sim::AttachmentPoint *theirs = c->attachments_.Find(child_attachment);
  if (!mine || mine->toparent) {
    Warn("AttachChild", "not a child attachment point of this vessel");
    return false;
  }
  if (!theirs || !theirs->toparent) {
    Warn("AttachChild", "not a parent attachment point of " + c->name_);
    return false;
  }
  // The real simulator does not check the point; a second child on it would be held by a point that no
  // longer knows it, so the stand-in refuses.
  if (mine->other && mine->other != c) {
    Warn("AttachChild", "point \"" + mine->id + "\" already holds " + mine->other->name_);
    return false;
  }
  for (const ::Vessel *p = this; p;) {
    const sim::AttachmentPoint *up = p->ParentAttachment();
    p = up ? up->other : nullptr;
    if (p == c) {
      Warn("AttachChild", c->name_ + " carries this vessel");
      return false;
    }
  }
  // A docked vessel moves with its structure; it cannot also be carried.
  if (c->Docked()) {
    Warn("AttachChild", c->name_ + " is docked");
    return false;
  }
  const sim::links::PortFrame parent_point = FrameOf(*mine), child_point = FrameOf(*theirs);
  if (!sim::links::Usable(parent_point) || !sim::links::Usable(child_point)) {
    Warn("AttachChild", "a point without a usable direction and rotation");
    return false;
  }
  if (sim::AttachmentPoint *old = c->ParentAttachment()) old->other->Detach(*old->other_point, 0);

  const sim::links::RelPose rel = mine->loose && allow_loose
                                      ? sim::links::LooseAttachedPose(parent_point, child_point, state_.R, c->state_.R)
                                      : *sim::links::AttachedPose(parent_point, child_point);
  theirs->rrel = rel.R;
  theirs->rpos = rel.P;
  mine->other = c;
  mine->other_point = theirs;
  theirs->other = this;
  theirs->other_point = mine;
  c->parent_point_ = theirs;
  ++children_;
  c->flight_.landed_test.Reset();
  for (sim::DockPort *d : c->docks_.Live()) d->capture.Clear();
  PlaceChildren();
  world_.AddEvent("attach", c->name_ + " to " + name_ + " (" + mine->id + ")");
  return true;
}

bool Vessel::DetachChild(ATTACHMENTHANDLE attachment, double vel) {
  sim::AttachmentPoint *a = attachments_.Find(attachment);
  if (!a || a->toparent || !a->other) return false;
  Detach(*a, vel);
  return true;
}

void Vessel::Detach(sim::AttachmentPoint &point, double vel) {
  ::Vessel *c = point.other;
  sim::AttachmentPoint *theirs = point.other_point;
  // The child leaves with the velocity of its place on me plus `vel` along the point's direction, in free
  // flight; I feel nothing of it.
  c->state_.rvel = sim::links::DetachVelocity(state_.Rigid(), {theirs->rrel, theirs->rpos}, FrameOf(point), vel);
  c->state_.status = 0;
  c->flight_.landed_test.Reset();
  point.other = nullptr;
  point.other_point = nullptr;
  theirs->other = nullptr;
  theirs->other_point = nullptr;
  c->parent_point_ = nullptr;
  --children_;
  c->PlaceChildren();
  world_.AddEvent("detach", c->name_ + " from " + name_ + " (" + point.id + ")");
}

void Vessel::PlaceChildren() {
  if (children_ == 0) return;  // every vessel, every frame: most carry nothing
  for (sim::AttachmentPoint *a : attachments_.Live()) {
    if (a->toparent || !a->other) continue;
    ::Vessel *c = a->other;
    const sim::links::RelPose rel{a->other_point->rrel, a->other_point->rpos};
    sim::FlightState &cs = c->state_;
    cs.SetRigid(sim::links::SlavedChild(state_.Rigid(), rel));
    cs.status = state_.status;
    if (cs.status == 1) {
      cs.land_rot = mul(state_.land_rot, rel.R);
      cs.land_pos = state_.land_pos + mul(state_.land_rot, rel.P);
      const sim::phys::Geo geo = sim::phys::PlanetLocalToGeo(cs.land_pos);
      cs.lng = geo.lng;
      cs.lat = geo.lat;
      cs.heading = sim::phys::Attitude(cs.R, sim::PlanetRotationAt(world_.SimTime()), cs.rpos).heading;
    }
    c->PlaceChildren();
  }
}
