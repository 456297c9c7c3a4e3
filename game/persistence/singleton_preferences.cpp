/*
 * Copies values between three lists of shared variables and the preference store, with a load and
 * a save helper for each type. Awake loads only when `loadOnStart` is set; otherwise values move
 * when LoadData or SaveData is called. The variable's name is its link to the stored entry, so
 * renaming one loses its old value, and two of the same type and name share an entry.
 */
#include "game/persistence/singleton_preferences.h"

#include <optional>

#include "platform/base/preference_store.h"

namespace game {

RS_REGISTER(SingletonPreferences);

platform::PreferenceStore& SingletonPreferences::Store() const { return GetEngine().Preferences(); }

void SingletonPreferences::Awake() {
  if (loadOnStart) LoadData();
}

void SingletonPreferences::LoadData() {
  LoadFloats(floatToPersist);
  LoadInts(intToPersist);
  LoadBools(boolToPersist);
}

void SingletonPreferences::SaveData() {
  SaveFloats(floatToPersist);
  SaveInts(intToPersist);
  SaveBools(boolToPersist);
  Store().Save();
}

void SingletonPreferences::ClearData() {
  // This empties the engine's whole store, not just the keys of these lists: the GameSettings
  // switches go too and read as on again.
  Store().DeleteAll();
  for (auto& v : floatToPersist)
    if (v) v->SetValue(0.f);
  for (auto& v : intToPersist)
    if (v) v->SetValue(0);
  for (auto& v : boolToPersist)
    if (v) v->SetValue(false);
}

void SingletonPreferences::LoadFloats(const std::vector<platform::Ref<havrik::FloatVariable>>& fv) {
  platform::PreferenceStore& store = Store();
  for (auto& v : fv) {
    if (!v) continue;
    const std::string key = FloatKey(v->Name());
    // A missing key leaves the variable as it is, so a first run keeps the value it already had
    // instead of getting 0.
    if (std::optional<float> value = store.ReadFloat(key)) v->SetValue(*value);
  }
}

void SingletonPreferences::LoadInts(const std::vector<platform::Ref<havrik::IntegerVariable>>& iv) {
  platform::PreferenceStore& store = Store();
  for (auto& v : iv) {
    if (!v) continue;
    const std::string key = IntKey(v->Name());
    if (std::optional<int32_t> value = store.ReadInt(key)) v->SetValue(*value);
  }
}

void SingletonPreferences::LoadBools(const std::vector<platform::Ref<havrik::BooleanVariable>>& bv) {
  platform::PreferenceStore& store = Store();
  for (auto& v : bv) {
    if (!v) continue;
    const std::string key = BoolKey(v->Name());
    if (std::optional<int32_t> value = store.ReadInt(key)) v->SetValue(*value == 1);
  }
}

void SingletonPreferences::SaveFloats(const std::vector<platform::Ref<havrik::FloatVariable>>& fv) {
  platform::PreferenceStore& store = Store();
  // Empty list slots are skipped here as in loading, so a list may have gaps.
  for (auto& v : fv)
    if (v) store.SetFloat(FloatKey(v->Name()), v->Value());
}

void SingletonPreferences::SaveInts(const std::vector<platform::Ref<havrik::IntegerVariable>>& iv) {
  platform::PreferenceStore& store = Store();
  for (auto& v : iv)
    if (v) store.SetInt(IntKey(v->Name()), v->Value());
}

void SingletonPreferences::SaveBools(const std::vector<platform::Ref<havrik::BooleanVariable>>& bv) {
  platform::PreferenceStore& store = Store();
  for (auto& v : bv)
    if (v) store.SetInt(BoolKey(v->Name()), v->Value() ? 1 : 0);
}

}  // namespace game
