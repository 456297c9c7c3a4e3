// The slot of a UITable: a component on the slot template that fills the
// cloned slot in for its source object (none when the table has fewer
// sources than slots).
#pragma once
#include "platform/object/component.h"
#include "platform/object/scene_object.h"

namespace game {

class UITableSlot : public platform::Component {
  RS_OBJECT(UITableSlot, platform::Component)

 public:
  virtual void Compile(int slotIndex, platform::SceneObject* source) = 0;
};

}  // namespace game
