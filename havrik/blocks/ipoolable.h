// Pool ids and the interface of components that react to being handed out
// of (OnSpawn) or given back to (OnDespawn) an object pool.
#pragma once
#include <cstdint>

#include "platform/object/fields.h"

namespace havrik {

enum class Pool : int32_t { None = 0, Entities = 1, Decals = 2, Projectiles = 3, Audio = 4 };

class IPoolable {
 public:
  virtual ~IPoolable() = default;
  virtual void OnSpawn() = 0;
  virtual void OnDespawn() = 0;
};

}  // namespace havrik

RS_ENUM_NAMES(havrik::Pool, {"None", 0}, {"Entities", 1}, {"Decals", 2}, {"Projectiles", 3}, {"Audio", 4});
