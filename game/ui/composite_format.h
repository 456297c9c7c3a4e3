// Format strings with indexed items, as designers write them in label data:
//   "Level {0}"  "{0:N0} coins"  "{1,6:F2}"  "{{literal braces}}"
// {n} inserts argument n, {n:spec} formats it with a number specifier (see
// invariant_number.h), {n,w} pads it to w characters (right aligned; a
// negative w aligns left). "{{" and "}}" are literal braces. Texts and
// booleans ignore the specifier; colours, vectors and quaternions apply it
// to each component ("F3" for colours and "F1" for vectors when none).
//
// A format string is parsed once (Parse) and applied many times. Errors (a
// lone brace, an unclosed item, a bad index or width) are reported by
// Parse; an index past the arguments is reported by Apply and inserts
// nothing. All text is in the invariant culture.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/base/color.h"

namespace game {

struct FormatArg {
  enum class Kind { Text, Bool, Int, Float, Color, Vector2, Vector3, Quaternion };
  Kind kind = Kind::Text;
  std::string text;
  bool b = false;
  int32_t i = 0;
  float f = 0;
  glm::vec4 v{0.f};  // colour r, g, b, a; vectors x, y(, z); quaternion x, y, z, w

  static FormatArg Text(std::string s) { FormatArg a; a.text = std::move(s); return a; }
  static FormatArg Bool(bool v) { FormatArg a; a.kind = Kind::Bool; a.b = v; return a; }
  static FormatArg Int(int32_t v) { FormatArg a; a.kind = Kind::Int; a.i = v; return a; }
  static FormatArg Float(float v) { FormatArg a; a.kind = Kind::Float; a.f = v; return a; }
  static FormatArg FromColor(const platform::Color& c);
  static FormatArg FromVector2(glm::vec2 v);
  static FormatArg FromVector3(glm::vec3 v);
  static FormatArg FromQuaternion(const glm::quat& q);
};

// The text of one argument for a specifier ("" for its default). A number
// specifier that does not fit the value (D on a float) falls back to the
// value's default text and sets `specFailed`.
std::string FormatArgText(const FormatArg& arg, std::string_view spec, bool* specFailed = nullptr);

class CompositeFormat {
 public:
  // Parses `format`; on failure returns false with `error` set, and Apply
  // then gives the format string itself.
  bool Parse(std::string_view format, std::string* error = nullptr);
  const std::string& Source() const { return source_; }
  bool Ok() const { return ok_; }

  // Appends the formatted text to `out`. `firstProblem` (if given) receives
  // the first problem met: an index past the arguments or a specifier that
  // does not fit its value.
  void Apply(std::span<const FormatArg> args, std::string& out, std::string* firstProblem = nullptr) const;

 private:
  struct Piece {
    std::string literal;  // text before the item
    int index = -1;       // -1: no item (the trailing text)
    int width = 0;
    std::string spec;
  };
  std::string source_;
  std::vector<Piece> pieces_;
  bool ok_ = false;
};

}  // namespace game
