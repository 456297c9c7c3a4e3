// CacheMe: marks a template as pooled (its `pool`) and, on each clone,
// remembers the template it came from, who asked for it, and the IPoolable
// components of its hierarchy (gathered once, when the clone wakes).
#pragma once
#include <vector>

#include "havrik/blocks/ipoolable.h"
#include "platform/object/component.h"
#include "platform/object/scene_object.h"

namespace havrik {

class CacheMe : public platform::Component {
  RS_OBJECT(CacheMe, platform::Component)

 public:
  Pool pool = Pool::None;
  // Set by the pools on every clone; not designer data.
  platform::Ref<platform::SceneObject> prototype;
  platform::Ref<platform::SceneObject> owner;
  std::vector<platform::Ref<platform::Component>> poolables;

  void VisitFields(platform::FieldVisitor& v) override {
    Super::VisitFields(v);
    v.Field("pool", pool);
  }
  void Awake() override { SetAllReferences(); }

  void SetAllReferences();
  void AddPoolables(platform::SceneObject& go);
  void OnSpawn();
  void OnDespawn();
};

}  // namespace havrik
