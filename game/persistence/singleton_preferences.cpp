#include "game/persistence/singleton_preferences.h"

#include "platform/engine.h"
#include "platform/preference_store.h"

namespace game {

RS_REGISTER(SingletonPreferences);

void SingletonPreferences::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("loadOnStart", loadOnStart);
  v.Field("floatToPersist", floatToPersist);
  v.Field("intToPersist", intToPersist);
  v.Field("boolToPersist", boolToPersist);
}

void SingletonPreferences::Awake() {
  if (loadOnStart) LoadData();
}

void SingletonPreferences::LoadData() {
  platform::PreferenceStore& p = GetEngine().Preferences();
  for (auto& f : floatToPersist)
    if (f && p.HasKey(f->Name() + "_floatPrefs")) f->SetValue(p.GetFloat(f->Name() + "_floatPrefs"));
  for (auto& i : intToPersist)
    if (i && p.HasKey(i->Name() + "_intPrefs")) i->SetValue(p.GetInt(i->Name() + "_intPrefs"));
  for (auto& b : boolToPersist)
    if (b && p.HasKey(b->Name() + "_boolPrefs")) b->SetValue(p.GetInt(b->Name() + "_boolPrefs") == 1);
}

void SingletonPreferences::SaveData() {
  platform::PreferenceStore& p = GetEngine().Preferences();
  for (auto& f : floatToPersist)
    if (f) p.SetFloat(f->Name() + "_floatPrefs", f->Value());
  for (auto& i : intToPersist)
    if (i) p.SetInt(i->Name() + "_intPrefs", i->Value());
  for (auto& b : boolToPersist)
    if (b) p.SetInt(b->Name() + "_boolPrefs", b->Value() ? 1 : 0);
  p.Save();
}

void SingletonPreferences::ClearData() {
  GetEngine().Preferences().DeleteAll();
  for (auto& f : floatToPersist)
    if (f) f->SetValue(0);
  for (auto& i : intToPersist)
    if (i) i->SetValue(0);
  for (auto& b : boolToPersist)
    if (b) b->SetValue(false);
}

}  // namespace game
