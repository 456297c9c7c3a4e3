/*
 * Notes the raiser before the base class walks the callbacks, and formats the current game time
 * with that raiser's name.
 */
#include "havrik/core/trigger_extended.h"

#include <cstdio>

#include "platform/core/engine.h"

namespace havrik {

bool TriggerExtended::CouldBeRaised(const platform::Component* mono) {
  if (!mono) return true;
  return mono->Enabled() && mono->Object().ActiveInHierarchy();
}

void TriggerExtended::_Raise(platform::Component* mono) {
  // Set before the base walk so callbacks read this raise's author; a null mono clears the
  // previous one.
  authorMono_.Reset(mono);
  authorGO_.Reset(mono ? &mono->Object() : nullptr);
  Trigger::_Raise(mono);
}

std::string TriggerExtended::TimeText() {
  platform::Engine* e = platform::Engine::CurrentOrNull();
  char buf[32];
  // A time of 12.3456 gives "12.346"; without an engine the text is "0.000".
  std::snprintf(buf, sizeof buf, "%.3f", e ? e->GetTime().GameTime() : 0.0);
  return buf;
}

std::string TriggerExtended::StateToString() const {
  std::string s = TimeText();
  if (platform::SceneObject* go = AuthorGO())
    s += "   " + go->Name();
  else
    s += "   name=null";
  return s;
}

}  // namespace havrik
