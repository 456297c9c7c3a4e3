// The text is scanned into spans (where each value, key and member sits),
// the change is turned into a list of splices, and the splices are applied
// from the back so that the earlier offsets stay true.
#include "platform/inspector/json_text_edit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace platform {
namespace {

using nlohmann::json;

// Holds offsets into the scanned text, not the text itself, so a tree is valid only until that
// text changes. Each node owns its children.
struct Node {
  size_t begin = 0, end = 0;  // the value's text, [begin, end)
  char kind = 0;              // '{', '[' or 'v' (any other value)
  struct Member {
    std::string key;
    // Offset of the key's opening quote; its line gives the indentation for members added later.
    size_t keyBegin = 0;
    std::unique_ptr<Node> value;
  };
  std::vector<Member> members;                 // '{'
  std::vector<std::unique_ptr<Node>> elements;  // '['
};

// A recursive descent over the text in which at_ only moves forward. Failure at any depth comes
// back as null, so the caller gets either a tree of the whole document or nothing.
class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}
  // Anything but white space after the first value fails the scan.
  std::unique_ptr<Node> Document() {
    auto n = Value(0);
    if (!n) return nullptr;
    Space();
    return at_ == s_.size() ? std::move(n) : nullptr;
  }

 private:
  void Space() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\r' || s_[at_] == '\n')) ++at_;
  }
  // Moves past one quoted string. A backslash is stepped over together with the character after
  // it, so an escaped quote does not end the string. The decoded text is produced only when out is
  // given, as for keys; string values need just their span.
  bool String(std::string* out) {
    if (at_ >= s_.size() || s_[at_] != '"') return false;
    size_t start = at_++;
    while (at_ < s_.size() && s_[at_] != '"') at_ += s_[at_] == '\\' ? 2 : 1;
    if (at_ >= s_.size()) return false;
    ++at_;
    if (out) {
      // Keys are compared decoded: the real parser does the decoding.
      try {
        *out = json::parse(s_.substr(start, at_ - start)).get<std::string>();
      } catch (const json::exception&) {
        return false;
      }
    }
    return true;
  }
  std::unique_ptr<Node> Value(int depth) {
    // Bounds the recursion, so extremely deep nesting fails the scan instead of exhausting the
    // stack.
    if (depth > 512) return nullptr;
    Space();
    if (at_ >= s_.size()) return nullptr;
    auto n = std::make_unique<Node>();
    n->begin = at_;
    const char c = s_[at_];
    if (c == '{') {
      n->kind = '{';
      ++at_;
      Space();
      if (at_ < s_.size() && s_[at_] == '}') {
        n->end = ++at_;
        return n;
      }
      while (true) {
        Space();
        Node::Member m;
        m.keyBegin = at_;
        if (!String(&m.key)) return nullptr;
        Space();
        if (at_ >= s_.size() || s_[at_] != ':') return nullptr;
        ++at_;
        m.value = Value(depth + 1);
        if (!m.value) return nullptr;
        n->members.push_back(std::move(m));
        Space();
        if (at_ < s_.size() && s_[at_] == ',') {
          ++at_;
          continue;
        }
        if (at_ < s_.size() && s_[at_] == '}') break;
        return nullptr;
      }
      n->end = ++at_;
      return n;
    }
    if (c == '[') {
      n->kind = '[';
      ++at_;
      Space();
      if (at_ < s_.size() && s_[at_] == ']') {
        n->end = ++at_;
        return n;
      }
      while (true) {
        auto e = Value(depth + 1);
        if (!e) return nullptr;
        n->elements.push_back(std::move(e));
        Space();
        if (at_ < s_.size() && s_[at_] == ',') {
          ++at_;
          continue;
        }
        if (at_ < s_.size() && s_[at_] == ']') break;
        return nullptr;
      }
      n->end = ++at_;
      return n;
    }
    n->kind = 'v';
    if (c == '"') {
      if (!String(nullptr)) return nullptr;
    } else {
      // Numbers, true, false and null run up to the next separator, closing bracket or white
      // space. Replace parses the span when it needs the value.
      while (at_ < s_.size() && s_[at_] != ',' && s_[at_] != '}' && s_[at_] != ']' && s_[at_] != ' ' &&
             s_[at_] != '\n' && s_[at_] != '\r' && s_[at_] != '\t')
        ++at_;
    }
    n->end = at_;
    return n;
  }

  std::string_view s_;
  size_t at_ = 0;
};

