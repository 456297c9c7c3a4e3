// ConfigurationElement: one target of a colour-scheme pattern with the
// values it takes, one array per data kind. The k-th value of an array
// belongs to the k-th slot of that kind in the pattern's order; seven
// cursors walk the arrays while the target is applied or captured.
//
// The target is the field matching the pattern's target type. A scene
// object target (`tarGO`, carrying a RefConnector) cannot be stored in an
// asset file, so data names it in `tarGOName` and it is looked up among
// the loaded objects (inactive templates included) each time it is needed.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/content/slot_value.h"
#include "havrik/blocks/float_variable.h"
#include "havrik/blocks/typed_variables.h"
#include "platform/object/fields.h"
#include "platform/object/scene_object.h"

namespace game {

class ColorSchemePattern;
class RefConnector;

struct ConfigurationElement {
  platform::Ref<platform::SceneObject> tarGO;
  std::string tarGOName;
  platform::Ref<platform::Material> tarMat;
  platform::Ref<havrik::ColorVariable> tarCol;
  platform::Ref<havrik::FloatVariable> tarFloat;

  std::vector<platform::Color> colorData;
  std::vector<float> floatData;
  std::vector<int32_t> intData;
  std::vector<platform::Ref<platform::Texture>> textureData;
  std::vector<platform::Ref<platform::Material>> materialData;
  std::vector<platform::Ref<platform::Sprite>> spriteData;
  std::vector<platform::Gradient> gradientData;

  platform::Ref<ColorSchemePattern> myPattern;

  void VisitFields(platform::FieldVisitor& v);

  void SetPattern(ColorSchemePattern* pattern);
  void ResetCounters() { cursors_.fill(0); }
  // Arrays sized to the pattern's slots of each kind, default values.
  void SetAllArrays();
  // Each array has exactly as many values as the pattern has slots of its kind.
  bool CheckValidity() const;
  // What does not fit, e.g. "2 colour values for 3 colour slots"; empty when valid.
  std::string Misfit() const;
  // The value for slot `elementN` at its kind's cursor (advancing it);
  // empty for a kind -1 slot or when the array has run out.
  SlotValue GetData(int elementN);
  // Stores `obj` for slot `elementN`: in the next place (advancing the
  // cursor), or over the value last read or written (`setToPrevElement`).
  void SetData(int elementN, const SlotValue& obj, bool setToPrevElement);

  void SetToGO();
  void GetFromGO();

  int Cursor(int kind) const { return cursors_[static_cast<size_t>(kind)]; }

 private:
  RefConnector* FindConnector() const;
  int KindOfSlot(int elementN) const;
  size_t ArraySize(int kind) const;
  std::string TargetName() const;

  std::array<int, kKindCount> cursors_{};  // nColor, nFloat, nInt, nTexture, nMaterial, nSprite, nGradient
};

}  // namespace game
