// GameplayManager: the debug panel. Eight triggers from the panel's buttons
// show or hide the backdrop and the interface, step through the colour
// schemes and the levels, and fix a scheme or the level number; four texts
// show the switches. Every change is saved at once. DebugPanel() is invoked
// by the scene (once) to wire the buttons.
//
// The interface root (the parent of `mainMenu`) stands at its authored
// place while `activeInterface` is on and 1500 units to the right while it
// is off. The authored place is remembered on the root itself the first
// time the panel touches it, so the panel can put the root back after a
// restart with the interface switched off.
//
// The handlers are free functions acting on the scene's manager, so wiring
// the panel twice subscribes each once (a delegate of the same function
// replaces the earlier one).
#include <algorithm>
#include <cstdint>
#include <limits>

#include <glm/vec2.hpp>

#include "game/content/color_scheme_so.h"
#include "game/flow/gameplay_manager.h"
#include "game/persistence/singleton_preferences.h"
#include "havrik/core/dlog.h"
#include "platform/render/rect_transform.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/ui_text.h"
#include "platform/object/scene_object.h"
#include "platform/object/transform.h"

namespace game {

namespace {

constexpr float kInterfaceShift = 1500;

// The authored place of an interface root, kept on the root.
class DebugInterfacePlace : public platform::Component {
  RS_OBJECT(DebugInterfacePlace, platform::Component)
 public:
  float onX = 0;
};
RS_REGISTER(DebugInterfacePlace);

float RootX(platform::SceneObject& root) {
  if (auto* rt = root.GetComponent<platform::RectTransform>()) return rt->anchoredPosition.x;
  return root.GetTransform().LocalPosition().x;
}
void SetRootX(platform::SceneObject& root, float x) {
  if (auto* rt = root.GetComponent<platform::RectTransform>()) {
    rt->anchoredPosition.x = x;
    return;
  }
  glm::vec3 p = root.GetTransform().LocalPosition();
  p.x = x;
  root.GetTransform().SetLocalPosition(p);
}

bool On(const platform::Ref<havrik::BooleanVariable>& v) { return v && v->Value(); }
void Set(const platform::Ref<havrik::BooleanVariable>& v, bool value) {
  if (v) v->SetValue(value);
}
bool Flip(const platform::Ref<havrik::BooleanVariable>& v) {
  Set(v, !On(v));
  return On(v);
}
void Show(const platform::Ref<platform::UIText>& t, const std::string& s) {
  if (t) t->text = s;
}

void Save(GameplayManager& gm) {
  if (SingletonPreferences* prefs = SingletonPreferences::Existing())
    prefs->SaveData();
  else
    havrik::DLog::Error("GameplayManager: no SingletonPreferences in the scene; debug switch not saved",
                        havrik::DLog::Level::Normal, &gm);
}

void OnBackOnoff() {
  GameplayManager* gm = GameplayManager::Existing();
  if (!gm) return;
  Flip(gm->activeBack);
  gm->UpdateDebugStuff();
  Save(*gm);
}

void OnInterfOnoff() {
  GameplayManager* gm = GameplayManager::Existing();
  if (!gm) return;
  bool on = Flip(gm->activeInterface);
  platform::SceneObject* menu = gm->mainMenu.Get();
  platform::Transform* rootT = menu ? menu->GetTransform().Parent() : nullptr;
  if (rootT) {
    platform::SceneObject& root = rootT->Object();
    if (!root.GetComponent<DebugInterfacePlace>()) {
      // First touch: the root stood where the switch said before the flip.
      root.AddComponent<DebugInterfacePlace>()->onX = RootX(root) - (on ? kInterfaceShift : 0);
    }
    SetRootX(root, RootX(root) + (on ? -kInterfaceShift : kInterfaceShift));
  }
  Save(*gm);
}

void StepScheme(int delta) {
  GameplayManager* gm = GameplayManager::Existing();
  if (!gm) return;
  const int32_t count = static_cast<int32_t>(gm->colorSchemes.size());
  if (count == 0) {
    havrik::DLog::Error("GameplayManager: no colour schemes to step through", havrik::DLog::Level::Normal, gm);
    return;
  }
  // Wraps both ways: the scheme before 0 is the last one.
  int32_t taken = ((gm->colorschemeN + delta) % count + count) % count;
  if (gm->schemeTaken) gm->schemeTaken->SetValue(taken);
  gm->colorschemeN = taken;
  if (ColorSchemeSO* scheme = gm->colorSchemes[static_cast<size_t>(taken)].Get())
    scheme->SetSchemeToGame();
  else
    havrik::DLog::Error("GameplayManager: colour scheme " + std::to_string(taken) + " is not set",
                        havrik::DLog::Level::Normal, gm);
  Set(gm->schemeFixed, true);
  gm->UpdateDebugStuff();
  Save(*gm);
}
void OnNextColor() { StepScheme(1); }
void OnPrevColor() { StepScheme(-1); }

void OnFixColor() {
  GameplayManager* gm = GameplayManager::Existing();
  if (!gm) return;
  if (Flip(gm->schemeFixed) && gm->schemeTaken) gm->schemeTaken->SetValue(gm->colorschemeN);
  gm->UpdateDebugStuff();
  Save(*gm);
}

void StepLevel(int delta) {
  GameplayManager* gm = GameplayManager::Existing();
  if (!gm) return;
  // Only a step down stops at level 1; a step up from a damaged number
  // below it is one step, like any other. Neither passes the last level.
  const int64_t level = int64_t{gm->levelN.Value()} + delta;
  gm->levelN.SetValue(static_cast<int32_t>(
      std::clamp<int64_t>(level, delta < 0 ? 1 : std::numeric_limits<int32_t>::min(), GameplayManager::kMaxLevel)));
  gm->UpdateDebugStuff();
  Set(gm->menuOpened, true);
  Save(*gm);
  if (havrik::SimpleTrigger* restart = gm->onRestart.Get()) restart->Raise(gm);
}
void OnNextPinata() { StepLevel(1); }
void OnPrevPinata() { StepLevel(-1); }

void OnFixPinata() {
  GameplayManager* gm = GameplayManager::Existing();
  if (!gm) return;
  Flip(gm->pinataFixed);
  gm->UpdateDebugStuff();
  Save(*gm);
}

}  // namespace

void GameplayManager::DebugPanel() {
  struct Wire {
    platform::Ref<havrik::SimpleTrigger>& trigger;
    void (*handler)();
  } wires[] = {
      {backOnoff, &OnBackOnoff},   {interfOnoff, &OnInterfOnoff}, {nextColor, &OnNextColor},
      {prevColor, &OnPrevColor},   {fixColor, &OnFixColor},       {nextPinata, &OnNextPinata},
      {prevPinata, &OnPrevPinata}, {fixPinata, &OnFixPinata},
  };
  for (const Wire& w : wires)
    if (havrik::SimpleTrigger* t = w.trigger.Get()) t->AddCallback(this, havrik::Action::Function(w.handler));
  UpdateDebugStuff();
}

void GameplayManager::UpdateDebugStuff() {
  platform::SpriteRenderer* back = fogBackground.Get();
  if (back) back->Object().SetActive(On(activeBack));
  Show(textBack, std::string("Background ") + (On(activeBack) ? "On" : "Off"));
  Show(textInterface, std::string("Interface ") + (On(activeInterface) ? "On" : "Off"));
  if (platform::SceneObject* menu = mainMenu.Get()) {
    if (platform::Transform* rootT = menu->GetTransform().Parent()) {
      platform::SceneObject& root = rootT->Object();
      auto* place = root.GetComponent<DebugInterfacePlace>();
      if (!place) {
        // Not moved by the panel yet: it stands at its authored place.
        place = root.AddComponent<DebugInterfacePlace>();
        place->onX = RootX(root);
      }
      SetRootX(root, place->onX + (On(activeInterface) ? 0 : kInterfaceShift));
    }
  }
  Show(textPinataFixed, On(pinataFixed) ? "Fixed" : "Unfixed");
  Show(textSchemeFixed, On(schemeFixed) ? "Fixed" : "Unfixed");
  if (back) {
    // A fresh private copy of the normal material drops any fog blending.
    back->SetSharedMaterial(backNormalMat.Get());
    back->GetMaterial();
  }
}

}  // namespace game
