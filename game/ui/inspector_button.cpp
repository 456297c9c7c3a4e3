/*
 * Hides its object when no inspector is available, and otherwise makes openTrig request an
 * inspector toggle; the check comes first, so a button that hides itself registers no callback.
 */
#include "game/ui/inspector_button.h"

#include "havrik/core/delegate.h"
#include "platform/inspector/inspector_hooks.h"
#include "platform/object/scene_object.h"

namespace game {

RS_REGISTER(InspectorButton);

void InspectorButton::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("openTrig", openTrig);
}

void InspectorButton::Start() {
  if (!platform::InspectorAvailable()) {
    Object().SetActive(false);
    return;
  }
  if (auto* t = openTrig.Get()) t->AddCallback(this, havrik::Action::Bind<&InspectorButton::Toggle>(this));
}

void InspectorButton::Toggle() { platform::RequestInspectorToggle(); }

}  // namespace game
