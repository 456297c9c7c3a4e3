// A colour-scheme value in transit between a scheme's stored arrays and a
// target: one of the seven data kinds, or empty. The alternative index is
// the data kind plus one (kind -1 is empty).
#pragma once
#include <cstdint>
#include <variant>

#include "platform/base/color.h"
#include "platform/base/curve.h"
#include "platform/object/object.h"
#include "platform/render/material.h"
#include "platform/render/sprite.h"
#include "platform/render/texture.h"

namespace game {

enum SchemeDataKind : int32_t {
  kKindNone = -1,
  kKindColor = 0,
  kKindFloat = 1,
  kKindInt = 2,
  kKindTexture = 3,
  kKindMaterial = 4,
  kKindSprite = 5,
  kKindGradient = 6,
  kKindCount = 7
};

using SlotValue = std::variant<std::monostate, platform::Color, float, int32_t, platform::Ref<platform::Texture>,
                               platform::Ref<platform::Material>, platform::Ref<platform::Sprite>, platform::Gradient>;

inline int KindOf(const SlotValue& v) { return static_cast<int>(v.index()) - 1; }
// "colour", "float", ... for messages.
const char* KindName(int kind);

}  // namespace game
