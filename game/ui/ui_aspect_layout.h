// An interface element laid out for the screen's shape: its RectTransform
// as authored is the portrait layout; on a screen wider than tall it takes
// the `landscape` rectangle instead, and the authored one back when the
// screen turns tall again. Applied when the element is enabled and when
// the screen changes shape, so animations of the element in between are
// left alone.
#pragma once
#include <glm/vec2.hpp>

#include "platform/object/component.h"

namespace platform {
class RectTransform;
}

namespace game {

struct RectLayout {
  glm::vec2 anchorMin{0.5f, 0.5f};
  glm::vec2 anchorMax{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  glm::vec2 anchoredPosition{0.f};
  glm::vec2 sizeDelta{100.f, 100.f};

  static RectLayout Of(const platform::RectTransform& rt);
  void ApplyTo(platform::RectTransform& rt) const;
};

class UIAspectLayout : public platform::Component {
  RS_OBJECT(UIAspectLayout, platform::Component)

 public:
  glm::vec2 landscapeAnchorMin{0.5f, 0.5f};
  glm::vec2 landscapeAnchorMax{0.5f, 0.5f};
  glm::vec2 landscapePivot{0.5f, 0.5f};
  glm::vec2 landscapePosition{0.f};
  glm::vec2 landscapeSize{100.f, 100.f};

  void VisitFields(platform::FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;
  void Update() override;

  // Whether a screen of this size gets the landscape layout.
  static bool Landscape(glm::ivec2 screen) { return screen.x > screen.y; }

 private:
  void Apply(bool landscape);
  RectLayout portrait_;
  bool captured_ = false;
  int applied_ = -1;  // -1 none yet, 0 portrait, 1 landscape
};

}  // namespace game
