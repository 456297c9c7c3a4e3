/*
 * Writes one map of a level during a short headless run and then ends it. The destination is
 * checked before the run starts, saves are kept in memory, and each frame is watched until the
 * level has stood long enough to draw. The attempt leaves either the written flag or a failure
 * text, and the end of the run turns these into the exit status. An empty path means the option
 * was not given, and then the run is left as it is.
 */
#include "game/bot/level_map_option.h"

#include <filesystem>

#include "game/authoring/level_map.h"
#include "game/bot/start_options.h"
#include "game/flow/flow_helpers.h"
#include "game/flow/gameplay_manager.h"
#include "platform/base/log.h"
#include "platform/base/preference_store.h"
#include "platform/core/engine.h"
#include "platform/object/scene_object.h"

namespace game {

int LevelMapOption::ParseOption(const std::vector<std::string>& args, size_t& i, std::string& error) {
  if (args[i] != "--level-map") return 0;
  // An empty FILE is refused here because an empty `path` stands for an absent option. The comma
  // sets the message and then returns -1.
  if (i + 1 >= args.size() || args[i + 1].empty()) return error = "--level-map needs a FILE to write the PNG to", -1;
  path = args[++i];
  platform::ResolveUserPath(path);
  return 1;
}

std::string LevelMapOption::Help() const {
  return "  --level-map FILE        write a top-down map of the level (with --level, --variant, --scheme) as a PNG\n"
         "                          to FILE and stop: hazards, pickups, shooters' lanes, the finish and the piñata\n";
}

bool LevelMapOption::Prepare(platform::RunOptions& options, std::string& error) {
  readyFrames_ = 0;
  written_ = false;
  failure_.clear();
  if (path.empty()) return true;
  const std::filesystem::path file(path);
  // A bare name such as map.png has no parent path, so the current folder is the one checked.
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  std::error_code ec;
  // With `ec` passed, a path that cannot be queried gives false instead of throwing, and is
  // reported as no such folder.
  if (!std::filesystem::is_directory(folder, ec))
    return error = "--level-map " + path + ": no such folder: " + folder.string(), false;
  if (std::filesystem::is_directory(file, ec))
    return error = "--level-map " + path + ": is a folder, not a file", false;
  options.headless = true;
  options.wantsPictures = true;
  // A negative count has no limit, so it becomes 600, as does 5000; 100 stays 100. The run thus
  // ends even if no level is ever built.
  if (options.frames < 0 || options.frames > kFrameCap) options.frames = kFrameCap;
  frames_ = options.frames;
  return true;
}

bool LevelMapOption::Begin(platform::Engine& engine, platform::InputSource*&, std::string&) {
  // A map run plays nothing: whatever the level, the player's saves stay as they are.
  if (!path.empty()) engine.Preferences().KeepInMemory();
  return true;
}

void LevelMapOption::AfterFrame(platform::Engine& engine, long) {
  if (path.empty() || written_ || !failure_.empty()) return;
  GameplayManager* gm = GameplayManager::Existing();
  platform::SceneObject* content = gm ? gm->content.Get() : nullptr;
  // Frames count as ready only with both the content and a ball present.
  if (!content || !gm->curBall.Get()) return;
  // The count rises before the test, so the third ready frame is the first to go on.
  if (++readyFrames_ < kSettleFrames) return;
  std::string caption;
  int variants = 0;
  for (platform::Transform* child : content->GetTransform().Children()) variants += flow::IsVariant(child->Object());
  // With 2 variants, 2 passes and 3 is refused before anything is written.
  if (start_.variant > variants) {
    failure_ = "--variant " + std::to_string(start_.variant) + ": level " + std::to_string(gm->levelN.Value()) +
               "'s content '" + content->Name() + "' has " + std::to_string(variants) + " variant" +
               (variants == 1 ? "" : "s") + "; no map written";
  } else if (std::string error; WriteLevelMap(engine, path, error, &caption)) {
    written_ = true;
    platform::Log::Info("level map of " + caption + " written to " + path);
  } else {
    // `error` was declared in the condition above and is still in scope in this branch.
    failure_ = "--level-map " + path + ": " + error;
  }
  // Success and refusal both stop the run; the test at the top keeps a further frame from trying
  // again.
  engine.Quit();
}

int LevelMapOption::End(platform::Engine&) {
  if (path.empty() || written_) return 0;
  // An empty `failure_` here means the run ended before the level was ready, so the message names
  // the frame limit instead.
  platform::Log::Error(failure_.empty() ? "--level-map " + path + ": the play scene built no level within " +
                                              std::to_string(frames_) + " frames; no map written"
                                        : failure_);
  return 1;
}

}  // namespace game