// Replaces [begin, end) of the original text; equal offsets make it a pure insertion.
struct Splice {
  size_t begin, end;
  std::string text;
};

// Reads #RRGGBB or #RRGGBBAA into channels from 0 to 1, with alpha 1 when it is not written. Each
// pair must be two hex digits; on failure rgba may be partly filled.
bool ColorFromHex(const std::string& s, float rgba[4]) {
  if (s.size() != 7 && s.size() != 9) return false;
  if (s[0] != '#') return false;
  rgba[3] = 1;
  for (size_t i = 0; i * 2 + 1 < s.size(); ++i) {
    unsigned v = 0;
    auto r = std::from_chars(s.data() + 1 + i * 2, s.data() + 3 + i * 2, v, 16);
    if (r.ec != std::errc() || r.ptr != s.data() + 3 + i * 2) return false;
    rgba[i] = static_cast<float>(v) / 255.f;
  }
  return true;
}

// Judges by shape alone: any list of three or four numbers counts, a position as well as a colour.
// Callers that mean a colour also look for a hex string on the other side.
bool IsColorArray(const json& v) {
  if (!v.is_array() || v.size() < 3 || v.size() > 4) return false;
  for (auto& x : v)
    if (!x.is_number()) return false;
  return true;
}

// The reverse of ColorFromHex. Channels are clamped to 0..1 and rounded, so 0.5 gives 127.5, then
// 128, written 80. A missing fourth channel counts as 1.
std::string HexOf(const json& v, bool withAlpha) {
  auto channel = [&](size_t i) {
    double x = i < v.size() ? v[i].get<double>() : 1.0;
    return static_cast<unsigned>(std::lround(std::clamp(x, 0.0, 1.0) * 255.0));
  };
  char buf[16];
  if (withAlpha)
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", channel(0), channel(1), channel(2), channel(3));
  else
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", channel(0), channel(1), channel(2));
  return buf;
}

// Leading white space of the line `pos` is on.
std::string LineIndent(std::string_view text, size_t pos) {
  size_t start = text.rfind('\n', pos == 0 ? 0 : pos - 1);
  start = start == std::string_view::npos ? 0 : start + 1;
  size_t end = start;
  while (end < text.size() && (text[end] == ' ' || text[end] == '\t')) ++end;
  return std::string(text.substr(start, end - start));
}

bool OnOneLine(std::string_view text, size_t a, size_t b) {
  return text.substr(a, b - a).find('\n') == std::string_view::npos;
}

// The indentation step of the document: the first nested member's indent
// less its object's line indent (one space when nothing shows it).
std::string IndentUnit(std::string_view text, const Node& n) {
  if (n.kind == '{')
    for (auto& m : n.members) {
      // Only a member on a later line than its object's brace shows the step: a brace on a line
      // indented by 2 and a key indented by 4 give two spaces. Otherwise the search goes on inside
      // the member's value.
      if (!OnOneLine(text, n.begin, m.keyBegin)) {
        std::string outer = LineIndent(text, n.begin), inner = LineIndent(text, m.keyBegin);
        if (inner.size() > outer.size()) return inner.substr(outer.size());
      }
      std::string u = IndentUnit(text, *m.value);
      if (!u.empty()) return u;
    }
  if (n.kind == '[')
    for (auto& e : n.elements) {
      std::string u = IndentUnit(text, *e);
      if (!u.empty()) return u;
    }
  return {};
}

// Collects splices against the unchanged text. Both the text and the tree's offsets are read while
// splices are being made, so none may be applied before the last one is collected.
class Editor {
 public:
  Editor(const std::string& text, const Node& root) : text_(text) {
    unit_ = IndentUnit(text, root);
    if (unit_.empty()) unit_ = " ";
  }
  std::vector<Splice> splices;

