// Docking ports and attachment points: the records, the links between two vessels, and the poses a link
// puts the vessels in. Momentum mixing and the docked superstructure's dynamics come with the flight physics.
#include <algorithm>
#include <cmath>
#include <deque>
#include <unordered_set>

#include "sim/vessel.h"
#include "sim/world.h"

namespace {

// For a rotation matrix the transpose is also the inverse, which is how the code below uses it.
MATRIX3 Transpose(const MATRIX3 &m) { return _M(m.m11, m.m21, m.m31, m.m12, m.m22, m.m32, m.m13, m.m23, m.m33); }

// Columns a, b, c.
MATRIX3 FromColumns(const VECTOR3 &a, const VECTOR3 &b, const VECTOR3 &c) {
  return _M(a.x, b.x, c.x, a.y, b.y, c.y, a.z, b.z, c.z);
}

// An orthonormal frame from a direction and a roughly perpendicular reference: (dir, rot', dir x rot').
MATRIX3 Frame(const VECTOR3 &dir, const VECTOR3 &rot) {
  // The part of `rot` along `dir` is taken out before scaling. With dir (0,0,1) and rot (0,1,0.5),
  // r becomes (0,1,0) and the third column (-1,0,0). Parallel vectors would leave nothing to
  // scale, so callers test them with Usable first.
  VECTOR3 d = unit(dir);
  VECTOR3 r = rot - d * dotp(rot, d);
  r = unit(r);
  return FromColumns(d, r, crossp(d, r));
}

// The rotation taking frame (dir_from, rot_from) to (dir_to, rot_to).
MATRIX3 Align(const VECTOR3 &dir_from, const VECTOR3 &rot_from, const VECTOR3 &dir_to, const VECTOR3 &rot_to) {
  // The transposed source frame turns a vector into components along that frame, and the target
  // frame builds the vector again from the same components.
  return mul(Frame(dir_to, rot_to), Transpose(Frame(dir_from, rot_from)));
}

bool Usable(const VECTOR3 &dir, const VECTOR3 &rot) {
  const double ld = length(dir), lr = length(rot);
  // The cross product's length is ld * lr times the sine of the angle, so the limit bounds the
  // angle whatever the lengths are. It refuses parallel and opposite vectors, for which Frame has
  // no second axis.
  return std::isfinite(ld) && std::isfinite(lr) && ld > 0 && lr > 0 && length(crossp(dir, rot)) > 1e-9 * ld * lr;
}

}  // namespace

// --- Docking -----------------------------------------------------------------------------------------------

DOCKHANDLE Vessel::CreateDock(const VECTOR3 &pos, const VECTOR3 &dir, const VECTOR3 &rot) {
  // Each port is its own heap object, so the mate_port pointers between vessels stay valid when
  // the list grows. The directions are not tested here; Dock does that.
  return docks_.Add(std::make_unique<sim::DockPort>(sim::DockPort{pos, dir, rot}));
}

void Vessel::SetDockParams(DOCKHANDLE hDock, const VECTOR3 &pos, const VECTOR3 &dir, const VECTOR3 &rot) {
  sim::DockPort *d = docks_.Find(hDock);
  if (!d) return Warn("SetDockParams", "not a docking port of this vessel");
  // Only the record changes: a vessel already docked at this port is not moved.
  d->pos = pos;
  d->dir = dir;
  d->rot = rot;
}

void Vessel::SetDockParams(const VECTOR3 &pos, const VECTOR3 &dir, const VECTOR3 &rot) {
  // Without a first port this call creates one, so it needs no earlier CreateDock.
  if (sim::DockPort *d = docks_.At(0)) {
    SetDockParams(d, pos, dir, rot);
  } else {
    CreateDock(pos, dir, rot);
  }
}

OBJHANDLE Vessel::GetDockStatus(DOCKHANDLE hDock) const {
  const sim::DockPort *d = docks_.Find(hDock);
  if (!d) {
    // A null handle answers null quietly; only an unknown one is reported.
    if (hDock) Warn("GetDockStatus", "not a docking port of this vessel");
    return nullptr;
  }
  return d->mate ? d->mate->Handle() : nullptr;
}

