/*
 * Builds a label's text from variables and copies it to the text components on the target. In
 * Simple mode one variable's text goes between prefix and postfix; otherwise the variables of
 * dataArray become the arguments of formatString. Both ways end in `result`, which
 * UpdateTextGraphics then reads. The GetStringFrom... methods that take a plain value enter at
 * SetString and so change only `result`; the components follow at the next UpdateTextGraphics.
 */
#include "game/ui/ui_dynamic_label.h"

#include <charconv>
#include <cmath>

#include "game/ui/invariant_number.h"
#include "havrik/blocks/float_variable.h"
#include "havrik/blocks/integer_variable.h"
#include "havrik/blocks/typed_variables.h"
#include "havrik/core/dlog.h"
#include "havrik/core/framework_extensions.h"

namespace game {

RS_REGISTER(UIDynamicLabel);

using havrik::ScriptObj_Variable;

// Cuts the decimals off and does not round. Without addZeros, zeros wait in `pending` and are
// written only when a later digit needs them: 1.0625 with three places yields 0, 6, 2 and reads
// 1.062, while 2.5 with two places stays 2.5. A precisionPoint of 0 or less leaves just the whole
// part.
std::string ClampFloatText(float number, int precisionPoint, bool addZeros) {
  if (!std::isfinite(number)) return FormatGeneral(number);
  bool negative = number < 0;
  float x = std::fabs(number);
  float whole = havrik::FrameworkExtensions::Whole(x);
  char buf[64];
  // The largest float has 39 digits before the point, so the buffer holds any finite value.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<double>(whole), std::chars_format::fixed, 0);
  std::string text(buf, end);
  bool anyNonZero = whole != 0;
  if (precisionPoint > 0) {
    int pending = 0;
    bool pointWritten = false;
    for (int k = 0; k < precisionPoint; ++k) {
      // Single precision on purpose: 3.05f is 3.0499999..., which shows as 3.04.
      x = havrik::FrameworkExtensions::Fraction(x) * 10.f;
      int digit = static_cast<int>(havrik::FrameworkExtensions::Whole(x));
      if (digit == 0 && !addZeros) {
        ++pending;
        continue;
      }
      if (!pointWritten) {
        text.push_back('.');
        pointWritten = true;
      }
      text.append(static_cast<size_t>(pending), '0');
      pending = 0;
      text.push_back(static_cast<char>('0' + digit));
      anyNonZero = anyNonZero || digit != 0;
    }
  }
  // The minus depends on the digits shown, so -0.004 with two places gives no "-0".
  if (negative && anyNonZero) text.insert(text.begin(), '-');
  return text;
}

void UIDynamicLabel::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("labelType", labelType);
  v.Field("data", data);
  v.Field("result", result);
  v.Field("prefix", prefix);
  v.Field("postfix", postfix);
  v.Field("formatString", formatString);
  v.Field("dataArray", dataArray);
  v.Field("precisionPoint", precisionPoint);
  v.Field("addZeros", addZeros);
  v.Field("updateEveryFrame", updateEveryFrame);
  v.Field("bigNumberReduction", bigNumberReduction);
  v.Field("steps", steps);
  v.Field("stepPrefixes", stepPrefixes);
  v.Field("tolerance", tolerance);
  v.Field("target", target);
}

// An enabling counts as a frame: with updateEveryFrame off it changes nothing.
void UIDynamicLabel::OnEnable() { Update(); }

void UIDynamicLabel::Start() {
  // The component's own object serves when no target is set. It may carry either kind of text,
  // both or none.
  platform::SceneObject& on = target ? *target.Get() : Object();
  uiText_.Reset(on.GetComponent<platform::UIText>());
  textMesh_.Reset(on.GetComponent<platform::TextMesh>());
}

void UIDynamicLabel::Update() {
  if (updateEveryFrame) UpdateText();
}

void UIDynamicLabel::UpdateText() {
  UpdateResultString();
  UpdateTextGraphics();
}

void UIDynamicLabel::UpdateTextGraphics() {
  // Until Start has found a component `result` still changes, but nothing is drawn.
  if (!uiText_ && !textMesh_) return;
  std::string text = result.Value();
  if (platform::UIText* t = uiText_.Get()) t->text = text;
  if (platform::TextMesh* t = textMesh_.Get()) t->text = std::move(text);
}

