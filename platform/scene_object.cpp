// Scene objects and components: queries and flag changes. Lifecycle work
// (callbacks, tick lists) is done by the Engine, which they notify.
#include "platform/scene_object.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/log.h"

namespace platform {

// Changes flags on scene objects and components and answers lookups over the object tree. The
// active and enabled setters return early when nothing changes; otherwise they store the flag
// before notifying the engine, which therefore sees the new state. Without an engine only the flag
// is kept. Component lookups up or down the hierarchy test each object through GetComponent, which
// skips components pending destruction.
RS_REGISTER(SceneObject);

const TypeInfo& Component::StaticType() {
  static const TypeInfo info{"Component", &EngineObject::StaticType(), nullptr};
  return info;
}

Transform& Component::GetTransform() const { return object_->GetTransform(); }
Engine& Component::GetEngine() const { return object_->GetEngine(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (object_ && object_->engine_) object_->engine_->NotifyComponentEnabledChanged(*this);
}

SceneObject::SceneObject() = default;
SceneObject::~SceneObject() = default;

namespace {
// One count for all objects, raised only when a layer really changes.
uint64_t g_layerChanges = 0;
}

void SceneObject::SetLayer(int layer) {
  // Clamped before the comparison, so 40 on an object already at layer 31 counts as no change.
  layer = std::clamp(layer, 0, 31);
  if (layer == layer_) return;
  layer_ = layer;
  ++g_layerChanges;
}

uint64_t SceneObject::LayerChanges() { return g_layerChanges; }

void SceneObject::SetLayerRecursively(int layer) {
  ForEachInSubtree([&](SceneObject& o) { o.SetLayer(layer); });
}

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  if (engine_) engine_->NotifyActiveChanged(*this);
}

Component* SceneObject::AddComponent(const TypeInfo& type) {
  if (!type.IsA(Component::StaticType()) || !type.create) {
    Log::Error("cannot add '" + type.name + "': not a concrete component class", this);
    return nullptr;
  }
  auto* c = static_cast<Component*>(type.create());
  if (engine_)
    engine_->AttachComponent(*this, c);
  else {
    // With no engine to attach it, the component is linked by hand and gets no notice here.
    c->object_ = this;
    components_.push_back(c);
  }
  return c;
}

Component* SceneObject::GetComponent(const TypeInfo& type) const {
  for (Component* c : components_)
    if (!c->DestroyPending() && c->IsA(type)) return c;
  return nullptr;
}

Component* SceneObject::GetComponentInChildren(const TypeInfo& type, bool includeInactive) const {
  // An inactive object hides its whole subtree from the search unless inactive ones are included.
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (Component* c = GetComponent(type)) return c;
  for (Transform* child : transform_.Children())
    if (Component* c = child->Object().GetComponentInChildren(type, includeInactive)) return c;
  return nullptr;
}

Component* SceneObject::GetComponentInParent(const TypeInfo& type) const {
  for (const Transform* t = &transform_; t; t = t->Parent())
    if (Component* c = t->Object().GetComponent(type)) return c;
  return nullptr;
}

SceneObject* SceneObject::FindChild(std::string_view nameOrPath) const {
  Transform* t = transform_.Find(nameOrPath);
  return t ? &t->Object() : nullptr;
}

SceneObject* SceneObject::FindInDescendants(std::string_view name) const {
  // Depth first: a match deep under the first child is returned before a second child of that
  // name.
  for (Transform* child : transform_.Children()) {
    if (child->Object().Name() == name) return &child->Object();
    if (SceneObject* found = child->Object().FindInDescendants(name)) return found;
  }
  return nullptr;
}

}  // namespace platform