namespace {

// Every vessel joined to `start` through docks, `start` included.
std::vector<::Vessel *> Structure(::Vessel *start) {
  std::vector<::Vessel *> out{start};
  std::unordered_set<::Vessel *> seen{start};
  // The list grows while it is walked, so the loop goes by index: push_back may move the elements
  // and break iterators. `seen` lets each vessel in once, which ends the walk even when docks form
  // a ring.
  for (size_t i = 0; i < out.size(); ++i) {
    for (const sim::DockPort *p : out[i]->Docks().Live()) {
      if (p->mate && seen.insert(p->mate).second) out.push_back(p->mate);
    }
  }
  return out;
}

// Moves a whole structure rigidly so that `anchor` gets attitude R and position P.
void MoveStructure(::Vessel *anchor, const MATRIX3 &R, const VECTOR3 &P, const VECTOR3 &V) {
  // A copy, because the anchor is itself in the structure and its state is overwritten in the
  // loop, while the other parts still need its old position.
  const sim::FlightState old = anchor->State();
  const MATRIX3 turn = mul(R, Transpose(old.R));
  for (::Vessel *v : Structure(anchor)) {
    sim::FlightState &s = v->MutableState();
    // Each part keeps its offset from the anchor, turned with it. If the anchor goes from the
    // origin to (10,0,0) without turning, a part at (0,0,5) ends at (10,0,5).
    s.rpos = P + mul(turn, s.rpos - old.rpos);
    s.R = mul(turn, s.R);
    s.rvel = V;
    v->PlaceChildren();
  }
}

}  // namespace

int Vessel::Dock(OBJHANDLE target, UINT n, UINT tgtn, UINT mode) {
  ::Vessel *t = world_.Find(target);
  sim::DockPort *mine = docks_.At(n);
  // The result tells which side failed: 1 for my port, 2 for the target or its port, 3 when the
  // two are already joined through docks, and 0 for success. Nothing has been moved or linked when
  // a failure is returned.
  if (!mine || mine->mate) return 1;
  if (!t || t == this) {
    Warn("Dock", "not another vessel");
    return 2;
  }
  sim::DockPort *theirs = t->docks_.At(tgtn);
  if (!theirs || theirs->mate) return 2;
  const auto structure = Structure(this);
  if (std::find(structure.begin(), structure.end(), t) != structure.end()) return 3;
  if (!Usable(mine->dir, mine->rot) || !Usable(theirs->dir, theirs->rot)) {
    Warn("Dock", "a port without a usable direction and rotation");
    return 1;
  }

  // The target's attitude in my frame maps its port direction onto minus mine and its rotation onto mine.
  const MATRIX3 rrel = Align(theirs->dir, theirs->rot, -mine->dir, mine->rot);
  // Chosen so that the two port positions coincide. With my port at (0,0,5), theirs at (0,0,3),
  // both facing +z with the same rotation vector (0,1,0), rrel turns theirs to (0,0,-3) and the
  // target's origin lies at (0,0,8), the sum of both distances.
  const VECTOR3 origin = mine->pos - mul(rrel, theirs->pos);  // [m] target origin, my frame
  const bool target_in_structure =
      std::any_of(t->docks_.All().begin(), t->docks_.All().end(), [](const auto &p) { return !p->deleted && p->mate; });
  const bool me_in_structure = structure.size() > 1;
  const bool i_move = mode == 2 || (mode == 0 && target_in_structure && !me_in_structure);
  if (i_move) {
    // My attitude in the target's frame is the inverse of rrel.
    const MATRIX3 inv = Transpose(rrel);
    // The vector from the target's origin back to mine, turned into the target's axes.
    const VECTOR3 my_origin = mul(inv, -origin);
    MoveStructure(this, mul(t->state_.R, inv), t->state_.rpos + mul(t->state_.R, my_origin), t->state_.rvel);
  } else {
    MoveStructure(t, mul(state_.R, rrel), state_.rpos + mul(state_.R, origin), state_.rvel);
  }

  // The link is made only after the move: MoveStructure follows the mates, and with the link in
  // place it would carry the side that should stand still as well.
  mine->mate = t;
  mine->mate_port = theirs;
  theirs->mate = this;
  theirs->mate_port = mine;
  world_.AddEvent("dock", name_ + ":" + std::to_string(n) + " - " + t->name_ + ":" + std::to_string(tgtn));
  // The callbacks run last, when both ends are linked, so a module that asks for the dock status
  // sees the finished link.
  if (VESSEL2 *v2 = Interface2()) v2->clbkDockEvent(static_cast<int>(n), t->Handle());
  if (VESSEL2 *v2 = t->Interface2()) v2->clbkDockEvent(static_cast<int>(tgtn), Handle());
  return 0;
}