  // Text of `v` for a value whose line is indented by `indent`, laid out as
  // the document is (expanded with its unit when `expanded`).
  std::string Format(const json& v, const std::string& indent, bool expanded) const {
    // The dump takes a count and one fill character, so a tab-indented document gets tabs. An
    // indent of -1 gives a single line.
    std::string out = ShortestFloats(v).dump(expanded ? static_cast<int>(unit_.size()) : -1, unit_.empty() ? ' ' : unit_[0]);
    if (!expanded) {
      // A compact dump has no spaces; the files' one-line values do.
      std::string spaced;
      bool inString = false;
      for (size_t i = 0; i < out.size(); ++i) {
        char c = out[i];
        spaced += c;
        if (c == '"' && (i == 0 || out[i - 1] != '\\')) inString = !inString;
        if (!inString && (c == ',' || c == ':')) spaced += ' ';
      }
      return spaced;
    }
    // The dump indents as if it began at column zero. Every line after the first is moved right by
    // indent; the first follows its key or bracket and needs no shift.
    std::string shifted;
    for (char c : out) {
      shifted += c;
      if (c == '\n') shifted += indent;
    }
    return shifted;
  }

  // Goes down as far as the old and new values have the same shape, so that only the parts that
  // differ are rewritten and the rest keeps its layout.
  void Replace(const Node& n, const json& value) {
    json old;
    try {
      old = json::parse(std::string_view(text_).substr(n.begin, n.end - n.begin));
    } catch (const json::exception&) {
      old = nullptr;
    }
    // An equal value leaves its text alone, even when it is spelled differently, such as 1.0 for 1
    // or a hex string for a colour list.
    if (SameJsonValue(old, value)) return;
    // Members of the file's object that value does not mention stay as they are. An empty object
    // is not merged but replaced whole, so Insert never places two first members between the same
    // braces.
    if (n.kind == '{' && value.is_object() && !n.members.empty()) {
      for (auto& [key, v] : value.items()) {
        const Node::Member* m = Find(n, key);
        if (m)
          Replace(*m->value, v);
        else
          Insert(n, key, v);
      }
      return;
    }
    // Lists of equal length are changed element by element. A changed length, or a list of three
    // or four numbers, is rewritten whole.
    if (n.kind == '[' && value.is_array() && value.size() == n.elements.size() && !IsColorArray(value)) {
      for (size_t i = 0; i < value.size(); ++i) Replace(*n.elements[i], value[i]);
      return;
    }
    std::string textOf;
    if (old.is_string() && !old.get<std::string>().empty() && old.get<std::string>()[0] == '#' && IsColorArray(value)) {
      // A hex colour stays a hex colour. Alpha is written when the old string had it or the new
      // one is below 1: #FF0000 set to [0, 1, 0, 0.5] becomes #00FF0080.
      const bool alpha = old.get<std::string>().size() == 9 || (value.size() == 4 && value[3].get<double>() < 1.0);
      textOf = json(HexOf(value, alpha)).dump();
    } else {
      // The new text spans lines if the old did. A plain value that turns into a non-empty list or
      // object does so too, provided the document has line breaks at all.
      const bool expanded = !OnOneLine(text_, n.begin, n.end) || (n.kind == 'v' && value.is_structured() &&
                                                                   !value.empty() && Expanded());
      textOf = Format(value, LineIndent(text_, n.begin), expanded);
    }
    splices.push_back({n.begin, n.end, std::move(textOf)});
  }

