/*
 * Watches touches and the secondary mouse button and shows or hides the first child object when
 * the gesture arrives. Start and Update both act through GoChange, which flips `active`, copies it
 * to the static `menuEnabled`, then deals with game time and the saved variables. Opening and
 * closing must alternate, since `t0` holds the time scale only from an opening to the next
 * closing.
 */
#include "game/input/three_fingers_enabler.h"

#include "game/persistence/singleton_preferences.h"
#include "havrik/blocks/input_helper.h"
#include "havrik/core/dlog.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/object/scene_object.h"
#include "platform/object/transform.h"

namespace game {

RS_REGISTER(ThreeFingersEnabler);

void ThreeFingersEnabler::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("pauseInMenu", pauseInMenu);
  v.Field("saveStartEnd", saveStartEnd);
  v.Field("menuOpenedStart", menuOpenedStart);
  v.Field("active", active);
  v.Field("t0", t0);
}

void ThreeFingersEnabler::Start() {
  if (menuOpenedStart.Value()) {
    GoChange();
    // Clearing the flag uses up the request, so a later Start that reads the same variable does
    // not toggle again.
    menuOpenedStart.SetValue(false);
  }
}

void ThreeFingersEnabler::Update() {
  if (!gestureAllowed) return;
  bool r = platform::Input::Current().GetMouseButtonDown(1);
  std::vector<platform::Touch> touches = havrik::InputHelper::GetTouches();
  if (touches.size() > 2) {
    if (touches[2].phase == platform::TouchPhase::Began || r) GoChange();
  } else if (r) {
    GoChange();
  }
}

void ThreeFingersEnabler::GoChange() {
  active = !active;
  menuEnabled = active;
  const auto& children = GetTransform().Children();
  if (!children.empty()) children.front()->Object().SetActive(active);
  platform::Time& time = GetEngine().GetTime();
  if (pauseInMenu) {
    if (active) {
      // Read before the zero is written; in the other order closing would restore 0 and game time
      // would stay stopped.
      t0 = time.TimeScale();
      time.SetTimeScale(0);
    } else {
      time.SetTimeScale(t0);
    }
  }
  if (saveStartEnd) {
    // The scene's store, without making a blank one that would save nothing.
    if (SingletonPreferences* prefs = SingletonPreferences::Existing()) {
      if (active) prefs->LoadData();
      else prefs->SaveData();
    } else {
      havrik::DLog::Error("ThreeFingersEnabler: saveStartEnd is on but the scene has no SingletonPreferences",
                          havrik::DLog::Level::Normal, this);
    }
  }
}

}  // namespace game
