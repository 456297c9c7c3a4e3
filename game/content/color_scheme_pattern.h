// ColorSchemePattern: what a colour scheme changes, described once: the
// kind of target and an ordered list of slots. The order is the order in
// which schemes store and apply their values.
#pragma once
#include <vector>

#include "game/content/pattern_element.h"
#include "platform/scene/asset.h"

namespace game {

class ColorSchemePattern : public platform::Asset {
  RS_OBJECT(ColorSchemePattern, platform::Asset)

 public:
  TargetType targetType = TargetType::Template_RefConnector;
  std::vector<PatternElement> elements;

  void VisitFields(platform::FieldVisitor& v) override;
  void OnEnable() override { SetOwners(); }
  // Points every slot at this pattern (call after editing `elements`).
  void SetOwners();
  // Slots of data kind `kind`.
  int CountOfKind(int kind) const;
};

}  // namespace game
