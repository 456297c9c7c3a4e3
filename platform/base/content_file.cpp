#include "platform/base/content_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace platform {

bool ReadContentFile(const std::string& path, std::string& text, std::string& error, std::uintmax_t limit) {
  std::error_code ec;
  std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) {
    error = path + ": cannot read file: " + ec.message();
    return false;
  }
  if (size > limit) {
    error = path + ": file of " + std::to_string(size) + " bytes is larger than the limit of " + std::to_string(limit) +
            " bytes";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot read file";
    return false;
  }
  text.assign(static_cast<size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(size));
  text.resize(static_cast<size_t>(in.gcount()));
  if (in.bad()) {
    error = path + ": read error";
    return false;
  }
  // The file may have grown since its size was read.
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<size_t>(in.gcount()));
    if (text.size() > limit) {
      error = path + ": file is larger than the limit of " + std::to_string(limit) + " bytes";
      return false;
    }
  }
  return true;
}

namespace {
// Deepest nesting of arrays and objects outside strings; stops counting
// past `limit`.
int JsonNesting(const std::string& text, int limit) {
  int depth = 0, deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      if (deepest > limit) return deepest;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}
}  // namespace

bool ParseContentJson(const std::string& text, const std::string& file, nlohmann::json& out, std::string& error) {
  if (JsonNesting(text, kMaxJsonNesting) > kMaxJsonNesting) {
    error = file + ": arrays and objects nested deeper than " + std::to_string(kMaxJsonNesting) + " levels";
    return false;
  }
  out = nlohmann::json::parse(text, nullptr, false);
  if (!out.is_discarded()) return true;
  // Parse again with exceptions only to learn what and where the fault is;
  // any kind of parser error (a syntax fault, a number out of range) counts.
  try {
    nlohmann::json probe = nlohmann::json::parse(text);
    (void)probe;
    error = file + ": malformed JSON";
  } catch (const nlohmann::json::exception& e) {
    error = file + ": malformed JSON: " + e.what();
  }
  return false;
}

}  // namespace platform
