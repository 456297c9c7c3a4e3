// SingletonPools: hands out clones of templates, reusing clones given back
// instead of cloning anew. A template is pooled when it carries an enabled
// CacheMe naming a pool. Everything generated sits under the root
// "[GENERATED]", one folder per pool (Projectiles, Entities, Decals,
// Sounds), each folder carrying that pool's PoolWatcher. The folders are
// cached per engine.
#pragma once
#include <map>
#include <string>

#include "havrik/blocks/pool_watcher.h"
#include "havrik/core/singleton_mono.h"

namespace havrik {

class SingletonPools : public SingletonMono<SingletonPools> {
  RS_OBJECT(SingletonPools, SingletonMono<SingletonPools>)

 public:
  static inline std::string projectilesPath = "[GENERATED]/Projectiles";
  static inline std::string entitiesPath = "[GENERATED]/Entities";
  static inline std::string decalsPath = "[GENERATED]/Decals";
  static inline std::string soundsPath = "[GENERATED]/Sounds";
  static inline std::string defaultPath = "[GENERATED]";
  static inline bool parentTransfer = false;

  std::map<Pool, platform::Ref<PoolWatcher>> pools;

  static platform::SceneObject* Create(platform::SceneObject* prototype, const glm::vec3& position,
                                       const glm::quat& rotation);
  static platform::SceneObject* Create(platform::SceneObject* prototype, platform::SceneObject* owner,
                                       const glm::vec3& position, const glm::quat& rotation);
  static void Preload(platform::SceneObject* prototype, int amount);
  static void Delete(platform::SceneObject* go);
  static platform::SceneObject* CreateNew(const std::string& name);
  // The folder object of a pool (the root for None), made when missing.
  static platform::SceneObject* GetPoolDefaultParent(Pool pool);
  void AddPool(Pool id, bool reparent);

  void OnEnable() override;

 private:
  // The folder cache of a pool in the current engine (null without one).
  static platform::RefBase* CacheFor(Pool pool);
  static const std::string& PathFor(Pool pool);
};

}  // namespace havrik