// A precisionPoint of -1 selects the general format, so 0 is free to mean no decimals.
std::string UIDynamicLabel::FloatText(float f) const {
  return precisionPoint != -1 ? ClampFloat(f) : FormatGeneral(f);
}

// Null and unlisted types give an empty string, so a Simple label then shows just its prefix and
// postfix. bigNumberReduction is not applied on this path.
std::string UIDynamicLabel::GetStringFromVariable(ScriptObj_Variable* VR) const {
  if (!VR) return {};
  if (VR->IsA(havrik::BooleanVariable::StaticType()))
    return static_cast<havrik::BooleanVariable*>(VR)->Value() ? "True" : "False";
  if (VR->IsA(havrik::IntegerVariable::StaticType()))
    return FormatInteger(static_cast<havrik::IntegerVariable*>(VR)->Value());
  if (VR->IsA(havrik::FloatVariable::StaticType())) return FloatText(static_cast<havrik::FloatVariable*>(VR)->Value());
  if (VR->IsA(havrik::StringVariable::StaticType())) return static_cast<havrik::StringVariable*>(VR)->Value();
  // These types go through FormatArg, so they read the same here as in a format item without a
  // specifier.
  FormatArg a;
  if (VR->IsA(havrik::ColorVariable::StaticType()))
    a = FormatArg::FromColor(static_cast<havrik::ColorVariable*>(VR)->Value());
  else if (VR->IsA(havrik::Vector2Variable::StaticType()))
    a = FormatArg::FromVector2(static_cast<havrik::Vector2Variable*>(VR)->Value());
  else if (VR->IsA(havrik::Vector3Variable::StaticType()))
    a = FormatArg::FromVector3(static_cast<havrik::Vector3Variable*>(VR)->Value());
  else if (VR->IsA(havrik::QuaternionVariable::StaticType()))
    a = FormatArg::FromQuaternion(static_cast<havrik::QuaternionVariable*>(VR)->Value());
  else
    return {};
  return FormatArgText(a, {});
}

FormatArg UIDynamicLabel::GetObjectFromVariable(ScriptObj_Variable* VR) {
  // A null entry still yields an argument, so the later entries of dataArray keep their {n}
  // indexes.
  if (!VR) return FormatArg::Text({});
  if (VR->IsA(havrik::BooleanVariable::StaticType()))
    return FormatArg::Bool(static_cast<havrik::BooleanVariable*>(VR)->Value());
  if (VR->IsA(havrik::IntegerVariable::StaticType()))
    return FormatArg::Int(static_cast<havrik::IntegerVariable*>(VR)->Value());
  if (VR->IsA(havrik::FloatVariable::StaticType())) {
    float f = static_cast<havrik::FloatVariable*>(VR)->Value();
    // Reduced or clamped floats become Text, so a number specifier in formatString no longer
    // affects them. Only the Float returned last obeys one.
    if (bigNumberReduction) {
      float reduced = f;
      std::string suffix;
      NumberReduction(f, reduced, suffix);
      return FormatArg::Text(FloatText(reduced) + suffix);
    }
    if (precisionPoint != -1) return FormatArg::Text(ClampFloat(f));
    return FormatArg::Float(f);
  }
  if (VR->IsA(havrik::StringVariable::StaticType()))
    return FormatArg::Text(static_cast<havrik::StringVariable*>(VR)->Value());
  if (VR->IsA(havrik::ColorVariable::StaticType()))
    return FormatArg::FromColor(static_cast<havrik::ColorVariable*>(VR)->Value());
  if (VR->IsA(havrik::Vector2Variable::StaticType()))
    return FormatArg::FromVector2(static_cast<havrik::Vector2Variable*>(VR)->Value());
  if (VR->IsA(havrik::Vector3Variable::StaticType()))
    return FormatArg::FromVector3(static_cast<havrik::Vector3Variable*>(VR)->Value());
  if (VR->IsA(havrik::QuaternionVariable::StaticType()))
    return FormatArg::FromQuaternion(static_cast<havrik::QuaternionVariable*>(VR)->Value());
  return FormatArg::Text({});
}

