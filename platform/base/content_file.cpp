#include "platform/base/content_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace platform {

bool ReadContentFile(const std::string& path, std::string& text, std::string& error, std::uintmax_t limit) {
  text.clear();
  if (path.empty()) return error = "a file with an empty name cannot be read", false;
  // O_NONBLOCK: opening a FIFO must not wait for a writer; the kind is then
  // checked on what was opened, so nothing can be swapped in between.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return error = path + ": cannot read file: " + std::strerror(errno), false;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = path + ": cannot read file: " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    const char* kind = S_ISDIR(st.st_mode)    ? "a directory"
                       : S_ISFIFO(st.st_mode) ? "a FIFO"
                       : S_ISCHR(st.st_mode)  ? "a character device"
                       : S_ISBLK(st.st_mode)  ? "a block device"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                                              : "not a regular file";
    error = path + ": cannot read file: it is " + kind + ", not a regular file";
    ::close(fd);
    return false;
  }
  const std::uintmax_t size = static_cast<std::uintmax_t>(st.st_size);
  if (size > limit) {
    error = path + ": file of " + std::to_string(size) + " bytes is larger than the limit of " + std::to_string(limit) +
            " bytes";
    ::close(fd);
    return false;
  }
  // Read until the end, not only the size seen: the file may have grown
  // since, and may not grow past the limit.
  text.reserve(static_cast<size_t>(size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = path + ": read error: " + std::strerror(errno);
      ::close(fd);
      text.clear();
      return false;
    }
    if (n == 0) break;
    if (text.size() + static_cast<size_t>(n) > limit) {
      error = path + ": file is larger than the limit of " + std::to_string(limit) + " bytes";
      ::close(fd);
      text.clear();
      return false;
    }
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

bool ReadContentBytes(const std::string& path, std::vector<unsigned char>& bytes, std::string& error,
                      std::uintmax_t limit) {
  std::string text;
  if (!ReadContentFile(path, text, error, limit)) return false;
  bytes.assign(text.begin(), text.end());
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

// The first key written twice in one object, in reading order; empty when
// there is none.
std::string FirstRepeatedKey(const std::string& text) {
  std::vector<std::unordered_set<std::string>> open;
  std::string repeated;
  auto watch = [&](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    using E = nlohmann::json::parse_event_t;
    if (event == E::object_start) open.emplace_back();
    else if (event == E::object_end && !open.empty()) open.pop_back();
    else if (event == E::key && !open.empty() && repeated.empty() && !open.back().insert(parsed.get<std::string>()).second)
      repeated = parsed.get<std::string>();
    return true;
  };
  const nlohmann::json parsed = nlohmann::json::parse(text, watch, false);
  (void)parsed;
  return repeated;
}
}  // namespace

bool ParseContentJson(const std::string& text, const std::string& file, nlohmann::json& out, std::string& error) {
  if (JsonNesting(text, kMaxJsonNesting) > kMaxJsonNesting) {
    error = file + ": arrays and objects nested deeper than " + std::to_string(kMaxJsonNesting) + " levels";
    return false;
  }
  // A key written twice in one object would keep one of the values without
  // a word: the first repeated key is reported. Keys are only counted here
  // (an object closing with fewer members than keys read holds a repeat);
  // naming the key takes a second, slower pass, on the error path alone.
  // Copying every key into a set of its object made parsing the play
  // scene's templates at start-up about a tenth slower.
  std::vector<size_t> keys;
  bool repeats = false;
  auto count = [&](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    using E = nlohmann::json::parse_event_t;
    if (event == E::object_start) keys.push_back(0);
    else if (event == E::key && !keys.empty()) ++keys.back();
    else if (event == E::object_end && !keys.empty()) {
      if (parsed.is_object() && parsed.size() != keys.back()) repeats = true;
      keys.pop_back();
    }
    return true;
  };
  out = nlohmann::json::parse(text, count, false);
  if (!out.is_discarded()) {
    if (!repeats) return true;
    out = nlohmann::json();
    error = file + ": key \"" + FirstRepeatedKey(text) + "\" appears twice in one object";
    return false;
  }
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
