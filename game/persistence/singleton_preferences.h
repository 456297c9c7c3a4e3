// Keeps chosen variables across runs of the game: copies their values into
// the engine's preference store ("<name>_floatPrefs", "<name>_intPrefs",
// "<name>_boolPrefs") and back. One per play scene.
#pragma once
#include <vector>

#include "havrik/blocks/float_variable.h"
#include "havrik/blocks/integer_variable.h"
#include "havrik/blocks/typed_variables.h"
#include "havrik/core/singleton_mono.h"

namespace game {

class SingletonPreferences : public havrik::SingletonMono<SingletonPreferences> {
  RS_OBJECT(SingletonPreferences, havrik::SingletonMono<SingletonPreferences>)

 public:
  bool loadOnStart = false;
  std::vector<platform::Ref<havrik::FloatVariable>> floatToPersist;
  std::vector<platform::Ref<havrik::IntegerVariable>> intToPersist;
  std::vector<platform::Ref<havrik::BooleanVariable>> boolToPersist;

  void VisitFields(platform::FieldVisitor& v) override;
  void Awake() override;

  void LoadData();
  void SaveData();
  void ClearData();
};

}  // namespace game
