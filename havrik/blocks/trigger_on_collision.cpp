/*
 * Receives the physics callbacks for solid and trigger contacts in 2D and 3D and funnels them all
 * into Report. Each handler picks the enter, stay or exit trigger and works out the payload;
 * Report then applies the filters and raises the trigger with this component as author. The
 * filters are read on every report, so changing them at run time affects the next contact.
 */
#include "havrik/blocks/trigger_on_collision.h"

#include "havrik/core/dlog.h"
#include "platform/physics/collider.h"
#include "platform/physics/collider2d.h"
#include "platform/physics/collision.h"
#include "platform/physics/collision2d.h"
#include "platform/object/scene_object.h"
#include "platform/object/transform.h"

namespace havrik {

RS_REGISTER(TriggerOnCollision);

namespace {
constexpr const char* kTag = "COLLISION (HV)";
}

void TriggerOnCollision::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("collisionLayer", collisionLayer);
  v.Field("lookForName", lookForName);
  v.Field("lookForComponent", lookForComponent);
  v.Field("onEnter", onEnter);
  v.Field("onExit", onExit);
  v.Field("onStay", onStay);
  v.Field("physicsType", physicsType);
}

// Only records the kind. The contact handlers pass their own fixed kind to Report and do not
// consult this field.
void TriggerOnCollision::CheckType() {
  if (auto* c2 = Object().GetComponent<platform::Collider2D>()) {
    physicsType = c2->IsTrigger() ? PhysicsType::Trigger2D : PhysicsType::Collision2D;
  } else if (auto* c3 = Object().GetComponent<platform::Collider>()) {
    physicsType = c3->IsTrigger() ? PhysicsType::Trigger3D : PhysicsType::Collision3D;
  } else {
    DLog::Error("No colliders in " + Object().Name() + "!", DLog::Level::Normal, this, kTag);
    physicsType = PhysicsType::None;
  }
}

// Tests layer, then name, then component, and stops at the first failure, which also chooses the
// ending of the log line. An empty name or component string switches that filter off; the layer
// mask always applies.
bool TriggerOnCollision::CheckPrerequisites(PhysicsType pt, platform::SceneObject& go) {
  (void)pt;  // every kind of report is filtered the same way
  const char* ending = "!";
  bool pass = false;
  if (!collisionLayer.Contains(go.Layer())) {
    ending = ", but it has a wrong layer";
  } else if (!lookForName.empty() && lookForName != go.Name()) {
    ending = ", but it has a wrong name";
  } else if (!lookForComponent.empty() && !HasComponentNamed(go, lookForComponent)) {
    ending = ", but it has a wrong tags";
  } else {
    pass = true;
  }
  DLog::Log(Object().Name() + " collided with " + go.Name() + ending, DLog::Level::UltraVerbose, this, kTag);
  return pass;
}

// The class name is looked up in the type registry first. A name that is not registered matches
// nothing, so as a filter it rejects every object.
bool TriggerOnCollision::HasComponentNamed(const platform::SceneObject& go, const std::string& className) {
  const platform::TypeInfo* type = platform::TypeRegistry::Find(className);
  return type && go.GetComponent(*type) != nullptr;
}

void TriggerOnCollision::Report(const platform::Ref<CollisionTrigger>& trigger, PhysicsType pt,
                                platform::SceneObject* go, const glm::vec3& payload) {
  // The filters run before the trigger is looked up, so the verdict is logged even when no trigger
  // is assigned for this event.
  if (!go || !CheckPrerequisites(pt, *go)) return;
  if (CollisionTrigger* t = trigger.Get()) t->Raise(this, go, payload);
}

// Points from this object towards the other: with this one at (1, 0, 0) and the other at (3, 0, 0)
// the result is (2, 0, 0).
glm::vec3 TriggerOnCollision::OffsetTo(const platform::SceneObject& go) const {
  return go.GetTransform().Position() - GetTransform().Position();
}

namespace {
// Only the first contact counts, however many there are. A normal of (0, 1) with a normal impulse
// of 5 gives (0, 5, 0).
glm::vec3 Payload2D(const platform::Collision2D& c) {
  if (c.contacts.empty()) return glm::vec3(0.f);
  const platform::ContactPoint2D& p = c.contacts.front();
  return glm::vec3(p.normal * p.normalImpulse, 0.f);
}
}  // namespace

void TriggerOnCollision::OnCollisionEnter(const platform::Collision& c) {
  // The object is handed over as a pointer and may be null; Report drops such a contact before any
  // filter reads it.
  Report(onEnter, PhysicsType::Collision3D, c.object, c.impulse);
}
void TriggerOnCollision::OnCollisionStay(const platform::Collision& c) {
  Report(onStay, PhysicsType::Collision3D, c.object, c.impulse);
}
void TriggerOnCollision::OnCollisionExit(const platform::Collision& c) {
  Report(onExit, PhysicsType::Collision3D, c.object, c.impulse);
}
void TriggerOnCollision::OnTriggerEnter(platform::Collider& other) {
  // Trigger volumes report a collider and no impulse here, so the offset between the two objects
  // serves as the payload. It is measured anew on each report and so follows movement during stay.
  Report(onEnter, PhysicsType::Trigger3D, &other.Object(), OffsetTo(other.Object()));
}
void TriggerOnCollision::OnTriggerStay(platform::Collider& other) {
  Report(onStay, PhysicsType::Trigger3D, &other.Object(), OffsetTo(other.Object()));
}
void TriggerOnCollision::OnTriggerExit(platform::Collider& other) {
  Report(onExit, PhysicsType::Trigger3D, &other.Object(), OffsetTo(other.Object()));
}
void TriggerOnCollision::OnCollisionEnter2D(const platform::Collision2D& c) {
  Report(onEnter, PhysicsType::Collision2D, c.object, Payload2D(c));
}
void TriggerOnCollision::OnCollisionStay2D(const platform::Collision2D& c) {
  Report(onStay, PhysicsType::Collision2D, c.object, Payload2D(c));
}
void TriggerOnCollision::OnCollisionExit2D(const platform::Collision2D& c) {
  Report(onExit, PhysicsType::Collision2D, c.object, Payload2D(c));
}
void TriggerOnCollision::OnTriggerEnter2D(platform::Collider2D& other) {
  Report(onEnter, PhysicsType::Trigger2D, &other.Object(), OffsetTo(other.Object()));
}
void TriggerOnCollision::OnTriggerStay2D(platform::Collider2D& other) {
  Report(onStay, PhysicsType::Trigger2D, &other.Object(), OffsetTo(other.Object()));
}
void TriggerOnCollision::OnTriggerExit2D(platform::Collider2D& other) {
  Report(onExit, PhysicsType::Trigger2D, &other.Object(), OffsetTo(other.Object()));
}

}  // namespace havrik
