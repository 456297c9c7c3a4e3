// A trigger carrying a 2D position (pointer press and release); callbacks
// read Position back. Raised whatever the author's state.
#pragma once
#include <glm/vec2.hpp>

#include "havrik/core/trigger_extended.h"

namespace havrik {

class Vector2Trigger : public TriggerExtended {
  RS_OBJECT(Vector2Trigger, TriggerExtended)

 public:
  glm::vec2 Position{0.f};

  void Raise(platform::Component* author, const glm::vec2& pos) {
    Position = pos;
    _Raise(author);
  }
  std::string StateToString() const override;
};

}  // namespace havrik
