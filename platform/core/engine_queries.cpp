// Queries over the loaded scenes: components by class, objects by name or
// tag. Objects being destroyed are never found.
#include "platform/core/engine.h"

#include <vector>

namespace platform {

// Answers lookups by walking the object trees of the loaded scenes root by root. No index is kept,
// so each call walks them anew and reads the flags as they stand at that moment. Results are plain
// pointers that keep nothing alive.
std::vector<Component*> Engine::FindComponents(const TypeInfo& type, bool includeInactive) const {
  std::vector<Component*> out;
  for (const auto& scene : loadedScenes_)
    for (SceneObject* root : scene->roots_)
      root->ForEachInSubtree([&](SceneObject& o) {
        if (o.destroyPending_ || (!includeInactive && !o.activeInHierarchy_)) return;
        for (Component* c : o.components_)
          if (!c->destroyPending_ && c->IsA(type)) out.push_back(c);
      });
  return out;
}

SceneObject* Engine::Find(std::string_view name) const {
  SceneObject* found = nullptr;
  for (const auto& scene : loadedScenes_)
    for (SceneObject* root : scene->roots_)
      root->ForEachInSubtree([&](SceneObject& o) {
        // The lambda returns nothing that could end the walk, so `!found` keeps the first match
        // visited and later objects of the same name change nothing. No match gives null.
        if (!found && o.activeInHierarchy_ && !o.destroyPending_ && o.Name() == name) found = &o;
      });
  return found;
}

SceneObject* Engine::FindWithTag(std::string_view tag) const {
  SceneObject* found = nullptr;
  for (const auto& scene : loadedScenes_)
    for (SceneObject* root : scene->roots_)
      root->ForEachInSubtree([&](SceneObject& o) {
        if (!found && o.activeInHierarchy_ && !o.destroyPending_ && o.Tag() == tag) found = &o;
      });
  return found;
}

}  // namespace platform
