// A trigger carrying the object hit and the contact normal; callbacks read
// Target and Normal back. Raised whatever the author's state.
#pragma once
#include <glm/vec3.hpp>

#include "havrik/core/trigger_extended.h"

namespace havrik {

class CollisionTrigger : public TriggerExtended {
  RS_OBJECT(CollisionTrigger, TriggerExtended)

 public:
  platform::SceneObject* Target() const { return target_.Get(); }
  glm::vec3 Normal{0.f};

  void Raise(platform::Component* author, platform::SceneObject* target, const glm::vec3& normal) {
    target_.Reset(target);
    Normal = normal;
    _Raise(author);
  }
  std::string StateToString() const override;

 private:
  platform::Ref<platform::SceneObject> target_;
};

}  // namespace havrik
