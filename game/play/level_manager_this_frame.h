// The scene's LevelManager as of this frame, for the bricks and coins that
// read its dead line every frame: one lookup per frame instead of one per
// brick and coin, which matters most where the scene has none (authoring
// runs, fixtures), since a failed lookup walks the whole scene.
#pragma once
#include <cstdint>

#include "game/flow/level_manager.h"
#include "platform/core/engine.h"
#include "platform/object/object.h"

namespace game {

inline LevelManager* LevelManagerThisFrame(platform::Engine& engine) {
  // Valid for one frame of one engine while no object is made (a new
  // engine at the old one's address, or a manager made mid-frame, asks again).
  struct Cache {
    const platform::Engine* engine = nullptr;
    long frame = -1;
    uint64_t nextId = 0;
    platform::Ref<LevelManager> manager;
  };
  static Cache cache;
  const long frame = engine.GetTime().FrameCount();
  const uint64_t nextId = platform::EngineObject::NextInstanceId();
  if (cache.engine != &engine || cache.frame != frame || cache.nextId != nextId) {
    cache.engine = &engine;
    cache.frame = frame;
    cache.nextId = nextId;
    cache.manager.Reset(LevelManager::Existing());
  }
  return cache.manager.Get();
}

}  // namespace game