bool Vessel::Undock(UINT n, OBJHANDLE exclude) {
  // `exclude` counts only for ALLDOCKS; a single port is undocked whatever it holds.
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
  // The mate, its port and both indices are read before the pointers are cleared, since the event
  // and the callbacks still need them.
  const int my_index = docks_.IndexOf(&port);
  const int mate_index = mate->docks_.IndexOf(mate_port);
  // Both ends are cleared before the velocities are set, so that Structure no longer crosses this
  // port and each side gets its own push.
  port.mate = nullptr;
  port.mate_port = nullptr;
  mate_port->mate = nullptr;
  mate_port->mate_port = nullptr;

  // The two part at 0.2 m/s along my port direction, sharing the push by mass.
  const double vsep = 0.2;  // [m/s]
  const double m_me = GetMass(), m_mate = mate->GetMass();
  const double vs = vsep * m_me / (m_me + m_mate);
  const VECTOR3 sepdir = mul(state_.R, unit(port.dir));
  // A copy, because the first loop overwrites my own velocity and the second still needs the old
  // one.
  const VECTOR3 v = state_.rvel;
  for (::Vessel *part : Structure(this)) part->state_.rvel = v - sepdir * (vsep - vs);
  for (::Vessel *part : Structure(mate)) part->state_.rvel = v + sepdir * vs;

  world_.AddEvent("undock",
                  name_ + ":" + std::to_string(my_index) + " - " + mate->name_ + ":" + std::to_string(mate_index));
  if (VESSEL2 *v2 = mate->Interface2()) v2->clbkDockEvent(mate_index, nullptr);
  if (VESSEL2 *v2 = Interface2()) v2->clbkDockEvent(my_index, nullptr);
}

// --- Attachments -------------------------------------------------------------------------------------------

ATTACHMENTHANDLE Vessel::CreateAttachment(bool toparent, const VECTOR3 &pos, const VECTOR3 &dir, const VECTOR3 &rot,
                                          const char *id, bool loose) {
  // A null id becomes an empty one, since a std::string cannot be built from a null pointer.
  std::string ident = id ? id : "";
  if (ident.size() > 8) {
    Warn("CreateAttachment", "id \"" + ident + "\" cut to 8 characters");
    ident.resize(8);
  }
  return attachments_.Add(
      std::make_unique<sim::AttachmentPoint>(sim::AttachmentPoint{toparent, pos, dir, rot, ident, loose}));
}

bool Vessel::DelAttachment(ATTACHMENTHANDLE attachment) {
  sim::AttachmentPoint *a = attachments_.Find(attachment);
  if (!a) return false;
  if (a->other) {
    // Detach has to run on the parent with the parent's point. A point toward the parent therefore
    // goes through its other end; otherwise this vessel is the parent.
    if (a->toparent) {
      a->other->Detach(*a->other_point, 0);
    } else {
      Detach(*a, 0);
    }
  }
  // The record is only marked, after its link is gone; the loops over Live no longer find it.
  a->deleted = true;
  return true;
}

DWORD Vessel::AttachmentCount(bool toparent) const {
  DWORD n = 0;
  // The comparison adds 1 for a match and 0 otherwise.
  for (const sim::AttachmentPoint *a : attachments_.Live()) n += a->toparent == toparent;
  return n;
}