// Each step divides what the earlier ones left, so steps are factors and not absolute limits. With
// steps 1000, 1000, suffixes "K", "M" and tolerance 1, 2500000 becomes 2500, then 2.5 with "M".
// The parameter `postfix` hides the label's field of that name, which stays untouched.
void UIDynamicLabel::NumberReduction(float number, float& resNumber, std::string& postfix) {
  int index = -1;
  // Keeps index within stepPrefixes. Spare suffixes are ignored without a message; missing ones
  // are logged once.
  size_t usable = std::min(steps.size(), stepPrefixes.size());
  if (usable < steps.size() && !reportedShortPrefixes_) {
    reportedShortPrefixes_ = true;
    havrik::DLog::Error("UIDynamicLabel: " + std::to_string(steps.size()) + " steps but only " +
                            std::to_string(stepPrefixes.size()) + " stepPrefixes; steps without a suffix are not applied",
                        this);
  }
  for (size_t i = 0; i < usable; ++i) {
    // Strictly greater: with tolerance 1, exactly 1000 is not divided by a step of 1000. A
    // tolerance of 10 delays that step until the number exceeds 10000.
    if (number / tolerance > steps[i]) {
      index = static_cast<int>(i);
      number /= steps[i];
    }
  }
  postfix = index >= 0 ? stepPrefixes[static_cast<size_t>(index)] : std::string();
  resNumber = number;
}

void UIDynamicLabel::ApplyFormat(std::span<const FormatArg> args) {
  // Parses again only when formatString has changed. parsedOnce_ forces the first parse even if
  // the text equals the Source() of a format that has parsed nothing yet.
  if (!parsedOnce_ || parsed_.Source() != formatString) {
    std::string error;
    parsedOnce_ = true;
    // reported_ holds the last message logged, so a problem that repeats every frame is logged
    // once until a different one replaces it.
    if (!parsed_.Parse(formatString, &error) && reported_ != error) {
      reported_ = error;
      havrik::DLog::Error("UIDynamicLabel: formatString \"" + formatString + "\": " + error, this);
    }
  }
  // Apply appends, so the previous text has to go first.
  scratch_.clear();
  std::string problem;
  parsed_.Apply(args, scratch_, &problem);
  if (!problem.empty() && reported_ != problem) {
    reported_ = problem;
    havrik::DLog::Error("UIDynamicLabel: formatString \"" + formatString + "\": " + problem, this);
  }
  result.SetValue(scratch_);
}

void UIDynamicLabel::SetString(const std::string& s) {
  if (labelType == LabelType::Simple) {
    result.SetValue(prefix.Value() + s + postfix.Value());
    return;
  }
  // In format mode the text is the sole argument, {0}; a higher index is reported as a problem.
  // The span points at this local, which outlives the call.
  FormatArg arg = FormatArg::Text(s);
  ApplyFormat(std::span<const FormatArg>(&arg, 1));
}

void UIDynamicLabel::UpdateResultString() {
  if (labelType == LabelType::Simple) {
    SetString(GetStringFromVariable(data.Get()));
    return;
  }
  args_.clear();
  // The position in dataArray is the argument's index in formatString.
  for (const auto& var : dataArray) args_.push_back(GetObjectFromVariable(var.Get()));
  ApplyFormat(args_);
}

// These setters ignore data and dataArray. With updateEveryFrame on, the next Update builds
// `result` from the variables again and replaces what they set.
void UIDynamicLabel::GetStringFromBool(bool v) { SetString(v ? "True" : "False"); }
void UIDynamicLabel::GetStringFromInt(int32_t v) { SetString(FormatInteger(v)); }
// Uses the general format whatever precisionPoint says, unlike a float read from a variable.
void UIDynamicLabel::GetStringFromFloat(float v) { SetString(FormatGeneral(v)); }
void UIDynamicLabel::GetStringFromString(const std::string& v) { SetString(v); }
void UIDynamicLabel::GetStringFromColor(const platform::Color& v) { SetString(FormatArgText(FormatArg::FromColor(v), {})); }
void UIDynamicLabel::GetStringFromVector2(glm::vec2 v) { SetString(FormatArgText(FormatArg::FromVector2(v), {})); }
void UIDynamicLabel::GetStringFromVector3(glm::vec3 v) { SetString(FormatArgText(FormatArg::FromVector3(v), {})); }
void UIDynamicLabel::GetStringFromQuaternion(const glm::quat& v) {
  SetString(FormatArgText(FormatArg::FromQuaternion(v), {}));
}

}  // namespace game