  void Insert(const Node& object, const std::string& key, const json& value) {
    const std::string member = json(key).dump() + ": ";
    if (object.members.empty()) {
      const std::string outer = LineIndent(text_, object.begin);
      const std::string inner = outer + unit_;
      // The splice covers everything between the braces, so white space there is dropped. The
      // member goes one step deeper than the object's line and the closing brace returns to that
      // line's indentation.
      splices.push_back({object.begin + 1, object.end - 1,
                         "\n" + inner + member + Format(value, inner, Expanded()) + "\n" + outer});
      return;
    }
    const Node::Member& last = object.members.back();
    // An object on one line stays on one line: {"a": 1} becomes {"a": 1, "b": 2}.
    if (OnOneLine(text_, object.begin, object.end)) {
      splices.push_back({last.value->end, last.value->end, ", " + member + Format(value, "", false)});
      return;
    }
    const std::string indent = LineIndent(text_, last.keyBegin);
    splices.push_back({last.value->end, last.value->end, ",\n" + indent + member + Format(value, indent, true)});
  }

  static const Node::Member* Find(const Node& n, const std::string& key) {
    for (auto& m : n.members)
      if (m.key == key) return &m;
    return nullptr;
  }

 private:
  bool Expanded() const { return text_.find('\n') != std::string::npos; }
  const std::string& text_;
  std::string unit_;
};

// Splits a JSON pointer and undoes its escapes, ~1 for a slash and ~0 for a tilde: "/cues/3/a~1b"
// gives "cues", "3" and "a/b". An empty pointer gives no tokens and so means the whole document.
std::vector<std::string> Tokens(std::string_view pointer) {
  std::vector<std::string> out;
  if (pointer.empty()) return out;
  size_t at = 1;
  while (true) {
    size_t next = pointer.find('/', at);
    std::string_view raw = pointer.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at);
    std::string token;
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '~' && i + 1 < raw.size()) {
        token += raw[i + 1] == '1' ? '/' : '~';
        ++i;
      } else {
        token += raw[i];
      }
    }
    out.push_back(std::move(token));
    if (next == std::string_view::npos) break;
    at = next + 1;
  }
  return out;
}

// Takes plain decimal digits only: "0" and "12" pass, while "", "03", "-1" and "3x" do not.
bool ParseIndex(const std::string& t, size_t& out) {
  if (t.empty() || (t.size() > 1 && t[0] == '0')) return false;
  auto r = std::from_chars(t.data(), t.data() + t.size(), out);
  return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

}  // namespace

// Rewrites numbers so that values which came from floats are written briefly; lists and objects
// are rebuilt with their contents treated the same way.
json ShortestFloats(const json& value) {
  if (value.is_number_float()) {
    const double d = value.get<double>();
    const float f = static_cast<float>(d);
    // Only a double that is exactly some float is shortened. Others, such as a double field's 0.1,
    // carry more precision than a float and are returned unchanged.
    if (std::isfinite(d) && static_cast<double>(f) == d) {
      // The fewest digits that read back as the same float (the browser
      // build's library has no floating-point to_chars).
      double shortest = d;
      char buf[32];
      // The widened 0.1f already reads back from the one-digit "0.1". Nine significant digits are
      // enough for any float, so the loop always ends on a match.
      for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(f));
        shortest = std::strtod(buf, nullptr);
        if (static_cast<float>(shortest) == f) break;
      }
      // Whole numbers become integers, so 2.0 is written as 2. The bound keeps the cast well
      // inside the range of int64_t.
      if (shortest == std::floor(shortest) && std::fabs(shortest) < 1e15) return static_cast<int64_t>(shortest);
      return shortest;
    }
    return value;
  }
  if (value.is_array()) {
    json out = json::array();
    for (auto& e : value) out.push_back(ShortestFloats(e));
    return out;
  }
  if (value.is_object()) {
    json out = json::object();
    for (auto& [k, v] : value.items()) out[k] = ShortestFloats(v);
    return out;
  }
  return value;
}

