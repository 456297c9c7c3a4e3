// PoolWatcher: one pool's store of sleeping clones, kept per template as a
// last-in-first-out stack. Sits on the pool's folder object.
#pragma once
#include <map>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "havrik/blocks/cache_me.h"

namespace havrik {

class PoolWatcher : public platform::Component {
  RS_OBJECT(PoolWatcher, platform::Component)

 public:
  Pool pool = Pool::None;
  platform::Ref<platform::SceneObject> defaultParentForAlive;
  platform::Ref<platform::SceneObject> parentForDead;

  // A sleeping clone woken at the pose, or a fresh clone.
  platform::SceneObject* Spawn(platform::SceneObject& prototype, const glm::vec3& position, const glm::quat& rotation);
  // One sleeping clone under the watcher.
  void Preload(platform::SceneObject& prototype);
  void Despawn(CacheMe& cacheComp, bool despawnCall);
  void Despawn(platform::SceneObject& go);
  platform::SceneObject* GetParentForAlive();
  size_t SleepingCount(const platform::SceneObject& prototype) const;

 private:
  // Keyed by the template's address; the handle beside it tells a live
  // template from a new object at a reused address.
  std::map<const platform::EngineObject*, std::pair<platform::RefBase, std::vector<platform::Ref<CacheMe>>>> asleepCache_;
};

}  // namespace havrik
