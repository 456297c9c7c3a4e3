// Scene objects and components: queries and flag changes. Lifecycle work
// (callbacks, tick lists) is done by the Engine, which they notify.
#include "platform/object/scene_object.h"

#include <algorithm>

#include "platform/base/log.h"

namespace platform {

RS_REGISTER(SceneObject);

namespace {
// Components have no names of their own: in the log they read as their
// object's name and their class.
std::string LogContextName(const EngineObject* context) {
  if (auto* c = dynamic_cast<const Component*>(context); c && c->Attached())
    return c->Object().Name() + " (" + c->Type().name + ")";
  return context->Name();
}
const bool g_logNamer = (Log::SetContextNamer(&LogContextName), true);
}  // namespace

const TypeInfo& Component::StaticType() {
  static const TypeInfo info{"Component", &EngineObject::StaticType(), nullptr};
  return info;
}

Transform& Component::GetTransform() const { return object_->GetTransform(); }
Engine& Component::GetEngine() const { return object_->GetEngine(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (object_ && object_->host_) object_->host_->NotifyComponentEnabledChanged(*this);
}

SceneObject::SceneObject() = default;
SceneObject::~SceneObject() = default;

namespace {
uint64_t g_layerChanges = 0;
}

void SceneObject::SetLayer(int layer) {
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
  if (host_) host_->NotifyActiveChanged(*this);
}

Component* SceneObject::AddComponent(const TypeInfo& type) {
  if (!type.IsA(Component::StaticType()) || !type.create) {
    Log::Error("cannot add '" + type.name + "': not a concrete component class", this);
    return nullptr;
  }
  auto* c = static_cast<Component*>(type.create());
  if (host_)
    host_->AttachComponent(*this, c);
  else {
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

// The searches below walk with a stack of their own, not recursion: code
// may build deeper hierarchies than the call stack holds.
Component* SceneObject::GetComponentInChildren(const TypeInfo& type, bool includeInactive) const {
  std::vector<const SceneObject*> stack{this};
  while (!stack.empty()) {
    const SceneObject* o = stack.back();
    stack.pop_back();
    if (!includeInactive && !o->activeInHierarchy_) continue;  // and so is everything below it
    if (Component* c = o->GetComponent(type)) return c;
    const auto& kids = o->transform_.Children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->Object());
  }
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
  std::vector<SceneObject*> stack;
  const auto& kids = transform_.Children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->Object());
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    if (o->Name() == name) return o;
    const auto& below = o->transform_.Children();
    for (auto it = below.rbegin(); it != below.rend(); ++it) stack.push_back(&(*it)->Object());
  }
  return nullptr;
}

}  // namespace platform