// Equality as the engine's fields would see it, looser than the == of JSON. Replace relies on it
// to leave unchanged values untouched.
bool SameJsonValue(const json& a, const json& b) {
  if (a.is_number() && b.is_number()) {
    if (a.is_number_integer() && b.is_number_integer()) return a.get<int64_t>() == b.get<int64_t>();
    // Compared as floats, so 0.1 in a file equals the widened 0.1f from a field, and the integer 1
    // equals 1.0.
    return static_cast<float>(a.get<double>()) == static_cast<float>(b.get<double>());
  }
  float rgba[4];
  if (a.is_string() && IsColorArray(b) && ColorFromHex(a.get<std::string>(), rgba)) {
    for (size_t i = 0; i < 4; ++i) {
      const double x = i < b.size() ? b[i].get<double>() : 1.0;
      // Half a step of an 8-bit channel plus a little slack for rounding: 0.5 matches 80, which is
      // 128/255 or about 0.50196.
      if (std::fabs(x - rgba[i]) > 0.51 / 255.0) return false;
    }
    return true;
  }
  // Swapped so that the string comes first. The second call has a list on the right and cannot
  // swap again.
  if (b.is_string() && IsColorArray(a)) return SameJsonValue(b, a);
  if (a.is_array() && b.is_array()) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!SameJsonValue(a[i], b[i])) return false;
    return true;
  }
  if (a.is_object() && b.is_object()) {
    // With equal sizes, finding each key of a in b is enough to show that both have the same keys;
    // their order does not matter.
    if (a.size() != b.size()) return false;
    for (auto& [k, v] : a.items()) {
      auto it = b.find(k);
      if (it == b.end() || !SameJsonValue(v, *it)) return false;
    }
    return true;
  }
  return a == b;
}

// Walks the pointer down the scanned tree, lets the Editor collect splices and applies them at the
// end. Every failure returns before that, so text is unchanged whenever the result is false.
bool SetJsonText(std::string& text, std::string_view pointer, const json& value, std::string& error) {
  std::unique_ptr<Node> root = Scanner(text).Document();
  if (!root) {
    error = "the file does not read as JSON";
    return false;
  }
  Editor editor(text, *root);
  const std::vector<std::string> tokens = Tokens(pointer);
  const Node* at = root.get();
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    if (at->kind == '{') {
      const Node::Member* m = Editor::Find(*at, t);
      if (!m) {
        // The rest of the path does not exist yet: one member holds it all.
        json nested = value;
        // Wraps from the innermost name outwards: for "/a/b/c" with "b" missing, the value becomes
        // {"c": value} and is inserted into "a" under the key "b".
        for (size_t j = tokens.size(); j-- > i + 1;) nested = json{{tokens[j], nested}};
        editor.Insert(*at, t, nested);
        at = nullptr;
        break;
      }
      at = m->value.get();
    } else if (at->kind == '[') {
      size_t index = 0;
      // An index equal to the length is let through, as it means appending; anything beyond would
      // leave a gap.
      if (!ParseIndex(t, index) || index > at->elements.size()) {
        error = "no element " + t + " in the list at " + std::string(pointer);
        return false;
      }
      if (index == at->elements.size()) {
        // A new element has nothing inside it yet, so the path has to end there.
        if (i + 1 != tokens.size()) {
          error = "no element " + t + " in the list at " + std::string(pointer);
          return false;
        }
        // Appended after the last element, laid out like it.
        if (at->elements.empty()) {
          editor.splices.push_back({at->begin + 1, at->end - 1, editor.Format(value, "", false)});
        } else {
          const Node& last = *at->elements.back();
          const bool expanded = !OnOneLine(text, at->begin, at->end);
          const std::string indent = LineIndent(text, last.begin);
          editor.splices.push_back(
              {last.end, last.end, (expanded ? ",\n" + indent : std::string(", ")) + editor.Format(value, indent, expanded)});
        }
        at = nullptr;
        break;
      }
      at = at->elements[index].get();
    } else {
      error = "the value at " + std::string(pointer) + " runs through a value that holds no fields";
      return false;
    }
  }
  // Null here means the value was inserted or appended above and there is no old text to replace.
  if (at) editor.Replace(*at, value);
  // An insertion after an object's last value starts at that value's end, beyond its begin, so it
  // is applied first and the value's own offsets still hold when its turn comes.
  std::sort(editor.splices.begin(), editor.splices.end(), [](const Splice& a, const Splice& b) { return a.begin > b.begin; });
  for (const Splice& s : editor.splices) text.replace(s.begin, s.end - s.begin, s.text);
  return true;
}

}  // namespace platform
