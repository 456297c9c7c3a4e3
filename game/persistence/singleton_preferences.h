// SingletonPreferences: keeps chosen shared variables across application
// starts in the engine's preference store. Keys are the variable asset's
// name plus "_floatPrefs", "_intPrefs" or "_boolPrefs"; booleans are stored
// as the integers 1 and 0 and read back as true only from 1.
#pragma once
#include <string>
#include <vector>

#include "havrik/blocks/float_variable.h"
#include "havrik/blocks/integer_variable.h"
#include "havrik/blocks/typed_variables.h"
#include "game/flow/existing_service.h"
#include "havrik/core/singleton_mono.h"

namespace platform {
class PreferenceStore;
}

namespace game {

class SingletonPreferences : public havrik::SingletonMono<SingletonPreferences> {
  RS_OBJECT(SingletonPreferences, havrik::SingletonMono<SingletonPreferences>)

 public:
  bool loadOnStart = false;
  std::vector<platform::Ref<havrik::FloatVariable>> floatToPersist;
  std::vector<platform::Ref<havrik::IntegerVariable>> intToPersist;
  std::vector<platform::Ref<havrik::BooleanVariable>> boolToPersist;

  void VisitFields(platform::FieldVisitor& v) override {
    Super::VisitFields(v);
    v.Field("loadOnStart", loadOnStart);
    v.Field("floatToPersist", floatToPersist);
    v.Field("intToPersist", intToPersist);
    v.Field("boolToPersist", boolToPersist);
  }
  void Awake() override;

  void LoadData();
  void SaveData();
  void ClearData();
  void LoadFloats(const std::vector<platform::Ref<havrik::FloatVariable>>& fv);
  void LoadInts(const std::vector<platform::Ref<havrik::IntegerVariable>>& iv);
  void LoadBools(const std::vector<platform::Ref<havrik::BooleanVariable>>& bv);
  void SaveFloats(const std::vector<platform::Ref<havrik::FloatVariable>>& fv);
  void SaveInts(const std::vector<platform::Ref<havrik::IntegerVariable>>& iv);
  void SaveBools(const std::vector<platform::Ref<havrik::BooleanVariable>>& bv);

  static std::string FloatKey(const std::string& name) { return name + "_floatPrefs"; }
  static std::string IntKey(const std::string& name) { return name + "_intPrefs"; }
  static std::string BoolKey(const std::string& name) { return name + "_boolPrefs"; }

  // The scene's store component without creating one when there is none.
  static SingletonPreferences* Existing() { return ExistingService<SingletonPreferences>(); }

 private:
  platform::PreferenceStore& Store() const;
};

}  // namespace game
