// Components: the behaviour attached to scene objects.
//
// The engine calls these hooks at fixed moments (the full order is in
// docs/architecture.md, "Lifecycle"):
//   Awake        once, when the object first becomes active in the hierarchy
//   OnEnable     each time the component becomes active and enabled
//   Start        once, before the component's first tick of any kind
//   FixedUpdate  every physics step; Update every frame; LateUpdate after all Updates
//   OnDisable    each time it stops being active and enabled
//   OnDestroy    once, when destroyed, if Awake ran
//   contact hooks, after each physics step (filled by the physics layer)
// A component is reached from outside by Ref<T>, which reads as none once
// the component is destroyed.
#pragma once
#include <string>

#include "platform/object/fields.h"
#include "platform/object/object.h"
#include "platform/object/type_info.h"

namespace platform {

class SceneObject;
class Transform;
class Engine;
struct Collision;
class Collider;
struct Collision2D;
class Collider2D;

class Component : public EngineObject {
 public:
  static const TypeInfo& StaticType();
  const TypeInfo& Type() const override { return StaticType(); }

  SceneObject& Object() const { return *object_; }
  bool Attached() const { return object_ != nullptr; }
  Transform& GetTransform() const;
  Engine& GetEngine() const;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, on an object active in the hierarchy, and not destroyed.
  bool IsActiveAndEnabled() const { return enableCalled_; }
  bool Started() const { return started_; }
  bool Awoken() const { return awoken_; }
  // Destroy was requested; the component goes at the end of the frame.
  bool DestroyPending() const { return destroyPending_; }

  template <class T>
  T* GetComponent() const;

  // Lifecycle hooks.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // Contact hooks (3D and 2D), called after each physics step.
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnCollisionStay(const Collision&) {}
  virtual void OnCollisionExit(const Collision&) {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerStay(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}
  virtual void OnCollisionEnter2D(const Collision2D&) {}
  virtual void OnCollisionStay2D(const Collision2D&) {}
  virtual void OnCollisionExit2D(const Collision2D&) {}
  virtual void OnTriggerEnter2D(Collider2D&) {}
  virtual void OnTriggerStay2D(Collider2D&) {}
  virtual void OnTriggerExit2D(Collider2D&) {}

  // Engine-internal hook for components of the engine layer itself (physics
  // bodies, renderers): called when the owning object's transform was
  // changed by game code, or the object's layer changed.
  virtual void OnTransformChanged() {}
  virtual void OnLayerChanged() {}

 private:
  friend class SceneObject;
  friend class Engine;
  friend class SceneLoader;
  SceneObject* object_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enableCalled_ = false;
  bool destroyPending_ = false;
  bool startQueued_ = false;
  int tickIndex_ = -1;
};

}  // namespace platform
