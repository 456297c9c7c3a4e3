// Destruction: deferred and delayed (Destroy, carried out at the end of the
// frame), immediate (DestroyImmediate), whole scenes. A subtree gets every
// OnDisable, then every OnDestroy, then is freed bottom-up.
#include "platform/core/engine.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {

void Engine::Destroy(EngineObject* target, float delay) {
  if (!target) return;
  if (delay > 0 && std::isfinite(delay)) {
    delayedDestroys_.push_back({RefBase(target), time_.time_ + delay});
    return;
  }
  if (auto* o = dynamic_cast<SceneObject*>(target)) {
    if (o->destroyPending_) return;
    o->ForEachInSubtree([](SceneObject& x) {
      x.destroyPending_ = true;
      for (Component* c : x.components_) c->destroyPending_ = true;
    });
  } else if (auto* c = dynamic_cast<Component*>(target)) {
    if (c->destroyPending_) return;
    c->destroyPending_ = true;
  } else if (auto* a = dynamic_cast<Asset*>(target)) {
    assets_.Remove(a);
    return;
  }
  destroyQueue_.emplace_back(target);
}

void Engine::DestroyImmediate(EngineObject* target) {
  if (!target) return;
  if (auto* o = dynamic_cast<SceneObject*>(target))
    DestroyNow(*o);
  else if (auto* c = dynamic_cast<Component*>(target))
    DestroyComponentNow(*c);
  else if (auto* a = dynamic_cast<Asset*>(target))
    assets_.Remove(a);
}

void Engine::DetachFromParent(SceneObject& o) {
  if (Transform* p = o.transform_.parent_) {
    EraseSearchingFromBack(p->children_, &o.transform_);
    o.transform_.parent_ = nullptr;
  } else if (o.scene_) {
    EraseSearchingFromBack(o.scene_->roots_, &o);
  }
}

void Engine::DestroyNow(SceneObject& root) {
  Ref<SceneObject> rootRef(&root);
  std::vector<SceneObject*> subtree;
  CollectSubtree(root, subtree);
  for (SceneObject* o : subtree) {
    o->destroyPending_ = true;
    for (Component* c : o->components_) c->destroyPending_ = true;
  }
  // Disable callbacks (the objects read inactive inside them), then destroy
  // callbacks for components that woke.
  std::vector<Ref<SceneObject>> refs(subtree.begin(), subtree.end());
  for (SceneObject* o : subtree) o->activeInHierarchy_ = false;
  for (auto& r : refs)
    if (SceneObject* o = r.Get()) {
      std::vector<Ref<Component>> comps(o->components_.begin(), o->components_.end());
      for (auto& c : comps)
        if (c) CallDisable(*c);
    }
  for (auto& r : refs)
    if (SceneObject* o = r.Get()) {
      std::vector<Ref<Component>> comps(o->components_.begin(), o->components_.end());
      for (auto& c : comps)
        if (c && c->awoken_) c->OnDestroy();
    }
  if (!rootRef) return;
  DetachFromParent(root);
  // Free bottom-up; collect again, callbacks may have moved things.
  subtree.clear();
  CollectSubtree(root, subtree);
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
    SceneObject* o = *it;
    for (auto c = o->components_.rbegin(); c != o->components_.rend(); ++c) {
      if ((*c)->tickIndex_ >= 0) {
        ticking_[(*c)->tickIndex_] = nullptr;
        tickHoles_ = true;
      }
      delete *c;
    }
    o->components_.clear();
    delete o;
  }
}

void Engine::DestroyComponentNow(Component& c) {
  Ref<Component> ref(&c);
  c.destroyPending_ = true;
  CallDisable(c);
  if (ref && c.awoken_) c.OnDestroy();
  if (!ref) return;
  if (c.object_) {
    auto& list = c.object_->components_;
    list.erase(std::remove(list.begin(), list.end(), &c), list.end());
  }
  if (c.tickIndex_ >= 0) {
    ticking_[c.tickIndex_] = nullptr;
    tickHoles_ = true;
  }
  delete &c;
}

void Engine::DestroySceneObjects(Scene& scene) {
  // First root first, as always; the list is turned round so that each
  // destroyed root leaves from its end, keeping the teardown linear in the
  // number of roots. Roots made by OnDestroy callbacks go in the same loop.
  std::reverse(scene.roots_.begin(), scene.roots_.end());
  while (!scene.roots_.empty()) DestroyNow(*scene.roots_.back());
}

void Engine::ProcessDestroys() {
  for (auto& d : delayedDestroys_)
    if (d.when <= time_.time_ && d.target) {
      Destroy(d.target.GetObject());
      d.target.Reset();
    }
  std::erase_if(delayedDestroys_, [](const PendingDestroy& d) { return !d.target; });
  // OnDestroy may ask for more destruction; those go in the same frame.
  for (int round = 0; round < 64 && !destroyQueue_.empty(); ++round) {
    std::vector<RefBase> batch;
    batch.swap(destroyQueue_);
    for (auto& ref : batch) {
      EngineObject* t = ref.GetObject();
      if (auto* o = dynamic_cast<SceneObject*>(t))
        DestroyNow(*o);
      else if (auto* c = dynamic_cast<Component*>(t))
        DestroyComponentNow(*c);
    }
  }
}

}  // namespace platform
