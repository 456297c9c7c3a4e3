/*
 * Formats a vector as text, passing each component separately through one conversion, so (1.5, -2)
 * gives "(1.5, -2.0)".
 */
#include "havrik/core/vector2z.h"

#include <cstdio>

namespace havrik {

std::string Vector2z::ToString() const { return ToString("%.1f"); }

std::string Vector2z::ToString(const char* format) const {
  char a[64], b[64];
  std::snprintf(a, sizeof a, format, x);
  std::snprintf(b, sizeof b, format, z);
  return std::string("(") + a + ", " + b + ")";
}

}  // namespace havrik
