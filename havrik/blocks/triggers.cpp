// Registration and inspection text of the payload triggers.
#include <cstdio>

#include "havrik/blocks/collision_trigger.h"
#include "havrik/blocks/simple_trigger.h"
#include "havrik/blocks/vector2_trigger.h"

namespace havrik {

RS_REGISTER(SimpleTrigger);
RS_REGISTER(CollisionTrigger);
RS_REGISTER(Vector2Trigger);

std::string CollisionTrigger::StateToString() const {
  char buf[96];
  // A normal of (0, 1, 0) reads "(0.00, 1.00, 0.00)". snprintf cuts the text to fit buf, so very
  // large components shorten it instead of overrunning the array.
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", Normal.x, Normal.y, Normal.z);
  // Without a target the line says "null" in place of the name.
  platform::SceneObject* t = Target();
  return TriggerExtended::StateToString() + "  " + (t ? t->Name() : std::string("null")) + "  " + buf;
}

std::string Vector2Trigger::StateToString() const {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f)", Position.x, Position.y);
  return TriggerExtended::StateToString() + "  " + buf;
}

}  // namespace havrik
