// A scanner over JSON text that records each value's starting line. It
// checks only what it needs to find its way; the document is parsed (and
// refused) by the real parser first.
#include "platform/scene/json_lines.h"

#include "platform/base/content_file.h"

namespace platform {
namespace {

class Scanner {
 public:
  Scanner(std::string_view text, std::unordered_map<std::string, int>& out) : s_(text), out_(out) {}

  bool Run() {
    std::string pointer;
    if (!Value(pointer, 0)) return false;
    Space();
    return at_ == s_.size();
  }

 private:
  void Space() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\r' || s_[at_] == '\n')) {
      if (s_[at_] == '\n') ++line_;
      ++at_;
    }
  }

  bool String(std::string* out) {
    if (at_ >= s_.size() || s_[at_] != '"') return false;
    ++at_;
    while (at_ < s_.size() && s_[at_] != '"') {
      if (s_[at_] == '\\') {
        if (++at_ >= s_.size()) return false;
        // Keys with escapes other than these are rare enough to be looked up
        // by their raw text; a miss falls back to the enclosing value's line.
        const char c = s_[at_];
        if (out) *out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'u' ? '?' : c;
        if (c == 'u') at_ += 4;
        ++at_;
        continue;
      }
      if (out) *out += s_[at_];
      ++at_;
    }
    if (at_ >= s_.size()) return false;
    ++at_;
    return true;
  }

  bool Value(const std::string& pointer, int depth) {
    if (depth > kMaxJsonNesting) return false;
    Space();
    if (at_ >= s_.size()) return false;
    out_.emplace(pointer, line_);
    const char c = s_[at_];
    if (c == '{') {
      ++at_;
      Space();
      if (at_ < s_.size() && s_[at_] == '}') return ++at_, true;
      for (;;) {
        Space();
        const int keyLine = line_;
        std::string key;
        if (!String(&key)) return false;
        Space();
        if (at_ >= s_.size() || s_[at_] != ':') return false;
        ++at_;
        const std::string child = pointer + "/" + JsonLineIndex::Token(key);
        if (!Value(child, depth + 1)) return false;
        out_[child] = keyLine;
        Space();
        if (at_ < s_.size() && s_[at_] == ',') { ++at_; continue; }
        if (at_ < s_.size() && s_[at_] == '}') return ++at_, true;
        return false;
      }
    }
    if (c == '[') {
      ++at_;
      Space();
      if (at_ < s_.size() && s_[at_] == ']') return ++at_, true;
      for (size_t i = 0;; ++i) {
        if (!Value(pointer + "/" + std::to_string(i), depth + 1)) return false;
        Space();
        if (at_ < s_.size() && s_[at_] == ',') { ++at_; continue; }
        if (at_ < s_.size() && s_[at_] == ']') return ++at_, true;
        return false;
      }
    }
    if (c == '"') return String(nullptr);
    // A number, true, false or null: up to the next delimiter.
    const size_t start = at_;
    while (at_ < s_.size() && s_[at_] != ',' && s_[at_] != '}' && s_[at_] != ']' && s_[at_] != ' ' && s_[at_] != '\n' &&
           s_[at_] != '\r' && s_[at_] != '\t')
      ++at_;
    return at_ > start;
  }

  std::string_view s_;
  std::unordered_map<std::string, int>& out_;
  size_t at_ = 0;
  int line_ = 1;
};

}  // namespace

JsonLineIndex::JsonLineIndex(std::string_view text) {
  if (!Scanner(text, lines_).Run()) lines_.clear();
}

std::string JsonLineIndex::Token(std::string_view key) {
  std::string t;
  for (char c : key) {
    if (c == '~') t += "~0";
    else if (c == '/') t += "~1";
    else t += c;
  }
  return t;
}

int JsonLineIndex::Line(std::string_view pointer) const {
  if (lines_.empty()) return 0;
  std::string p(pointer);
  for (;;) {
    if (auto it = lines_.find(p); it != lines_.end()) return it->second;
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos) return 0;
    p.resize(slash);
  }
}

}  // namespace platform
