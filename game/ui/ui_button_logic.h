// A physical press for an interface button, driven by triggers (normally
// those of the interface clicker): on `pressedTrig` the face sinks
// (PushDown: the face goes down by half `pressDepth` and the side shortens
// by a quarter of it) or shrinks (PushRadial: width and height by
// `pressDepth`); on `outtedTrig` (the touch ended on the button) it springs
// back and raises `actionTrig`. A release elsewhere (`outtedGeneralTrig`)
// or, with `ignoreIfSwiped`, a move of the button by more than `maxSwiped`
// during the press (a scrolled list) cancels the press without action.
// Every way out of the press undoes the visual offset exactly once; a
// second press signal during a press is ignored, so the face never goes in
// twice.
//
// `keys` name keyboard keys (see platform/input.h) that act as a click on the
// button, but only while it is on screen (active in the hierarchy): a key
// never acts for a control the player cannot see.
#pragma once
#include <string>
#include <vector>

#include "havrik/blocks/simple_trigger.h"
#include "platform/input/input.h"
#include "platform/object/component.h"
#include "platform/render/ui_image.h"

namespace game {

class UIButtonLogic : public platform::Component {
  RS_OBJECT(UIButtonLogic, platform::Component)

 public:
  enum class PressedStyle : int32_t { PushDown = 0, PushRadial = 1 };

  PressedStyle style = PressedStyle::PushDown;
  platform::Ref<platform::UIImage> buttonTop;
  platform::Ref<platform::UIImage> buttonSide;
  float pressDepth = 0;
  platform::Ref<havrik::SimpleTrigger> pressedTrig;
  platform::Ref<havrik::SimpleTrigger> outtedTrig;
  platform::Ref<havrik::SimpleTrigger> outtedGeneralTrig;
  platform::Ref<havrik::SimpleTrigger> actionTrig;
  bool ignoreIfSwiped = false;
  float maxSwiped = 0;
  std::vector<std::string> keys;

  void VisitFields(platform::FieldVisitor& v) override;
  void Start() override;
  void Update() override;

  void OnPressed();
  void OnOutted();
  void OnOuttedMissed();
  void PressVisual(bool enable);
  bool Pressed() const { return pressed; }

 private:
  glm::vec3 ButtonWorldPosition() const;
  bool KeyPressed() const;

  bool pressed = false;
  platform::Ref<platform::RectTransform> topRect_;
  platform::Ref<platform::RectTransform> sideRect_;
  glm::vec3 oldPos{0.f};
  std::vector<platform::Key> parsedKeys_;
};

}  // namespace game

RS_ENUM_NAMES(game::UIButtonLogic::PressedStyle, {"PushDown", 0}, {"PushRadial", 1});
