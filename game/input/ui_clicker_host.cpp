/*
 * Turns the touches that began or ended this frame into receiver reactions and trigger raises.
 * Start looks up the raycaster once; Update then casts each such touch, hands the objects hit to
 * RaycastedObj and gathers the answers in `clicked`. The host's own triggers come after the
 * receivers have reacted, because the missed ones depend on those answers.
 */
#include "game/input/ui_clicker_host.h"

#include <algorithm>
#include <vector>

#include "game/input/ui_clicker_reciever.h"
#include "havrik/blocks/input_helper.h"
#include "havrik/core/dlog.h"
#include "platform/object/scene_object.h"
#include "platform/object/transform.h"

namespace game {

RS_REGISTER(UIClickerHost);

namespace {
constexpr const char* kTag = "INPUT (HV)";
}

void UIClickerHost::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("onClick", onClick);
  v.Field("onRaise", onRaise);
  v.Field("onClickMissed", onClickMissed);
  v.Field("onRaiseMissed", onRaiseMissed);
}

void UIClickerHost::Start() {
  platform::Transform* parent = GetTransform().Parent();
  if (!parent) return;
  // With no raycaster on either of the two nearest ancestors GR stays empty; Update then casts
  // nothing and the touches count as missed.
  platform::CanvasRaycaster* gr = parent->Object().GetComponent<platform::CanvasRaycaster>();
  if (!gr && parent->Parent()) gr = parent->Parent()->Object().GetComponent<platform::CanvasRaycaster>();
  GR.Reset(gr);
}

bool UIClickerHost::RaycastedObj(platform::TouchPhase phase, platform::SceneObject& go) {
  auto* receiver = go.GetComponent<UIClickerReciever>();
  if (!receiver) return false;
  havrik::DLog::Log("Catched - " + go.Name(), havrik::DLog::Level::Verbose, receiver, kTag);
  return receiver->React(phase);
}

void UIClickerHost::Update() {
  std::vector<platform::Touch> touches = havrik::InputHelper::GetTouches();
  if (touches.empty()) return;
  clicked = false;
  std::vector<platform::SceneObject*> told;
  for (const platform::Touch& touch : touches) {
    bool began = touch.phase == platform::TouchPhase::Began;
    bool ended = touch.phase == platform::TouchPhase::Ended;
    if (!began && !ended) continue;
    havrik::DLog::Log("Clicked", havrik::DLog::Level::UltraVerbose, this, kTag);
    if (platform::CanvasRaycaster* gr = GR.Get()) {
      // The list is per touch: two fingers on one element are each delivered, while one finger
      // over three of its graphics is delivered once.
      told.clear();
      for (const platform::CanvasHit& hit : gr->Raycast(touch.position)) {
        if (std::find(told.begin(), told.end(), hit.object) != told.end()) continue;
        told.push_back(hit.object);
        // Every receiver under the finger is told, so no short cut here.
        bool reacted = RaycastedObj(touch.phase, *hit.object);
        clicked = clicked || reacted;
      }
    }
    if (began && onClick) onClick->Raise(this);
    if (ended && onRaise) onRaise->Raise(this);
    // If two touches begin in one frame, the first on a receiver that reacts and the second on
    // nothing, onClick is raised twice and onClickMissed not at all. In the reverse order the miss
    // is raised.
    if (began && onClickMissed && !clicked) onClickMissed->Raise(this);
    if (ended && onRaiseMissed && !clicked) onRaiseMissed->Raise(this);
  }
}

}  // namespace game
