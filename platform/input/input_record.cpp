/*
 * Turns recorded input frames into line-based text and back, and supplies the input sources that
 * make and replay a recording. Write emits the header, one line a frame, an optional digest and a
 * closing count, and Read accepts them in that order; Save and Load put these two behind file
 * paths. Both directions share one table of event codes and one test for which events carry an id.
 * RecordingInput adds a frame at each Poll, ScriptInto hands the frames to a script, and
 * ReplacedInput lets such a script stand in for live input.
 */
#include "platform/input/input_record.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/content_file.h"
#include "platform/base/file_replace.h"

namespace platform {
namespace {

constexpr const char* kMagic = "rollsmash input recording";

// Nine significant digits are enough for a 32-bit float to read back as the same value: 1/60 is
// written as 0.0166666675. The default six would give 0.0166667, a slightly different step, and a
// replay would drift.
std::string Num(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  return buf;
}

struct Code {
  InputEventType type;
  const char* name;
};
// Write looks codes up by type and ParseEvent by name. A new event type needs a row here, and if
// it carries data, a matching branch in both of those methods.
constexpr Code kCodes[] = {
    {InputEventType::FingerDown, "fd"}, {InputEventType::FingerMove, "fm"}, {InputEventType::FingerUp, "fu"},
    {InputEventType::FingerCancel, "fc"}, {InputEventType::MouseDown, "md"}, {InputEventType::MouseUp, "mu"},
    {InputEventType::MouseMove, "mm"},   {InputEventType::KeyDown, "kd"},   {InputEventType::KeyUp, "ku"},
    {InputEventType::Resize, "rs"},      {InputEventType::FocusLost, "fl"},
};

const char* CodeOf(InputEventType t) {
  for (const Code& c : kCodes)
    if (c.type == t) return c.name;
  return "?";
}

bool TypeOf(const std::string& name, InputEventType& out) {
  for (const Code& c : kCodes)
    if (name == c.name) return out = c.type, true;
  return false;
}

// Write and ParseEvent both ask this, so the two sides agree on which events are laid out as ID X
// Y.
bool HasIdAndPosition(InputEventType t) {
  return t == InputEventType::FingerDown || t == InputEventType::FingerMove || t == InputEventType::FingerUp ||
         t == InputEventType::FingerCancel || t == InputEventType::MouseDown || t == InputEventType::MouseUp;
}

// Words on a frame line are split at spaces, so a key name with a space must become one word.
// ParseEvent turns the underscores back, which relies on key names having none of their own.
std::string KeyToken(Key k) {
  std::string s = KeyName(k);
  std::replace(s.begin(), s.end(), ' ', '_');
  return s;
}

bool ParseFloat(const std::string& s, float& out) {
  char* end = nullptr;
  float v = std::strtof(s.c_str(), &end);
  // A non-zero character at end means that text was left over, as in "1.5x". The isfinite test
  // refuses "nan", "inf" and numbers too large for a float; out keeps its value on failure.
  if (s.empty() || *end || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool ParseInt(const std::string& s, long long& out) {
  char* end = nullptr;
  // strtoll reports overflow through errno but does not clear it on success, so a stale error from
  // an earlier call would refuse a good number.
  errno = 0;
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (s.empty() || *end || errno) return false;
  out = v;
  return true;
}

// Reads "key value" header lines.
bool HeaderValue(std::istream& in, const char* key, std::string& value, int& line, std::string& error) {
  std::string text;
  // Counted before the read, so messages name the line being read: Read starts at 1 for the first
  // line, and the version line is 2.
  ++line;
  if (!std::getline(in, text)) return error = std::string("missing '") + key + "' line (truncated)", false;
  std::string prefix = std::string(key) + " ";
  // The prefix includes the space, so "seed 11" yields "11" and "content " with nothing after it
  // yields an empty value instead of an error.
  if (text.rfind(prefix, 0) != 0) return error = "line " + std::to_string(line) + ": expected '" + key + " ...'", false;
  value = text.substr(prefix.size());
  return true;
}

// Takes exactly the words that belong to this event, so the caller's next word is the code of the
// following event. On failure e may be partly filled and is to be dropped.
bool ParseEvent(std::istringstream& words, const std::string& code, InputEvent& e, std::string& why) {
  if (!TypeOf(code, e.type)) return why = "unknown event '" + code + "'", false;
  auto word = [&](std::string& w) { return static_cast<bool>(words >> w); };
  std::string a, b, c;
  long long id;
  if (HasIdAndPosition(e.type)) {
    // The order matters: id has no value until ParseInt succeeds, and the range tests after it run
    // only then.
    if (!word(a) || !word(b) || !word(c) || !ParseInt(a, id) || id < 0 || id > 1000 || !ParseFloat(b, e.position.x) ||
        !ParseFloat(c, e.position.y))
      return why = "event '" + code + "' needs ID X Y", false;
    e.id = static_cast<int>(id);
  } else if (e.type == InputEventType::MouseMove) {
    if (!word(a) || !word(b) || !ParseFloat(a, e.position.x) || !ParseFloat(b, e.position.y))
      return why = "event 'mm' needs X Y", false;
  } else if (e.type == InputEventType::KeyDown || e.type == InputEventType::KeyUp) {
    if (!word(a)) return why = "event '" + code + "' needs a key", false;
    std::string name = a;
    std::replace(name.begin(), name.end(), '_', ' ');
    if (!ParseKey(name, e.key)) return why = "unknown key '" + a + "'", false;
  } else if (e.type == InputEventType::Resize) {
    long long w, h;
    // The limits also keep both values well inside int for the casts below.
    if (!word(a) || !word(b) || !ParseInt(a, w) || !ParseInt(b, h) || w < 0 || h < 0 || w > 100000 || h > 100000)
      return why = "event 'rs' needs W H", false;
    e.size = {static_cast<int>(w), static_cast<int>(h)};
  }
  // FocusLost carries no data and matches no branch above, so it takes no further words.
  return true;
}

}  // namespace

void InputRecording::Write(std::ostream& out) const {
  out << kMagic << "\nversion " << kVersion << "\nseed " << seed << "\ncontent " << content << "\nscreen " << screen.x
      << ' ' << screen.y << '\n';
  for (const Frame& f : frames) {
    out << "f " << Num(f.dt);
    for (const InputEvent& e : f.events) {
      out << ' ' << CodeOf(e.type);
      if (HasIdAndPosition(e.type))
        out << ' ' << e.id << ' ' << Num(e.position.x) << ' ' << Num(e.position.y);
      else if (e.type == InputEventType::MouseMove)
        out << ' ' << Num(e.position.x) << ' ' << Num(e.position.y);
      else if (e.type == InputEventType::KeyDown || e.type == InputEventType::KeyUp)
        out << ' ' << KeyToken(e.key);
      else if (e.type == InputEventType::Resize)
        out << ' ' << e.size.x << ' ' << e.size.y;
    }
    out << '\n';
  }
  // Read refuses a digest line without a word, so an unknown digest is left out altogether. It
  // goes after the frames because Read accepts no frame once it has seen a digest.
  if (!finalDigest.empty()) out << "digest " << finalDigest << '\n';
  out << "end " << frames.size() << '\n';
}

bool InputRecording::Read(std::istream& in, InputRecording& out, std::string& error) {
  // Everything is read into a local recording and moved to out on the last step, which is what
  // keeps out unchanged on every failure.
  InputRecording r;
  std::string text;
  int line = 1;
  if (!std::getline(in, text) || text != kMagic) return error = "not an input recording (first line is not '" + std::string(kMagic) + "')", false;
  std::string v;
  long long n;
  if (!HeaderValue(in, "version", v, line, error)) return false;
  if (!ParseInt(v, n)) return error = "line 2: bad version '" + v + "'", false;
  // Checked before the other header lines, so a recording with another layout is refused for its
  // version and not for a line that looks malformed.
  if (n != kVersion) return error = "version " + v + " is not supported (this build reads version " + std::to_string(kVersion) + ")", false;
  if (!HeaderValue(in, "seed", v, line, error)) return false;
  // The seed must fit 32 bits: 4294967296 is refused here, where the cast below would turn it into
  // 0.
  if (!ParseInt(v, n) || n < 0 || n > 0xffffffffll) return error = "line 3: bad seed '" + v + "'", false;
  r.seed = static_cast<uint32_t>(n);
  if (!HeaderValue(in, "content", r.content, line, error)) return false;
  if (!HeaderValue(in, "screen", v, line, error)) return false;
  {
    std::istringstream s(v);
    std::string w, h, rest;
    long long wi, hi;
    // Reading a third word must fail, so "720 1280 1" is refused as well as "720".
    if (!(s >> w >> h) || (s >> rest) || !ParseInt(w, wi) || !ParseInt(h, hi) || wi < 0 || hi < 0 || wi > 100000 || hi > 100000)
      return error = "line 5: bad screen size '" + v + "'", false;
    r.screen = {static_cast<int>(wi), static_cast<int>(hi)};
  }
  bool ended = false;
  while (std::getline(in, text)) {
    ++line;
    std::istringstream words(text);
    std::string code;
    words >> code;
    if (code == "end") {
      std::string count, rest;
      if (!(words >> count) || (words >> rest) || !ParseInt(count, n) || n < 0)
        return error = "line " + std::to_string(line) + ": bad end line", false;
      // Catches frame lines lost from the middle: "end 3" after two frames is refused though the
      // file has its end line.
      if (static_cast<size_t>(n) != r.frames.size())
        return error = "recording is truncated: it ends with " + count + " frames but holds " + std::to_string(r.frames.size()), false;
      ended = true;
      break;
    }
    if (code == "digest") {
      std::string d, rest;
      if (!(words >> d) || (words >> rest) || !r.finalDigest.empty())
        return error = "line " + std::to_string(line) + ": bad digest line", false;
      r.finalDigest = d;
      continue;
    }
    // Placed after the end and digest branches, so that once a digest is read only the end line
    // can follow it.
    if (!r.finalDigest.empty()) return error = "line " + std::to_string(line) + ": frames after the digest line", false;
    if (code != "f") return error = "line " + std::to_string(line) + ": expected a frame line ('f STEP ...')", false;
    Frame f;
    std::string dt;
    if (!(words >> dt) || !ParseFloat(dt, f.dt) || f.dt < 0 || f.dt > 10)
      return error = "line " + std::to_string(line) + ": bad frame step", false;
    std::string why;
    while (words >> code) {
      InputEvent e;
      if (!ParseEvent(words, code, e, why)) return error = "line " + std::to_string(line) + ": " + why, false;
      f.events.push_back(e);
    }
    r.frames.push_back(std::move(f));
  }
  if (!ended) return error = "recording is truncated: no 'end' line after " + std::to_string(r.frames.size()) + " frames", false;
  if (std::getline(in, text) && !text.empty()) return error = "line " + std::to_string(line + 1) + ": text after the end line", false;
  out = std::move(r);
  return true;
}

bool InputRecording::Save(const std::string& path, std::string& error) const {
  return ReplaceFile(path, [this](std::ostream& f) { Write(f); }, error, Devices::WriteInPlace);
}

bool InputRecording::Load(const std::string& path, InputRecording& out, std::string& error) {
  // Each event of a line takes several times its few bytes once read, so a
  // runaway file is refused by its size before any of it is read.
  std::string text;
  if (!ReadContentFile(path, text, error, kMaxFileBytes)) return false;
  std::istringstream f(text);
  std::string why;
  // Read's message names a line but knows no file, so the path is put in front.
  if (!Read(f, out, why)) return error = path + ": " + why, false;
  return true;
}

void InputRecording::ScriptInto(ScriptedInput& script) const {
  // A frame without events is pushed too, which keeps script frames in step with recorded ones.
  // Only events go to the script; the caller has to apply each frame's dt and the seed itself.
  for (const Frame& f : frames) script.PushNextFrame(f.events);
}

std::string ContentIdentity(const std::string& root) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return "";
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file(ec)) files.push_back(fs::relative(it->path(), root, ec));
  if (ec) return "";
  // Directory iteration has no defined order, so without sorting the same content could hash
  // differently on two machines.
  std::sort(files.begin(), files.end());
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  auto mix = [&](const char* p, size_t n) {
    // The cast keeps bytes from 128 up from being sign-extended into the high bits. The product
    // wraps at 64 bits, as the hash intends.
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 1099511628211ull;
  };
  for (const fs::path& rel : files) {
    std::string name = rel.generic_string();
    // The terminating zero is hashed too, so a name cannot run into the bytes after it: file "a"
    // holding "bc" differs from file "ab" holding "c".
    mix(name.c_str(), name.size() + 1);
    std::ifstream f(fs::path(root) / rel, std::ios::binary);
    // A short last read fails but still reports its bytes, so the loop also tests gcount: a file
    // of 10000 bytes is mixed as 8192 and then 1808.
    char buf[8192];
    while (f.read(buf, sizeof buf) || f.gcount() > 0) mix(buf, static_cast<size_t>(f.gcount()));
    mix("", 1);
  }
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

void RecordingInput::Poll(std::vector<InputEvent>& out) {
  // out may already hold events from elsewhere; only those the inner source adds from here on are
  // recorded.
  size_t first = out.size();
  if (inner_) inner_->Poll(out);
  InputRecording::Frame f;
  // SetFrameStep has to be called before each Poll whose step differs, as dt_ otherwise repeats
  // the last one. A frame is kept even when it has no events.
  f.dt = dt_;
  f.events.assign(out.begin() + static_cast<long>(first), out.end());
  recording_.frames.push_back(std::move(f));
}

void ReplacedInput::Poll(std::vector<InputEvent>& out) {
  if (live_) {
    // Live events go to a scratch list first so that the unwanted ones don't reach out. The
    // resizes that pass come before the replacement's events.
    scratch_.clear();
    live_->Poll(scratch_);
    for (const InputEvent& e : scratch_)
      if (e.type == InputEventType::Resize) out.push_back(e);
  }
  replacement_.Poll(out);
}

}  // namespace platform
