// Where a text sits in its box (canvas texts) or around its origin (world
// texts): nine positions, upper-left to lower-right.
#pragma once
#include "platform/object/fields.h"

namespace platform {

enum class TextAnchor {
  UpperLeft = 0, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight
};

// Column (0 left, 1 centre, 2 right) and row (0 upper, 1 middle, 2 lower).
inline int AnchorColumn(TextAnchor a) { return static_cast<int>(a) % 3; }
inline int AnchorRow(TextAnchor a) { return static_cast<int>(a) / 3; }

}  // namespace platform

RS_ENUM_NAMES(platform::TextAnchor, {"UpperLeft", 0}, {"UpperCenter", 1}, {"UpperRight", 2},
              {"MiddleLeft", 3}, {"MiddleCenter", 4}, {"MiddleRight", 5},
              {"LowerLeft", 6}, {"LowerCenter", 7}, {"LowerRight", 8});