ATTACHMENTHANDLE Vessel::GetAttachmentHandle(bool toparent, DWORD i) const {
  for (sim::AttachmentPoint *a : attachments_.Live()) {
    // `i` counts only points of the asked kind, as it is lowered only when the first test holds.
    // For the points parent, child, child, asking for child 1 returns the third.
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

// The first linked point toward a parent is the answer. AttachChild releases the old parent before
// it links a new one, so there is one at most.
sim::AttachmentPoint *Vessel::ParentAttachment() const {
  for (sim::AttachmentPoint *a : attachments_.Live()) {
    if (a->toparent && a->other) return a;
  }
  return nullptr;
}

bool Vessel::AttachChild(OBJHANDLE child, ATTACHMENTHANDLE attachment, ATTACHMENTHANDLE child_attachment) {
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
  // Walks up from this vessel through its parents. If the child were among them, the link would
  // close a ring and PlaceChildren would call itself without end.
  for (const ::Vessel *p = this; p;) {
    const sim::AttachmentPoint *up = p->ParentAttachment();
    p = up ? up->other : nullptr;
    if (p == c) {
      Warn("AttachChild", c->name_ + " carries this vessel");
      return false;
    }
  }
  if (!Usable(mine->dir, mine->rot) || !Usable(theirs->dir, theirs->rot)) {
    Warn("AttachChild", "a point without a usable direction and rotation");
    return false;
  }
  // The old parent lets go only after the checks have passed, so a refused call leaves the
  // existing link alone.
  if (sim::AttachmentPoint *old = c->ParentAttachment()) old->other->Detach(*old->other_point, 0);

  // rrel turns the child's axes into mine. A loose point keeps the attitude the two have at this
  // moment; a fixed one turns the child until the points face each other.
  theirs->rrel =
      mine->loose ? mul(Transpose(state_.R), c->state_.R) : Align(theirs->dir, theirs->rot, -mine->dir, mine->rot);
  // With rrel known, this offset brings the two points together, for loose points too.
  theirs->rpos = mine->pos - mul(theirs->rrel, theirs->pos);
  mine->other = c;
  mine->other_point = theirs;
  theirs->other = this;
  theirs->other_point = mine;
  PlaceChildren();
  world_.AddEvent("attach", c->name_ + " to " + name_ + " (" + mine->id + ")");
  return true;
}

bool Vessel::DetachChild(ATTACHMENTHANDLE attachment, double vel) {
  sim::AttachmentPoint *a = attachments_.Find(attachment);
  if (!a || a->toparent || !a->other) return false;
  // A speed that is not a number is taken as 0 and the child is still released.
  Detach(*a, std::isfinite(vel) ? vel : 0);
  return true;
}

void Vessel::Detach(sim::AttachmentPoint &point, double vel) {
  ::Vessel *c = point.other;
  sim::AttachmentPoint *theirs = point.other_point;
  // The child leaves with the velocity of its place on me plus `vel` along the point's direction.
  const VECTOR3 spin = mul(state_.R, crossp(theirs->rpos, state_.omega));
  // The direction is scaled to unit length, so `vel` is the speed itself however long the stored
  // vector is. Position and attitude stay as they were last placed.
  c->state_.rvel = state_.rvel + spin + mul(state_.R, unit(point.dir)) * vel;
  point.other = nullptr;
  point.other_point = nullptr;
  theirs->other = nullptr;
  theirs->other_point = nullptr;
  world_.AddEvent("detach", c->name_ + " from " + name_ + " (" + point.id + ")");
}

void Vessel::PlaceChildren() {
  for (sim::AttachmentPoint *a : attachments_.Live()) {
    if (a->toparent || !a->other) continue;
    ::Vessel *c = a->other;
    const sim::AttachmentPoint *theirs = a->other_point;
    // theirs->rpos is the child's origin in my frame, fixed when it was attached, so the child's
    // pose follows from mine alone. Code that changes my state must call this method again to
    // carry the children along.
    c->state_.rpos = state_.rpos + mul(state_.R, theirs->rpos);
    c->state_.R = mul(state_.R, theirs->rrel);
    c->state_.rvel = state_.rvel;
    // rrel goes from child axes to mine, so its transpose brings my angular velocity into the
    // child's.
    c->state_.omega = tmul(theirs->rrel, state_.omega);
    c->state_.status = state_.status;
    // The child's own children come last, because they are placed from the state just written.
    c->PlaceChildren();
  }
}
