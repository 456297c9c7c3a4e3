// Recordings of a run's input: every frame's step and raw input events
// (touches with their phases and positions, mouse buttons and position,
// keys, resizes), with the seed, the content's identity and the screen size
// in a header, so a replay can refuse a recording it cannot reproduce.
//
// The file is text, one frame a line, so a recording can be read and diffed:
//
//   rollsmash input recording
//   version 1
//   seed 11
//   content 5b0c1f2e9a7d3c44
//   screen 720 1280
//   f 0.0166666675
//   f 0.0166666675 fd 0 360 200 mm 360 200
//   f 0.0166666675 fm 0 380 200 kd left_shift
//   digest 0c4d5e6f7a8b9c0d
//   end 3
//
// Events: fd/fm/fu/fc FINGER X Y, md/mu BUTTON X Y, mm X Y, kd/ku KEY (key
// names as in input.h, spaces written as '_'), rs W H, fl (focus lost).
// The optional digest line holds the state digest the recorded run ended
// with, so a replay can tell whether it reproduced the run.
// Numbers are written with enough digits to read back the same float. The
// closing "end N" line carries the frame count: a file without it, or with
// another count, is truncated.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/input/input.h"

namespace platform {

struct InputRecording {
  static constexpr int kVersion = 1;
  // The largest recording file loaded (64 MiB: hours of play at 60 frames
  // a second).
  static constexpr std::uintmax_t kMaxFileBytes = 64ull * 1024 * 1024;
  struct Frame {
    float dt = 0;
    std::vector<InputEvent> events;
  };
  uint32_t seed = 0;
  std::string content;  // ContentIdentity of the content folder
  glm::ivec2 screen{0};
  std::vector<Frame> frames;
  std::string finalDigest;  // empty: not known

  void Write(std::ostream& out) const;
  // False with one message in `error` (naming the line) on a malformed,
  // wrong-version or truncated recording; `out` is then unchanged.
  static bool Read(std::istream& in, InputRecording& out, std::string& error);
  // Whole files; Save writes a temporary file beside `path` and renames it,
  // so a failed save leaves any older file as it was.
  bool Save(const std::string& path, std::string& error) const;
  static bool Load(const std::string& path, InputRecording& out, std::string& error);
  // Scripts every recorded frame's events, in order, from the script's next
  // frame on: the replay's input source.
  void ScriptInto(ScriptedInput& script) const;
};

// A hash of every file under `root` (relative paths and bytes, in sorted
// path order), as 16 hex digits; empty when the folder cannot be read.
std::string ContentIdentity(const std::string& root);

// Passes another source's events through (or none, without one) and keeps
// them, frame by frame, in a recording.
class RecordingInput : public InputSource {
 public:
  explicit RecordingInput(InputSource* inner) : inner_(inner) {}
  // The step of the frame about to be polled.
  void SetFrameStep(float dt) { dt_ = dt; }
  void Poll(std::vector<InputEvent>& out) override;
  InputRecording& Recording() { return recording_; }

 private:
  InputSource* inner_;
  float dt_ = 0;
  InputRecording recording_;
};

// Input from a script or a bot in place of live input: the live source (a
// window) is still polled every frame, so its events are pumped and its
// quit request seen, but only its resizes pass; everything else comes from
// the replacement.
class ReplacedInput : public InputSource {
 public:
  ReplacedInput(InputSource* live, InputSource& replacement) : live_(live), replacement_(replacement) {}
  void Poll(std::vector<InputEvent>& out) override;

 private:
  InputSource* live_;
  InputSource& replacement_;
  std::vector<InputEvent> scratch_;
};

}  // namespace platform
