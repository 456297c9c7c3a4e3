// A label that turns shared variables into text: money counters, level
// numbers and other read-outs. A Simple label shows one variable between a
// prefix and a postfix; a Complex label fills `formatString` (indexed items,
// see composite_format.h) with the variables of `dataArray`. Floats can be
// cut to `precisionPoint` decimals (ClampFloat) and, in Complex labels,
// abbreviated with unit suffixes (NumberReduction). The text goes into
// `result` first and then into every text display on `target` (or on the
// label's own object): a canvas text and a world text.
//
// All numbers are written in the invariant culture (point for decimals,
// comma for groups) whatever the machine's locale.
//
// Lifecycle: OnEnable acts like a frame update; Start caches the displays
// (so the first enabling rebuilds `result` only); Update refreshes when
// `updateEveryFrame`. Missing variables give empty text, missing displays
// are skipped. A malformed format string shows as written and is logged
// once per label.
#pragma once
#include <string>
#include <vector>

#include "game/ui/composite_format.h"
#include "havrik/blocks/typed_references.h"
#include "havrik/core/script_obj_variable.h"
#include "platform/object/component.h"
#include "platform/render/text_mesh.h"
#include "platform/render/ui_text.h"
#include "platform/object/scene_object.h"

namespace game {

enum class LabelType : int32_t { Simple = 0, Complex = 1 };

// The float text of a label: `number` cut (not rounded) to `precisionPoint`
// decimals in single precision, zero decimals held back unless `addZeros`.
// Negative numbers are cut like their magnitude and carry a "-" when any
// digit other than zero shows.
std::string ClampFloatText(float number, int precisionPoint, bool addZeros);

class UIDynamicLabel : public platform::Component {
  RS_OBJECT(UIDynamicLabel, platform::Component)

 public:
  LabelType labelType = LabelType::Simple;
  platform::Ref<havrik::ScriptObj_Variable> data;
  havrik::StringReference result;
  havrik::StringReference prefix;
  havrik::StringReference postfix;
  std::string formatString;
  std::vector<platform::Ref<havrik::ScriptObj_Variable>> dataArray;
  int32_t precisionPoint = -1;
  bool addZeros = false;
  bool updateEveryFrame = true;
  bool bigNumberReduction = false;
  std::vector<float> steps;
  std::vector<std::string> stepPrefixes;
  float tolerance = 1;
  platform::Ref<platform::SceneObject> target;

  void VisitFields(platform::FieldVisitor& v) override;
  void OnEnable() override;
  void Start() override;
  void Update() override;

  // Rebuilds `result` from the variables, then writes it to the displays.
  void UpdateText();
  // Simple: prefix + s + postfix. Complex: formatString with s as {0}.
  void SetString(const std::string& s);
  void GetStringFromBool(bool v);
  void GetStringFromInt(int32_t v);
  void GetStringFromFloat(float v);
  void GetStringFromString(const std::string& v);
  void GetStringFromColor(const platform::Color& v);
  void GetStringFromVector2(glm::vec2 v);
  void GetStringFromVector3(glm::vec3 v);
  void GetStringFromQuaternion(const glm::quat& v);

  void UpdateResultString();
  void UpdateTextGraphics();
  std::string GetStringFromVariable(havrik::ScriptObj_Variable* VR) const;
  FormatArg GetObjectFromVariable(havrik::ScriptObj_Variable* VR);
  std::string ClampFloat(float number) const { return ClampFloatText(number, precisionPoint, addZeros); }
  // Divides `number` by each step it exceeds (after dividing by
  // `tolerance`); `postfix` is the suffix of the last step applied. Steps
  // past the end of `stepPrefixes` are not applied (logged once).
  void NumberReduction(float number, float& resNumber, std::string& postfix);

 private:
  std::string FloatText(float f) const;  // ClampFloat or the general format
  void ApplyFormat(std::span<const FormatArg> args);

  platform::Ref<platform::UIText> uiText_;
  platform::Ref<platform::TextMesh> textMesh_;
  CompositeFormat parsed_;
  bool parsedOnce_ = false;
  std::string reported_;  // the problem last logged, so each is logged once
  std::vector<FormatArg> args_;
  std::string scratch_;
  bool reportedShortPrefixes_ = false;
};

}  // namespace game

RS_ENUM_NAMES(game::LabelType, {"Simple", 0}, {"Complex", 1});
