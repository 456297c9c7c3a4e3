/*
 * Turns two command-line options into a recorded or replayed run. Prepare settles the seed,
 * content identity and frame limit before the runner builds its engine; Begin then wraps the input
 * source, BeforeFrame fixes each frame's step, and End compares digests, writes the file and takes
 * the wrappers down. That order matters: Begin stores the seed and content that Prepare worked
 * out, and End relies on the frame count BeforeFrame keeps.
 */
#include "platform/app/record_replay.h"

#include <cstdlib>
#include <filesystem>
#include <random>

#include "platform/core/engine.h"
#include "platform/base/log.h"

namespace platform {
namespace {

// Relative paths are the user's: taken from the folder the play script was
// run from (RS_CALLER_DIR), as the runner does for its own paths.
std::string FromCaller(const std::string& path) {
  // With the caller folder /work, "runs/../a.rec" becomes "/work/a.rec". An absolute path, or a
  // caller folder that is unset or not absolute, leaves the path as given.
  const char* caller = std::getenv("RS_CALLER_DIR");
  if (!caller || caller[0] != '/' || path.empty() || std::filesystem::path(path).is_absolute()) return path;
  return (std::filesystem::path(caller) / path).lexically_normal().string();
}

}  // namespace

// Returns 0 for an option that is not its own, 1 when taken and -1 on error. On success i rests on
// the file name, so the caller's loop steps past it.
int RecordReplayOptions::ParseOption(const std::vector<std::string>& args, size_t& i, std::string& error) {
  const std::string& a = args[i];
  if (a != "--record" && a != "--replay") return 0;
  if (i + 1 >= args.size() || args[i + 1].empty()) return error = a + " needs a file", -1;
  (a == "--record" ? recordPath_ : replayPath_) = FromCaller(args[++i]);
  return 1;
}

std::string RecordReplayOptions::Usage() const { return "          [--record FILE] [--replay FILE]"; }
std::string RecordReplayOptions::Help() const {
  return "  --record FILE           keep every frame's input (and the seed and content identity) in FILE\n"
         "  --replay FILE           play a recording back: its seed, frame steps and input, then compare digests\n";
}

void RecordReplayOptions::Reset() {
  // The assignment below replaces every member, so the digest function is moved out first.
  auto digest = std::move(stateDigest);
  *this = RecordReplayOptions();
  stateDigest = std::move(digest);
}

bool RecordReplayOptions::Prepare(RunOptions& options, std::string& error) {
  std::string root = options.contentRoot.empty() ? std::string(RS_SOURCE_DIR) + "/content" : options.contentRoot;
  if (!recordPath_.empty() || !replayPath_.empty()) content_ = ContentIdentity(root);
  if (!replayPath_.empty()) {
    InputRecording r;
    if (!InputRecording::Load(replayPath_, r, error)) return false;
    if (r.content != content_)
      return error = replayPath_ + ": recorded with other content (" + r.content + ", this content is " + content_ + ")",
             false;
    if (options.seeded && options.seed != r.seed)
      Log::Warning("--seed " + std::to_string(options.seed) + " is replaced by the recording's seed " + std::to_string(r.seed));
    options.seeded = true;
    options.seed = r.seed;
    // The recording's length becomes the limit only when neither --frames nor --seconds was given.
    if (options.frames < 0 && options.seconds < 0) options.frames = static_cast<long>(r.frames.size());
    replay_ = std::move(r);
  }
  if (!recordPath_.empty() && !options.seeded) {
    // A recording must name its seed, so the runner is handed one.
    options.seeded = true;
    options.seed = static_cast<uint32_t>(std::random_device{}());
  }
  seed_ = options.seed;
  return true;
}

bool RecordReplayOptions::Begin(Engine&, InputSource*& source, std::string&) {
  if (Replaying()) {
    replayInput_ = std::make_unique<ScriptedInput>();
    replay_.ScriptInto(*replayInput_);
    if (replay_.screen.x > 0 && replay_.screen.y > 0) Input::Current().SetScreenSize(replay_.screen.x, replay_.screen.y);
    replaced_ = std::make_unique<ReplacedInput>(source, *replayInput_);
    source = replaced_.get();
  }
  // Wraps whatever source is now set, so with both options the recorder sits around the replay.
  if (!recordPath_.empty()) {
    recorder_ = std::make_unique<RecordingInput>(source);
    recorder_->Recording().seed = seed_;
    recorder_->Recording().content = content_;
    recorder_->Recording().screen = Input::Current().ScreenSize();
    source = recorder_.get();
  }
  return true;
}

void RecordReplayOptions::BeforeFrame(Engine&, long frame, float& dt) {
  // Frames count from 0: after frame 299 this is 300, which lets End compare digests for a
  // 300-frame recording. A replay cut short by --frames 100 is not compared.
  framesRun_ = frame + 1;
  if (Replaying() && frame >= 0 && static_cast<size_t>(frame) < replay_.frames.size())
    dt = replay_.frames[static_cast<size_t>(frame)].dt;
  // Comes after the replay has set dt, so a recording made during a replay keeps the replayed
  // step.
  if (recorder_) recorder_->SetFrameStep(dt);
}

int RecordReplayOptions::End(Engine& engine) {
  int status = 0;
  const std::string digest = stateDigest && (recorder_ || Replaying()) ? stateDigest(engine) : "";
  if (Replaying() && !digest.empty() && !replay_.finalDigest.empty() &&
      static_cast<size_t>(framesRun_) == replay_.frames.size()) {
    if (digest == replay_.finalDigest) {
      Log::Info("replay reached the recorded state (digest " + digest + ")");
    } else {
      Log::Error("replay ended in another state than its recording: digest " + digest + ", recorded " + replay_.finalDigest);
      status = 1;
    }
  }
  if (recorder_) {
    recorder_->Recording().finalDigest = digest;
    std::string error;
    if (!recorder_->Recording().Save(recordPath_, error)) {
      Log::Error(error);
      status = 1;
    } else {
      Log::Info("recorded " + std::to_string(recorder_->Recording().frames.size()) + " frames to " + recordPath_);
    }
  }
  // The engine must not keep a pointer to a wrapper that is destroyed below.
  if (engine.GetInputSource() == recorder_.get() || engine.GetInputSource() == replaced_.get())
    engine.SetInputSource(nullptr);
  recorder_.reset();
  replaced_.reset();
  replayInput_.reset();
  return status;
}

}  // namespace platform
