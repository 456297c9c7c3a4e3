// Contacts of the 3D physics world: this step's touching pairs gathered
// from the library's manifolds, compared with the last step's, and
// delivered to components as Enter / Stay / Exit.
#include "platform/physics/detail/physics_world_impl.h"
#include "platform/object/type_info.h"

namespace platform {

void PhysicsWorld::Impl::RefillStateIndex() {
  stateIndex.Clear();
  stateIndex.Reserve(states.size());
  for (size_t i = 0; i < states.size(); ++i) stateIndex.Insert(states[i].key, int(i));
}

// This step's entry for the pair (a, b), made on its first contact point
// `pt`. Only pairs that someone may hear are tracked.
int PhysicsWorld::Impl::PairFor(ColliderRec* a, ColliderRec* b, bool asleep, const btManifoldPoint& pt) {
  uint64_t key = PairKey(a->serial, b->serial);
  bool trigger = a->trigger || b->trigger;
  int s = stateIndex.Find(key);
  if (s >= 0 && states[size_t(s)].seen == stepStamp) return states[size_t(s)].now;  // another manifold
  bool enter = s < 0;
  if (enter) {
    s = int(states.size());
    states.push_back(PairState{key, a->ref, b->ref, trigger, 0, -1});
    stateIndex.Insert(key, s);
    // A side that has only just begun to listen was not tracked before: a
    // contact point the library kept from an earlier step means the touch
    // is not new.
    if ((a->listenFrom == stepStamp || b->listenFrom == stepStamp) && pt.getLifeTime() > 1) enter = false;
  } else if (states[size_t(s)].trigger != trigger) {
    // A collider turned trigger or solid while touching: the old kind of
    // contact ends and the new one starts.
    PairState& st = states[size_t(s)];
    exits.push_back(ExitEvent{st.a, st.b, st.trigger});
    st.trigger = trigger;
    enter = true;
  }
  PairState& st = states[size_t(s)];
  st.seen = stepStamp;
  st.now = int(pairs.size());
  PairData d{a, b, s, trigger, asleep, enter};
  if (a->body) d.velA = ToGlm(a->body->rb->getLinearVelocity());
  if (b->body) d.velB = ToGlm(b->body->rb->getLinearVelocity());
  pairs.push_back(d);
  return st.now;
}

// Whether any collider in the world may be heard: asked again only once
// objects have been made or colliders attached since the last answer.
bool PhysicsWorld::Impl::AnyListener() {
  uint64_t made = EngineObject::NextInstanceId();
  if (made == anyListenerMade && !collidersAttached) return anyListener;
  anyListenerMade = made;
  collidersAttached = false;
  anyListener = false;
  for (auto& c : colliders)
    if (SideListens(*c)) anyListener = true;
  return anyListener;
}

// Stage 4a: this step's touching pairs that someone may hear, and the known
// pairs that ended.
void PhysicsWorld::Impl::GatherPairs() {
  pairs.clear();
  points.clear();
  pointPair.clear();
  exits.clear();
  ++stepStamp;
  // Nobody to hear and nothing to end: no pass.
  if (states.empty() && !AnyListener()) {
    switchExits = 0;
    return;
  }
  int n = dispatcher.getNumManifolds();
  if (stateIndex.Reserve(states.size() + size_t(n))) RefillStateIndex();
  bool scattered = false;
  btPersistentManifold** manifolds = n > 0 ? dispatcher.getInternalManifoldPointer() : nullptr;
  for (int i = 0; i < n; ++i) {
    // Manifolds, their objects, our tags and records are cold after the
    // solver's passes: fetch them ahead, each level from the one fetched
    // a few manifolds earlier.
    if (i + 12 < n) PrefetchManifold(manifolds[i + 12]);
    if (i + 8 < n) PrefetchObjects(manifolds[i + 8]);
    if (i + 4 < n) PrefetchTags(manifolds[i + 4]);
    if (i + 2 < n) PrefetchRecords(manifolds[i + 2]);
    btPersistentManifold* m = manifolds[i];
    int count = m->getNumContacts();
    if (count == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    auto* t0 = static_cast<const ObjTag*>(o0->getUserPointer());
    auto* t1 = static_cast<const ObjTag*>(o1->getUserPointer());
    if (!t0 || !t1) continue;
    // Plain shapes stand for one collider each; compound children are
    // told apart by the point's child index.
    ColliderRec* plainA = t0->plain;
    ColliderRec* plainB = t1->plain;
    bool plain = plainA && plainB;
    if (plain && (plainA == plainB || (!SideListens(*plainA) && !SideListens(*plainB)))) continue;
    bool asleep = !o0->isActive() && !o1->isActive();
    ColliderRec *lastA = nullptr, *lastB = nullptr;
    int last = -1;
    for (int k = 0; k < count; ++k) {
      const btManifoldPoint& pt = m->getContactPoint(k);
      if (pt.getDistance() > contactOffset) continue;
      ColliderRec* a = plainA ? plainA : ColliderOf(o0, pt.m_index0);
      ColliderRec* b = plainB ? plainB : ColliderOf(o1, pt.m_index1);
      if (!a || !b || a == b) continue;
      glm::vec3 normal = ToGlm(pt.m_normalWorldOnB);  // from b towards a
      if (a->serial > b->serial) {
        std::swap(a, b);
        normal = -normal;
      }
      if (a != lastA || b != lastB) {
        lastA = a;
        lastB = b;
        last = SideListens(*a) || SideListens(*b) ? PairFor(a, b, asleep, pt) : -1;
      }
      if (last < 0) continue;
      PairData& d = pairs[size_t(last)];
      if (d.count == 0) d.first = uint32_t(points.size());
      else if (d.first + d.count != points.size()) scattered = true;
      AddPoint(d, pt, normal);
      pointPair.push_back(last);
    }
  }
  if (scattered) RegroupPoints();
  switchExits = exits.size();
  // Known pairs not seen in this step have ended.
  size_t kept = 0;
  for (size_t i = 0; i < states.size(); ++i) {
    PairState& st = states[i];
    if (st.seen != stepStamp) {
      exits.push_back(ExitEvent{std::move(st.a), std::move(st.b), st.trigger});
      continue;
    }
    if (kept != i) {
      states[kept] = std::move(st);
      pairs[size_t(states[kept].now)].state = int(kept);
    }
    ++kept;
  }
  if (kept != states.size()) {
    states.resize(kept);
    RefillStateIndex();
  }
}

void PhysicsWorld::Impl::AddPoint(PairData& d, const btManifoldPoint& pt, const glm::vec3& normal) {
  ContactPoint& cp = points.emplace_back();
  cp.point = 0.5f * (ToGlm(pt.getPositionWorldOnA()) + ToGlm(pt.getPositionWorldOnB()));
  cp.normal = normal;
  cp.separation = pt.getDistance();
  cp.impulse = pt.getAppliedImpulse();
  d.impulseOnA += normal * cp.impulse;
  ++d.count;
}

// Whether components of a collider's object, or of its body's object, may
// hear contacts.
bool PhysicsWorld::Impl::Listens(SceneObject& o, detail::ListenerCache& cache) {
  const std::vector<Component*>& list = o.Components();
  uint64_t lastId = list.empty() ? 0 : list.back()->InstanceId();
  if (list.size() != cache.size || lastId != cache.lastId) {
    cache.size = list.size();
    cache.lastId = lastId;
    cache.listens = false;
    for (Component* c : list) cache.listens = cache.listens || MayListen(c);
  }
  return cache.listens;
}

bool PhysicsWorld::Impl::SideListens(ColliderRec& r) {
  // A listener can only appear as a newly made component: while no object
  // has been made since the answer was found, it holds (a removed listener
  // only costs a delivery to nobody). Attach clears the answer, since the
  // body's object may have changed.
  uint64_t made = EngineObject::NextInstanceId();
  if (r.listenMade == made) return r.sideListens;
  SceneObject& o = r.collider->Object();
  bool listens = Listens(o, r.listeners) ||
                 (r.body && &r.body->body->Object() != &o && Listens(r.body->body->Object(), r.body->listeners));
  r.listenMade = made;
  // Found during a dispatch, the side is first heard in the next step.
  if (listens && !r.sideListens) r.listenFrom = stepStamp + (dispatching ? 1 : 0);
  r.sideListens = listens;
  return listens;
}

// Points of one pair came from several manifolds with other pairs in
// between (compound bodies): make each pair's points contiguous again.
void PhysicsWorld::Impl::RegroupPoints() {
  uint32_t next = 0;
  for (PairData& d : pairs) {
    d.first = next;
    next += d.count;
    d.count = 0;
  }
  regroupScratch.resize(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    PairData& d = pairs[size_t(pointPair[i])];
    regroupScratch[d.first + d.count++] = points[i];
  }
  points.swap(regroupScratch);
}

// Stage 4b: call the hooks. Pair states stay put while hooks run (world
// changes made by hooks are queued or touch only records).
void PhysicsWorld::Impl::Dispatch() {
  bool any = !exits.empty();
  for (const PairData& d : pairs) any = any || d.enter || !d.asleep;
  if (!any) return;
  dispatching = true;
  auto deliverExit = [&](const ExitEvent& e) {
    Collider* a = e.a.Get();
    Collider* b = e.b.Get();
    if (!a || !b) return;
    Deliver(Kind::Exit, e.trigger, *a, *b, nullptr, true);
    if (e.a && e.b) Deliver(Kind::Exit, e.trigger, *b, *a, nullptr, false);
  };
  for (size_t i = 0; i < switchExits; ++i) deliverExit(exits[i]);
  for (size_t i = 0; i < pairs.size(); ++i) {
    const PairData& d = pairs[i];
    if (!d.enter && d.asleep) continue;
    const PairState& st = states[size_t(d.state)];
    Collider* a = st.a.Get();
    Collider* b = st.b.Get();
    if (!a || !b) continue;
    Kind kind = d.enter ? Kind::Enter : Kind::Stay;
    Deliver(kind, d.trigger, *a, *b, &d, true);
    if (st.a && st.b) Deliver(kind, d.trigger, *b, *a, &d, false);
  }
  for (size_t i = switchExits; i < exits.size(); ++i) deliverExit(exits[i]);
  dispatching = false;
  Flush();
}

// Physics components never listen to contacts; skipping them keeps the
// common case (nobody listening) cheap. The answer per class is kept.
bool PhysicsWorld::Impl::MayListen(const Component* c) {
  const TypeInfo* type = &c->Type();
  for (const auto& [t, listens] : listenerTypes)
    if (t == type) return listens;
  bool listens = !c->IsA<Collider>() && !c->IsA<Rigidbody>() && !c->IsA<ConfigurableJoint>();
  listenerTypes.emplace_back(type, listens);
  return listens;
}

void PhysicsWorld::Impl::Deliver(Kind kind, bool trigger, Collider& self, Collider& other, const PairData* d, bool selfIsA) {
  if (self.DestroyPending() || self.Object().DestroyPending()) return;
  // Hooks never start another delivery, so one scratch list serves.
  std::vector<Ref<Component>>& list = targetScratch;
  list.clear();
  SceneObject& o = self.Object();
  for (Component* c : o.Components())
    if (MayListen(c)) list.emplace_back(c);
  if (Rigidbody* body = self.AttachedRigidbody(); body && &body->Object() != &o)
    for (Component* c : body->Object().Components())
      if (MayListen(c)) list.emplace_back(c);
  if (list.empty()) return;
  // One record serves every delivery (hooks never start another), so its
  // list of points keeps its room from step to step.
  Collision& col = collisionScratch;
  col.thisCollider = col.collider = nullptr;
  col.rigidbody = nullptr;
  col.object = nullptr;
  col.impulse = col.relativeVelocity = glm::vec3(0.f);
  col.contacts.clear();
  if (!trigger) {
    col.thisCollider = &self;
    col.collider = &other;
    col.rigidbody = other.AttachedRigidbody();
    col.object = &other.Object();
    if (d) {
      float sign = selfIsA ? 1.f : -1.f;
      col.impulse = d->impulseOnA * sign;
      col.relativeVelocity = selfIsA ? d->velB - d->velA : d->velA - d->velB;
      for (uint32_t i = 0; i < d->count; ++i) {
        ContactPoint cp = points[d->first + i];
        cp.normal *= sign;
        cp.thisCollider = &self;
        cp.otherCollider = &other;
        col.contacts.push_back(cp);
      }
    }
  }
  Ref<Collider> otherRef(&other);
  for (size_t i = 0; i < list.size(); ++i) {
    Component* c = list[i].Get();
    if (!otherRef) break;
    if (!c || c->DestroyPending() || !c->IsActiveAndEnabled()) continue;
    if (trigger) {
      switch (kind) {
        case Kind::Enter: c->OnTriggerEnter(other); break;
        case Kind::Stay: c->OnTriggerStay(other); break;
        case Kind::Exit: c->OnTriggerExit(other); break;
      }
    } else {
      switch (kind) {
        case Kind::Enter: c->OnCollisionEnter(col); break;
        case Kind::Stay: c->OnCollisionStay(col); break;
        case Kind::Exit: c->OnCollisionExit(col); break;
      }
    }
  }
  list.clear();
}

}  // namespace platform
