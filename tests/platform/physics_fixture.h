// Small builders for physics tests: an empty engine stepped at 50 Hz, a
// ground slab, balls and boxes, and a component that counts contact hooks.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/configurable_joint.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace physics_test {

// Gives physics tests an engine that loads no content and advances in fixed 0.02 s frames, plus a
// component that tallies contact callbacks. A test places objects with the builders, may add a
// ContactLog to one, calls Run and then reads the counters. Collisions and triggers are counted
// apart, yet both append to the same name list and fire the same onEnter hook.
class ContactLog : public platform::Component {
  RS_OBJECT(ContactLog, platform::Component)

 public:
  int enter = 0, stay = 0, exit = 0;
  int triggerEnter = 0, triggerStay = 0, triggerExit = 0;
  glm::vec3 lastImpulse{0.f};
  glm::vec3 lastNormal{0.f};
  std::vector<std::string> others;
  std::function<void(ContactLog&)> onEnter;
  void OnCollisionEnter(const platform::Collision& c) override {
    ++enter;
    lastImpulse = c.impulse;
    // With no contact points lastNormal keeps its previous value, so it may then belong to an
    // earlier collision than lastImpulse.
    if (!c.contacts.empty()) lastNormal = c.contacts[0].normal;
    others.push_back(c.Object().Name());
    // Called last, so the hook sees this contact already counted and named.
    if (onEnter) onEnter(*this);
  }
  void OnCollisionStay(const platform::Collision&) override { ++stay; }
  void OnCollisionExit(const platform::Collision&) override { ++exit; }
  void OnTriggerEnter(platform::Collider& other) override {
    ++triggerEnter;
    others.push_back(other.Object().Name());
    if (onEnter) onEnter(*this);
  }
  void OnTriggerStay(platform::Collider&) override { ++triggerStay; }
  void OnTriggerExit(platform::Collider&) override { ++triggerExit; }
};

struct PhysicsTest : ::testing::Test {
  platform::EngineConfig Config() {
    platform::EngineConfig cfg;
    cfg.loadContent = false;
    return cfg;
  }
  platform::Engine engine{Config()};
  static constexpr float kDt = 0.02f;

  void Run(float seconds) {
    // Adding 0.5 rounds to the nearest frame, so 1 s gives 50 frames even if the float quotient
    // lands just below 50.
    int frames = int(seconds / kDt + 0.5f);
    for (int i = 0; i < frames; ++i) engine.Frame(kDt);
  }
  platform::PhysicsWorld& World() { return engine.System<platform::PhysicsWorld>(); }

  platform::SceneObject* Ground(int layer = 0) {
    auto* g = engine.CreateObject("Ground");
    g->SetLayer(layer);
    // The slab is 1 high, so a centre at y = -0.5 puts its top surface at y = 0.
    g->GetTransform().SetPosition({0, -0.5f, 0});
    g->AddComponent<platform::BoxCollider>()->SetSize({40, 1, 40});
    return g;
  }
  platform::SceneObject* Ball(const glm::vec3& pos, float radius = 0.5f, const char* name = "Ball") {
    auto* b = engine.CreateObject(name);
    b->GetTransform().SetPosition(pos);
    b->AddComponent<platform::SphereCollider>()->SetRadius(radius);
    b->AddComponent<platform::Rigidbody>();
    return b;
  }
  // Unlike Ball, this adds no Rigidbody; a test that wants one must add it before calling Body.
  platform::SceneObject* Box(const glm::vec3& pos, const glm::vec3& size, const char* name = "Box") {
    auto* b = engine.CreateObject(name);
    b->GetTransform().SetPosition(pos);
    b->AddComponent<platform::BoxCollider>()->SetSize(size);
    return b;
  }
  // Dereferences the lookup directly, so the object must already carry a Rigidbody.
  static platform::Rigidbody& Body(platform::SceneObject* o) { return *o->GetComponent<platform::Rigidbody>(); }
  static glm::vec3 Pos(platform::SceneObject* o) { return o->GetTransform().Position(); }
};

}  // namespace physics_test
