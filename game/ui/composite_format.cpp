/*
 * Formats text with numbered items such as {0,5:F1}. Parse splits the format once into pieces,
 * each a stretch of literal text with at most one item after it, and Apply can then run over them
 * repeatedly with different arguments. FormatArgText turns one argument into text by its kind. Bad
 * formats and specifiers are reported through optional outputs, and some text is still produced.
 */
#include "game/ui/composite_format.h"

#include <cctype>
#include <charconv>

#include "game/ui/invariant_number.h"

namespace game {

FormatArg FormatArg::FromColor(const platform::Color& c) {
  FormatArg a;
  a.kind = Kind::Color;
  a.v = {c.r, c.g, c.b, c.a};
  return a;
}
FormatArg FormatArg::FromVector2(glm::vec2 v) {
  FormatArg a;
  a.kind = Kind::Vector2;
  a.v = {v.x, v.y, 0, 0};
  return a;
}
FormatArg FormatArg::FromVector3(glm::vec3 v) {
  FormatArg a;
  a.kind = Kind::Vector3;
  a.v = {v.x, v.y, v.z, 0};
  return a;
}
FormatArg FormatArg::FromQuaternion(const glm::quat& q) {
  FormatArg a;
  a.kind = Kind::Quaternion;
  a.v = {q.x, q.y, q.z, q.w};
  return a;
}

namespace {

// A refused specifier sets the flag and falls back, so the value still appears. The final
// dereference relies on FormatFloat accepting fallbackSpec, which is why callers pass only fixed
// ones such as "F1".
std::string Component(float f, std::string_view spec, std::string_view fallbackSpec, bool* failed) {
  if (auto s = FormatFloat(f, spec.empty() ? fallbackSpec : spec)) return *s;
  if (failed) *failed = true;
  return *FormatFloat(f, fallbackSpec);
}

// The specifier applies to each component separately: a Vector2 of 1 and 2.5 without one gives
// "(1.0, 2.5)".
std::string Components(const FormatArg& a, int count, std::string_view open, std::string_view spec,
                       std::string_view fallbackSpec, bool* failed) {
  std::string s(open);
  for (int k = 0; k < count; ++k) {
    if (k) s += ", ";
    s += Component(a.v[k], spec, fallbackSpec, failed);
  }
  return s + ")";
}

}  // namespace

// Text and Bool ignore the specifier and don't report it as failed. Numbers fall back to their
// plain form when it doesn't fit.
std::string FormatArgText(const FormatArg& a, std::string_view spec, bool* specFailed) {
  switch (a.kind) {
    case FormatArg::Kind::Text: return a.text;
    case FormatArg::Kind::Bool: return a.b ? "True" : "False";
    case FormatArg::Kind::Int:
      if (auto s = FormatInt(a.i, spec)) return *s;
      if (specFailed) *specFailed = true;
      return FormatInteger(a.i);
    case FormatArg::Kind::Float:
      if (auto s = FormatFloat(a.f, spec)) return *s;
      if (specFailed) *specFailed = true;
      return FormatGeneral(a.f);
    case FormatArg::Kind::Color: return Components(a, 4, "RGBA(", spec, "F3", specFailed);
    case FormatArg::Kind::Vector2: return Components(a, 2, "(", spec, "F1", specFailed);
    case FormatArg::Kind::Vector3: return Components(a, 3, "(", spec, "F1", specFailed);
    case FormatArg::Kind::Quaternion: return Components(a, 4, "(", spec, "F1", specFailed);
  }
  return {};
}

// "Lv {0,3:D2}!" becomes a piece with literal "Lv ", index 0, width 3 and specifier "D2", then a
// last piece with just "!". Doubled braces go into the literal as single ones.
bool CompositeFormat::Parse(std::string_view format, std::string* error) {
  source_ = std::string(format);
  pieces_.clear();
  ok_ = false;
  // Leaves no pieces and ok_ false, so Apply prints the source text unchanged. Positions are
  // reported counting from 1.
  auto fail = [&](std::string message, size_t at) {
    if (error) *error = message + " at character " + std::to_string(at + 1);
    pieces_.clear();
    return false;
  };
  Piece current;
  size_t i = 0, n = format.size();
  while (i < n) {
    char c = format[i];
    if (c == '}') {
      if (i + 1 < n && format[i + 1] == '}') {
        current.literal.push_back('}');
        i += 2;
        continue;
      }
      return fail("a lone '}' (write \"}}\" for a brace)", i);
    }
    if (c != '{') {
      current.literal.push_back(c);
      ++i;
      continue;
    }
    if (i + 1 < n && format[i + 1] == '{') {
      current.literal.push_back('{');
      i += 2;
      continue;
    }
    size_t open = i++;
    auto skipSpaces = [&] {
      while (i < n && format[i] == ' ') ++i;
    };
    skipSpaces();
    size_t digitsStart = i;
    while (i < n && std::isdigit(static_cast<unsigned char>(format[i]))) ++i;
    if (i == digitsStart) return fail("an item without an argument index", open);
    // from_chars also reports a number too big for the index, so a long run of digits is refused
    // and doesn't wrap.
    auto [p, ec] = std::from_chars(format.data() + digitsStart, format.data() + i, current.index);
    if (ec != std::errc() || current.index > 999) return fail("an argument index out of range", open);
    skipSpaces();
    if (i < n && format[i] == ',') {
      ++i;
      skipSpaces();
      size_t w0 = i;
      if (i < n && format[i] == '-') ++i;
      while (i < n && std::isdigit(static_cast<unsigned char>(format[i]))) ++i;
      // from_chars reads the minus sign itself. An empty width or a lone '-' has no digits and
      // fails here.
      auto [pw, ecw] = std::from_chars(format.data() + w0, format.data() + i, current.width);
      if (ecw != std::errc() || current.width > 999 || current.width < -999) return fail("a bad item width", open);
      skipSpaces();
    }
    if (i < n && format[i] == ':') {
      // The specifier runs to the first '}', so it can't contain one, and doubling has no effect
      // inside an item.
      size_t close = format.find('}', i + 1);
      if (close == std::string_view::npos) return fail("an unclosed item", open);
      current.spec = std::string(format.substr(i + 1, close - i - 1));
      i = close;
    }
    if (i >= n) return fail("an unclosed item", open);
    if (format[i] != '}') return fail("an item with unexpected text", open);
    ++i;
    pieces_.push_back(std::move(current));
    // A moved-from piece keeps its index and width, so it needs a reset or they would carry over
    // to the following text.
    current = Piece{};
  }
  // Holds the text after the last item. It is added even when empty, so an empty format parses
  // successfully.
  pieces_.push_back(std::move(current));
  ok_ = true;
  return true;
}

void CompositeFormat::Apply(std::span<const FormatArg> args, std::string& out, std::string* firstProblem) const {
  if (!ok_) {
    out += source_;
    return;
  }
  for (const Piece& p : pieces_) {
    out += p.literal;
    if (p.index < 0) continue;
    if (p.index >= static_cast<int>(args.size())) {
      // Only the first problem is kept, and only if the caller passes an empty string. The item
      // prints nothing and the rest goes on.
      if (firstProblem && firstProblem->empty())
        *firstProblem = "item {" + std::to_string(p.index) + "} has no argument (" + std::to_string(args.size()) + " given)";
      continue;
    }
    bool specFailed = false;
    std::string text = FormatArgText(args[static_cast<size_t>(p.index)], p.spec, &specFailed);
    if (specFailed && firstProblem && firstProblem->empty())
      *firstProblem = "specifier \"" + p.spec + "\" does not fit argument " + std::to_string(p.index);
    // A positive width pads on the left and a negative one on the right: "7" becomes "  7" at 3
    // and "7  " at -3. Longer text isn't cut.
    size_t width = static_cast<size_t>(p.width < 0 ? -p.width : p.width);
    if (text.size() < width && p.width > 0) out.append(width - text.size(), ' ');
    out += text;
    if (text.size() < width && p.width < 0) out.append(width - text.size(), ' ');
  }
}

}  // namespace game
