/*
 * Moves values between a target's per-kind arrays and the live objects they describe. SetToGO
 * walks the pattern's slots in order, draws each value with GetData and hands it to the slot;
 * GetFromGO makes the same walk the other way through SetData. Both rely on the cursors starting
 * at zero and on slots being visited in pattern order, because a value carries no slot number of
 * its own. CheckValidity and Misfit compare the array sizes with the pattern's slot counts.
 */
#include "game/content/configuration_element.h"

#include "game/content/color_scheme_pattern.h"
#include "game/content/ref_connector.h"
#include "havrik/core/dlog.h"
#include "platform/core/engine.h"

namespace game {

namespace {

// Applies `f` to the stored array of `kind`, whatever its element type.
template <class F>
decltype(auto) WithArray(ConfigurationElement& e, int kind, F&& f) {
  // An unlisted kind, kKindNone included, falls through to the gradients, so callers rule that out
  // first. Since the return type is deduced, `f` must return the same type for every array.
  switch (kind) {
    case kKindColor: return f(e.colorData);
    case kKindFloat: return f(e.floatData);
    case kKindInt: return f(e.intData);
    case kKindTexture: return f(e.textureData);
    case kKindMaterial: return f(e.materialData);
    case kKindSprite: return f(e.spriteData);
    default: return f(e.gradientData);
  }
}

}  // namespace

void ConfigurationElement::VisitFields(platform::FieldVisitor& v) {
  v.Field("tarGO", tarGO);
  v.Field("tarGOName", tarGOName);
  v.Field("tarMat", tarMat);
  v.Field("tarCol", tarCol);
  v.Field("tarFloat", tarFloat);
  v.Field("colorData", colorData);
  v.Field("floatData", floatData);
  v.Field("intData", intData);
  v.Field("textureData", textureData);
  v.Field("materialData", materialData);
  v.Field("spriteData", spriteData);
  v.Field("gradientData", gradientData);
  v.Field("myPattern", myPattern);
}

void ConfigurationElement::SetPattern(ColorSchemePattern* pattern) { myPattern.Reset(pattern); }

// A missing pattern and an index outside its slots both give kKindNone, which GetData and SetData
// treat as nothing to do.
int ConfigurationElement::KindOfSlot(int elementN) const {
  const ColorSchemePattern* p = myPattern.Get();
  if (!p || elementN < 0 || static_cast<size_t>(elementN) >= p->elements.size()) return kKindNone;
  return p->elements[static_cast<size_t>(elementN)].GetDataType();
}

size_t ConfigurationElement::ArraySize(int kind) const {
  auto& self = const_cast<ConfigurationElement&>(*this);
  return WithArray(self, kind, [](auto& a) { return a.size(); });
}

// Discards the stored values. Slots of colour, float, colour give two colours, one float and five
// empty arrays; without a pattern all seven end up empty.
void ConfigurationElement::SetAllArrays() {
  const ColorSchemePattern* p = myPattern.Get();
  for (int kind = 0; kind < kKindCount; ++kind) {
    const size_t n = p ? static_cast<size_t>(p->CountOfKind(kind)) : 0;
    WithArray(*this, kind, [n](auto& a) {
      using Array = std::remove_reference_t<decltype(a)>;
      a = Array(n);
    });
  }
  // Colours default to (0, 0, 0, 0), not to the type's opaque black.
  for (auto& c : colorData) c = platform::Color(0, 0, 0, 0);
}

// Without a pattern only seven empty arrays are valid.
bool ConfigurationElement::CheckValidity() const {
  const ColorSchemePattern* p = myPattern.Get();
  for (int kind = 0; kind < kKindCount; ++kind)
    if (ArraySize(kind) != static_cast<size_t>(p ? p->CountOfKind(kind) : 0)) return false;
  return true;
}

std::string ConfigurationElement::Misfit() const {
  const ColorSchemePattern* p = myPattern.Get();
  std::string out;
  for (int kind = 0; kind < kKindCount; ++kind) {
    const size_t want = static_cast<size_t>(p ? p->CountOfKind(kind) : 0);
    const size_t have = ArraySize(kind);
    if (have == want) continue;
    if (!out.empty()) out += ", ";
    out += std::to_string(have) + " " + KindName(kind) + " values for " + std::to_string(want) + " " +
           KindName(kind) + " slots";
  }
  return out;
}

SlotValue ConfigurationElement::GetData(int elementN) {
  const int kind = KindOfSlot(elementN);
  if (kind == kKindNone) return {};
  // The cursor moves even when the array has run out, so its position still counts the slots met.
  // For slots colour, float, colour, slot 2 reads colorData[1], because the float slot moved only
  // its own cursor.
  const int at = cursors_[static_cast<size_t>(kind)]++;
  return WithArray(*this, kind, [at](auto& a) -> SlotValue {
    if (static_cast<size_t>(at) >= a.size()) return {};
    return SlotValue(a[static_cast<size_t>(at)]);
  });
}

void ConfigurationElement::SetData(int elementN, const SlotValue& obj, bool setToPrevElement) {
  const int kind = KindOfSlot(elementN);
  if (kind == kKindNone) return;
  int& cursor = cursors_[static_cast<size_t>(kind)];
  if (!setToPrevElement) ++cursor;
  // The cursor stands one past the value last handled, so that value is at cursor - 1. Overwriting
  // before anything was read or written gives -1 and is ignored.
  const int at = cursor - 1;
  if (at < 0) return;
  WithArray(*this, kind, [&](auto& a) {
    using T = typename std::remove_reference_t<decltype(a)>::value_type;
    const T* value = std::get_if<T>(&obj);
    if (!value) return;  // an empty capture keeps the default
    // The cursor has already moved past a value of the wrong type, so later captures keep their
    // places; a short array grows to fit.
    if (static_cast<size_t>(at) >= a.size()) a.resize(static_cast<size_t>(at) + 1);
    a[static_cast<size_t>(at)] = *value;
  });
}

std::string ConfigurationElement::TargetName() const {
  if (tarGO) return tarGO->Name();
  if (!tarGOName.empty()) return tarGOName;
  if (tarMat) return tarMat->Name();
  if (tarCol) return tarCol->Name();
  if (tarFloat) return tarFloat->Name();
  return "(no target)";
}

// A direct object reference wins over the name, even if that object has no connector. Among
// objects of the same name the first one found is used.
RefConnector* ConfigurationElement::FindConnector() const {
  if (platform::SceneObject* go = tarGO.Get()) return go->GetComponent<RefConnector>();
  if (tarGOName.empty()) return nullptr;
  platform::Engine* engine = platform::Engine::CurrentOrNull();
  if (!engine) return nullptr;
  for (RefConnector* c : engine->FindObjectsOfType<RefConnector>(true))
    if (c->Object().Name() == tarGOName && !c->Object().DestroyPending()) return c;
  return nullptr;
}

void ConfigurationElement::SetToGO() {
  ResetCounters();
  const ColorSchemePattern* p = myPattern.Get();
  if (!p) return;
  RefConnector* connector = FindConnector();
  for (size_t i = 0; i < p->elements.size(); ++i) {
    const int kind = p->elements[i].GetDataType();
    const SlotValue value = GetData(static_cast<int>(i));
    if (kind == kKindNone) continue;
    if (KindOf(value) != kind) {
      // GetData has already advanced the cursor, hence the - 1: with one colour stored for two
      // colour slots, the second slot reports no value at 1.
      havrik::DLog::Error("Colour scheme target '" + TargetName() + "' of pattern '" + p->Name() + "': slot " +
                          std::to_string(i) + " '" + p->elements[i].propertyName + "': no " + KindName(kind) +
                          " value at " + std::to_string(Cursor(kind) - 1) + "; slot skipped");
      continue;
    }
    p->elements[i].SetData(connector, tarMat.Get(), tarCol.Get(), tarFloat.Get(), value);
  }
}

void ConfigurationElement::GetFromGO() {
  // The arrays are rebuilt before the capture, so a slot that yields nothing holds its default
  // rather than an older value.
  SetAllArrays();
  ResetCounters();
  const ColorSchemePattern* p = myPattern.Get();
  if (!p) return;
  RefConnector* connector = FindConnector();
  for (size_t i = 0; i < p->elements.size(); ++i) {
    const SlotValue value = p->elements[i].GetData(connector, tarMat.Get(), tarCol.Get(), tarFloat.Get());
    SetData(static_cast<int>(i), value, false);
  }
}

}  // namespace game
