// A loaded scene: its root objects and identity. Every load makes a new
// Scene with a new load id, so a scene loaded again from the same file
// counts as a different scene.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class SceneObject;

// Removes `item` from a list of roots or children. The search starts at the
// end, where the newest (and, during a teardown, the next) entry is, so
// building or tearing down a long list stays linear.
template <class T>
void EraseSearchingFromBack(std::vector<T*>& list, const T* item) {
  for (size_t i = list.size(); i-- > 0;)
    if (list[i] == item) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

class Scene {
 public:
  const std::string& Name() const { return name_; }
  const std::string& Path() const { return path_; }
  uint64_t LoadId() const { return loadId_; }
  // False while a background load holds its activation back.
  bool Activated() const { return activated_; }
  const std::vector<SceneObject*>& Roots() const { return roots_; }

 private:
  friend class Engine;
  friend class SceneManager;
  friend class SceneLoader;
  friend class Transform;
  std::string name_;
  std::string path_;
  uint64_t loadId_ = 0;
  bool activated_ = false;
  std::vector<SceneObject*> roots_;
};

}  // namespace platform
