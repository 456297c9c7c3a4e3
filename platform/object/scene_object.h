// Scene objects: named entities of a scene's hierarchy with a transform,
// ordered components, an active flag, a layer (0..31) and a tag.
//
// Objects are created, cloned and destroyed through the Engine, which owns
// them; everyone else holds Ref<SceneObject>. Active in hierarchy means
// active itself, every ancestor active, and its scene activated.
#pragma once
#include <string>
#include <vector>

#include "platform/object/component.h"
#include "platform/object/object_host.h"
#include "platform/object/object.h"
#include "platform/object/transform.h"
#include "platform/object/type_info.h"

namespace platform {

class Scene;
class Engine;

class SceneObject : public EngineObject {
  RS_OBJECT(SceneObject, EngineObject)

 public:
  SceneObject();
  ~SceneObject() override;

  Transform& GetTransform() { return transform_; }
  const Transform& GetTransform() const { return transform_; }
  Engine& GetEngine() const { return host_->OwnerEngine(); }
  Scene* GetScene() const { return scene_; }

  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int Layer() const { return layer_; }
  void SetLayer(int layer);  // clamped to 0..31
  // Counts layer changes of all objects: unchanged means no layer changed.
  static uint64_t LayerChanges();
  // Sets the layer of this object and all its descendants.
  void SetLayerRecursively(int layer);

  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);
  bool DestroyPending() const { return destroyPending_; }

  // Components, in order.
  const std::vector<Component*>& Components() const { return components_; }
  Component* AddComponent(const TypeInfo& type);
  template <class T>
  T* AddComponent() {
    return static_cast<T*>(AddComponent(T::StaticType()));
  }
  Component* GetComponent(const TypeInfo& type) const;
  template <class T>
  T* GetComponent() const {
    return static_cast<T*>(GetComponent(T::StaticType()));
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (Component* c : components_)
      if (!c->DestroyPending() && c->IsA(T::StaticType())) out.push_back(static_cast<T*>(c));
    return out;
  }
  // Depth-first (this object first); inactive objects only when asked.
  Component* GetComponentInChildren(const TypeInfo& type, bool includeInactive = false) const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    return static_cast<T*>(GetComponentInChildren(T::StaticType(), includeInactive));
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    ForEachInSubtree([&](SceneObject& o) {
      if (!includeInactive && !o.ActiveInHierarchy()) return;
      for (Component* c : o.components_)
        if (!c->DestroyPending() && c->IsA(T::StaticType())) out.push_back(static_cast<T*>(c));
    });
    return out;
  }
  // This object, then its ancestors.
  Component* GetComponentInParent(const TypeInfo& type) const;
  template <class T>
  T* GetComponentInParent() const {
    return static_cast<T*>(GetComponentInParent(T::StaticType()));
  }

  // Pre-order walk of this object and its descendants. The callback must
  // not change the hierarchy it walks.
  template <class F>
  // A loop rather than recursion: code may build deeper hierarchies than the stack.
  void ForEachInSubtree(F&& f) const {
    std::vector<const SceneObject*> stack{this};
    while (!stack.empty()) {
      const SceneObject* o = stack.back();
      stack.pop_back();
      f(const_cast<SceneObject&>(*o));
      const auto& kids = o->transform_.Children();
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->Object());
    }
  }
  // Child (or path of children "a/b") by name; null when absent.
  SceneObject* FindChild(std::string_view nameOrPath) const;
  // First descendant with this name, depth-first; null when absent.
  SceneObject* FindInDescendants(std::string_view name) const;

 private:
  friend class Engine;
  friend class Transform;
  friend class SceneLoader;
  friend class Component;
  Transform transform_{*this};
  ObjectHost* host_ = nullptr;  // the engine that owns the object
  Scene* scene_ = nullptr;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool destroyPending_ = false;
  std::vector<Component*> components_;
};

template <class T>
T* Component::GetComponent() const {
  return object_->GetComponent<T>();
}

}  // namespace platform
