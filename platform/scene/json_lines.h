// Where the values of a JSON text start, by JSON pointer ("/objects/2/
// components/0/fields/speed"), so that errors found in a parsed document can
// name the line a designer has to open. nlohmann's values keep no position.
#pragma once
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform {

class JsonLineIndex {
 public:
  JsonLineIndex() = default;
  explicit JsonLineIndex(std::string_view text);

  // 1-based line of the value at `pointer` (an object member: the line of its
  // key); a pointer past what the text holds gives its nearest enclosing
  // value's line; 0 when the text did not scan as JSON.
  int Line(std::string_view pointer) const;

  // "~" and "/" escaped as a pointer's reference token needs.
  static std::string Token(std::string_view key);

 private:
  std::unordered_map<std::string, int> lines_;
};

}  // namespace platform
