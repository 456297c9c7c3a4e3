// A press-and-release layer for an interface canvas that works from raw
// touches. Every frame the host casts each touch that began or ended into
// the canvas (through the CanvasRaycaster on its parent, or its parent's
// parent) and tells every UIClickerReciever under the finger, front first.
// It raises `onClick` for every touch that starts, `onRaise` for every touch
// that ends, and `onClickMissed` / `onRaiseMissed` when no receiver reacted.
// `clicked` is cleared once per frame, not per touch: a reaction to an
// earlier touch of the frame also counts for the later ones. An element
// with several graphics is told once per touch.
#pragma once
#include "havrik/blocks/simple_trigger.h"
#include "platform/object/component.h"
#include "platform/input/input.h"
#include "platform/render/canvas_raycaster.h"

namespace game {

class UIClickerHost : public platform::Component {
  RS_OBJECT(UIClickerHost, platform::Component)

 public:
  platform::Ref<havrik::SimpleTrigger> onClick;
  platform::Ref<havrik::SimpleTrigger> onRaise;
  platform::Ref<havrik::SimpleTrigger> onClickMissed;
  platform::Ref<havrik::SimpleTrigger> onRaiseMissed;

  void VisitFields(platform::FieldVisitor& v) override;
  void Start() override;
  void Update() override;

  // Tells the receiver on `go` (if any) about the touch; true when it reacted.
  bool RaycastedObj(platform::TouchPhase phase, platform::SceneObject& go);
  platform::CanvasRaycaster* Raycaster() const { return GR.Get(); }

 private:
  platform::Ref<platform::CanvasRaycaster> GR;
  bool clicked = false;
};

}  // namespace game
