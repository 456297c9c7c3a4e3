// The runner's record and replay options:
//
//   --record FILE   keep every frame's step and input events and write them
//                   to FILE when the run ends (see input_record.h)
//   --replay FILE   play FILE's frames back instead of live input, with its
//                   seed, screen size and frame steps, for as many frames as
//                   it holds (unless --frames says otherwise)
//
// A replay file that is malformed, of another version, truncated or made
// from other content stops the run before anything starts, with one error.
// With a state digest function set, a recording keeps the digest its run
// ended with, and a replay that plays all of it compares its own: a
// different digest is an error (exit status 1).
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/input/input_record.h"
#include "platform/app/runner.h"

namespace platform {

class RecordReplayOptions : public RunExtension {
 public:
  int ParseOption(const std::vector<std::string>& args, size_t& i, std::string& error) override;
  std::string Usage() const override;
  std::string Help() const override;
  bool Prepare(RunOptions& options, std::string& error) override;
  bool Begin(Engine& engine, InputSource*& source, std::string& error) override;
  void BeforeFrame(Engine& engine, long frame, float& dt) override;
  int End(Engine& engine) override;

  const std::string& RecordPath() const { return recordPath_; }
  const std::string& ReplayPath() const { return replayPath_; }
  bool Replaying() const { return !replayPath_.empty(); }
  // Forgets the paths and any state of a run (tests run several in one
  // process); keeps the digest function.
  void Reset();

  std::function<std::string(Engine&)> stateDigest;

 private:
  std::string recordPath_, replayPath_;
  uint32_t seed_ = 0;
  std::string content_;
  InputRecording replay_;
  std::unique_ptr<ScriptedInput> replayInput_;
  std::unique_ptr<ReplacedInput> replaced_;
  std::unique_ptr<RecordingInput> recorder_;
  long framesRun_ = 0;
};

}  // namespace platform
