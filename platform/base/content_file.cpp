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
// Builds the document as the library's own builder does, and on the way
// counts the keys read and refuses nesting past a limit: the one parse
// checks what the content rules ask. A key written twice leaves one member
// for two keys, so the document's members fall short of the keys read.
class CheckedBuilder {
 public:
  using json = nlohmann::json;
  using number_integer_t = json::number_integer_t;
  using number_unsigned_t = json::number_unsigned_t;
  using number_float_t = json::number_float_t;
  using string_t = json::string_t;
  using binary_t = json::binary_t;

  CheckedBuilder(json& out, int limit) : dom_(out, false), limit_(limit) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(number_float_t v, const string_t& s) { return dom_.number_float(v, s); }
  bool string(string_t& v) { return dom_.string(v); }
  bool binary(binary_t& v) { return dom_.binary(v); }
  bool start_object(std::size_t n) { return Deeper() && dom_.start_object(n); }
  bool key(string_t& k) {
    ++keys_;
    return dom_.key(k);
  }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t n) { return Deeper() && dom_.start_array(n); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  template <class Exception>
  bool parse_error(std::size_t at, const std::string& token, const Exception& e) {
    return dom_.parse_error(at, token, e);
  }

  bool TooDeep() const { return tooDeep_; }
  size_t Keys() const { return keys_; }

 private:
  bool Deeper() {
    if (++depth_ <= limit_) return true;
    tooDeep_ = true;
    return false;
  }

  nlohmann::detail::json_sax_dom_parser<json> dom_;
  int limit_;
  int depth_ = 0;
  bool tooDeep_ = false;
  size_t keys_ = 0;
};

// Members of every object in `j`; its depth is bounded by the parse.
size_t Members(const nlohmann::json& j) {
  size_t n = 0;
  if (j.is_object()) {
    n += j.size();
    for (const auto& [k, v] : j.items()) n += Members(v);
  } else if (j.is_array()) {
    for (const auto& v : j) n += Members(v);
  }
  return n;
}

// The first key written twice in one object, in reading order; empty when
// there is none. A SAX handler over the plain DOM builder: the parser's
// callback form scans the enclosing array after every object, so an array of
// a million objects (one object's components) took minutes.
class DuplicateKeyWatch : public nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
  using Base = nlohmann::detail::json_sax_dom_parser<nlohmann::json>;

 public:
  explicit DuplicateKeyWatch(nlohmann::json& out) : Base(out, /*allow_exceptions=*/false) {}
  bool start_object(std::size_t elements) {
    open_.emplace_back();
    return Base::start_object(elements);
  }
  bool key(std::string& name) {
    if (!open_.empty() && repeated_.empty() && !open_.back().insert(name).second) repeated_ = name;
    return Base::key(name);
  }
  bool end_object() {
    if (!open_.empty()) open_.pop_back();
    return Base::end_object();
  }
  const std::string& Repeated() const { return repeated_; }

 private:
  std::vector<std::unordered_set<std::string>> open_;
  std::string repeated_;
};

std::string FirstRepeatedKey(const std::string& text) {
  nlohmann::json parsed;
  DuplicateKeyWatch watch(parsed);
  nlohmann::json::sax_parse(text, &watch, nlohmann::json::input_format_t::json, /*strict=*/true);
  return watch.Repeated();
}
}  // namespace

bool ParseContentJson(const std::string& text, const std::string& file, nlohmann::json& out, std::string& error) {
  // One pass: the library's own builder under a check of nesting and of
  // keys. Its callback interface (a function call per value, and a set of
  // each object's keys to find a repeat) made the play scene's templates
  // take about a third longer to parse at start-up; the repeated key is
  // named by a slower second pass, on the error path alone.
  out = nlohmann::json();
  CheckedBuilder builder(out, kMaxJsonNesting);
  const bool parsed = nlohmann::json::sax_parse(text, &builder);
  if (builder.TooDeep()) {
    out = nlohmann::json();
    error = file + ": arrays and objects nested deeper than " + std::to_string(kMaxJsonNesting) + " levels";
    return false;
  }
  if (parsed) {
    if (Members(out) == builder.Keys()) return true;
    out = nlohmann::json();
    error = file + ": key \"" + FirstRepeatedKey(text) + "\" appears twice in one object";
    return false;
  }
  out = nlohmann::json();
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
