// A table slot that shows its source's own data: it writes its 1-based
// number into `index` and the source's name into `sourceName`, and joins the
// source's generator (GenerateMe) so that the slot's fields on underscore
// assets read the source's private copies. A source without a generator
// gets the number only.
#pragma once
#include "game/ui/ui_table_slot.h"
#include "havrik/blocks/integer_variable.h"
#include "havrik/blocks/typed_variables.h"

namespace game {

class UISlotVar : public UITableSlot {
  RS_OBJECT(UISlotVar, UITableSlot)

 public:
  platform::Ref<havrik::IntegerVariable> index;
  platform::Ref<havrik::StringVariable> sourceName;

  void VisitFields(platform::FieldVisitor& v) override;
  void Compile(int slotIndex, platform::SceneObject* source) override;
};

}  // namespace game
