// What a scene object or component tells the one that owns it (the engine)
// when its state changes, so that callbacks and tick lists follow. The
// object model sits below the engine and knows it only through this.
#pragma once

namespace platform {

class Component;
class Engine;
class SceneObject;

class ObjectHost {
 public:
  // The engine behind the host, handed out to objects and components as is
  // (kept here so that an object holds one pointer, not two).
  Engine& OwnerEngine() const { return *engine_; }
  // The object's own active flag or its parent changed.
  virtual void NotifyActiveChanged(SceneObject& object) = 0;
  virtual void NotifyComponentEnabledChanged(Component& component) = 0;
  // Takes a new component of `object` (made, not yet attached).
  virtual void AttachComponent(SceneObject& object, Component* component) = 0;

 protected:
  explicit ObjectHost(Engine& engine) : engine_(&engine) {}
  ~ObjectHost() = default;

 private:
  Engine* engine_;
};

}  // namespace platform
