#include "game/ui/ui_slot_var.h"

#include "game/content/generate_me.h"

namespace game {

RS_REGISTER(UITableSlot);
RS_REGISTER(UISlotVar);

void UISlotVar::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("index", index);
  v.Field("sourceName", sourceName);
}

void UISlotVar::Compile(int slotIndex, platform::SceneObject* source) {
  if (index) index->SetValue(slotIndex + 1);
  GenerateMe* sourceGen = source ? source->GetComponent<GenerateMe>() : nullptr;
  if (!sourceGen) return;
  // Joined while the slot sleeps, so the new generator wakes already marked
  // external and does no walk of its own.
  platform::SceneObject& slot = Object();
  slot.SetActive(false);
  auto* gm = slot.AddComponent<GenerateMe>();
  sourceGen->AddAsExternalConnection(gm);
  slot.SetActive(true);
  if (index) index->SetValue(slotIndex + 1);  // may now be the source's copy
  if (sourceName) sourceName->SetValue(source->Name());
}

}  // namespace game
