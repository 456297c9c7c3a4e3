// Creation and the lifecycle callbacks: making objects, attaching
// components, and walking a hierarchy when its active state flips (Awake,
// OnEnable, OnDisable; Start is queued for the frame's next start pass).
#include "platform/core/engine.h"

#include <vector>

namespace platform {

SceneObject* Engine::NewObject(Scene& scene, std::string name) {
  auto* o = new SceneObject();
  o->SetName(std::move(name));
  o->host_ = this;
  o->scene_ = &scene;
  scene.roots_.push_back(o);
  return o;
}

SceneObject* Engine::CreateObject(std::string name, Transform* parent) {
  Scene& scene = parent && parent->Object().GetScene() ? *parent->Object().GetScene() : scenes_->EnsureActiveScene();
  SceneObject* o = NewObject(scene, std::move(name));
  if (parent)
    o->GetTransform().SetParent(parent, false);
  else
    NotifyActiveChanged(*o);
  return o;
}

void Engine::AttachComponent(SceneObject& object, Component* c) {
  c->object_ = &object;
  object.components_.push_back(c);
  if (!object.activeInHierarchy_) return;
  Ref<Component> alive(c);
  c->awoken_ = true;
  c->Awake();
  if (alive && c->enabled_ && object.activeInHierarchy_ && !c->enableCalled_) CallEnable(*c);
}

void Engine::CollectSubtree(SceneObject& root, std::vector<SceneObject*>& out) const {
  root.ForEachInSubtree([&](SceneObject& o) { out.push_back(&o); });
}

void Engine::NotifyActiveChanged(SceneObject& object) {
  Transform* parent = object.transform_.Parent();
  bool parentActive = parent ? parent->Object().activeInHierarchy_ : (object.scene_ && object.scene_->activated_);
  UpdateActiveInHierarchy(object, parentActive);
}

void Engine::UpdateActiveInHierarchy(SceneObject& root, bool parentActive) {
  bool now = root.activeSelf_ && parentActive && !root.destroyPending_;
  if (now == root.activeInHierarchy_) {
    // Children of a re-parented object may still disagree with their new
    // parent only through this root, so nothing else to do.
    return;
  }
  // The objects whose state flips: this one and every descendant reached
  // through active-self objects.
  std::vector<SceneObject*> changed;
  std::vector<SceneObject*> stack{&root};
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    changed.push_back(o);
    const auto& kids = o->transform_.Children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
      if ((*it)->Object().activeSelf_ && (*it)->Object().activeInHierarchy_ != now) stack.push_back(&(*it)->Object());
  }
  // Flags first, so callbacks see the whole subtree in its new state.
  for (SceneObject* o : changed) o->activeInHierarchy_ = now;

  std::vector<Ref<SceneObject>> refs(changed.begin(), changed.end());
  for (auto& ref : refs) {
    SceneObject* o = ref.Get();
    if (!o || o->activeInHierarchy_ != now) continue;
    std::vector<Ref<Component>> comps(o->components_.begin(), o->components_.end());
    for (auto& cref : comps) {
      Component* c = cref.Get();
      if (!c || c->object_ != o) continue;
      if (now) {
        if (!o->activeInHierarchy_) break;
        if (!c->awoken_) {
          c->awoken_ = true;
          c->Awake();
          if (!cref) continue;
        }
        if (c->enabled_ && !c->enableCalled_ && o->activeInHierarchy_ && !c->destroyPending_) CallEnable(*c);
      } else {
        CallDisable(*c);
      }
    }
  }
}

void Engine::NotifyComponentEnabledChanged(Component& c) {
  if (!c.object_ || !c.object_->activeInHierarchy_) return;
  if (c.enabled_ && !c.enableCalled_ && !c.destroyPending_)
    CallEnable(c);
  else if (!c.enabled_)
    CallDisable(c);
}

void Engine::CallEnable(Component& c) {
  c.enableCalled_ = true;
  // Register before the callback, so a disable from inside it unregisters.
  if (!c.started_) {
    if (!c.startQueued_) {
      c.startQueued_ = true;
      startQueue_.emplace_back(&c);
    }
  } else if (c.tickIndex_ < 0) {
    c.tickIndex_ = static_cast<int>(ticking_.size());
    ticking_.push_back(&c);
  }
  c.OnEnable();
}

void Engine::CallDisable(Component& c) {
  if (!c.enableCalled_) return;
  c.enableCalled_ = false;
  if (c.tickIndex_ >= 0) {
    ticking_[c.tickIndex_] = nullptr;
    c.tickIndex_ = -1;
    tickHoles_ = true;
  }
  c.OnDisable();
}

void Engine::ActivateScene(Scene& scene) {
  scene.activated_ = true;
  std::vector<Ref<SceneObject>> roots(scene.roots_.begin(), scene.roots_.end());
  for (auto& r : roots)
    if (r) UpdateActiveInHierarchy(*r, true);
}

}  // namespace platform
