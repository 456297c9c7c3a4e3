// The engine itself (the current engine, start-up and shutdown), its
// systems and its frame order. The frame order is Engine::Frame below,
// written once; every tick, step and switch happens from there. Creation
// and the lifecycle callbacks, destruction, queries and routines have files
// of their own (engine_lifecycle, engine_destroy, engine_queries,
// engine_routines), as have cloning and the input stage.
#include "platform/core/engine.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/base/log.h"
#include "platform/base/preference_store.h"

namespace platform {
namespace {
Engine* g_current = nullptr;
}

Engine& Engine::Current() { return *g_current; }
Engine* Engine::CurrentOrNull() { return g_current; }

Engine::Engine(EngineConfig config) : ObjectHost(*this), config_(std::move(config)) {
  previousCurrent_ = g_current;
  g_current = this;
  assets_.UseSettings(&settings_);
  scenes_ = std::make_unique<SceneManager>(*this);
  scenes_->SetSceneFolder(config_.contentRoot + "/scenes");
  if (config_.loadContent) {
    std::string settingsPath = config_.contentRoot + "/project.json";
    // Non-throwing forms: a path too long or a folder the user cannot read
    // is a content error, not a crash.
    std::error_code ec;
    if (std::filesystem::exists(settingsPath, ec)) {
      std::string error;
      if (!ProjectSettings::Load(settingsPath, settings_, error)) {
        Log::Error(error);
        contentOk_ = false;
      }
    } else if (ec && ec != std::errc::no_such_file_or_directory) {
      Log::Error(settingsPath + ": cannot read: " + ec.message());
      contentOk_ = false;
    }
    std::string assetFolder = config_.contentRoot + "/assets";
    if (std::filesystem::is_directory(assetFolder, ec) && !assets_.LoadFolder(assetFolder)) contentOk_ = false;
    else if (ec && ec != std::errc::no_such_file_or_directory) {
      Log::Error(assetFolder + ": cannot read: " + ec.message());
      contentOk_ = false;
    }
  }
  time_.SetFixedDeltaTime(settings_.fixedDeltaTime);
  time_.SetMaximumDeltaTime(settings_.maximumDeltaTime);
  time_.SetMaxFixedStepsPerFrame(settings_.maxFixedStepsPerFrame);
  time_.SetTargetFrameRate(settings_.targetFrameRate);
}

Engine::~Engine() {
  // Routines first (they may hold references into scenes), then every
  // scene object with its callbacks, then the systems those objects used,
  // then the assets, which outlive scenes.
  for (auto& r : routines_) r.handle.destroy();
  routines_.clear();
  for (auto& scene : loadedScenes_) DestroySceneObjects(*scene);
  loadedScenes_.clear();
  scenes_.reset();
  for (auto it = systemOrder_.rbegin(); it != systemOrder_.rend(); ++it) {
    for (auto& [type, sys] : systems_)
      if (sys.get() == *it) {
        sys.reset();
        break;
      }
  }
  systems_.clear();
  assets_.Clear();
  g_current = previousCurrent_;
}

PreferenceStore& Engine::Preferences() {
  if (!preferences_) preferences_ = std::make_unique<PreferenceStore>(settings_.appName, config_.preferencesPath);
  return *preferences_;
}

// --- systems --------------------------------------------------------------------

void Engine::AddSystem(std::type_index type, std::unique_ptr<EngineSystem> system) {
  EngineSystem* raw = system.get();
  systems_.emplace(type, std::move(system));
  systemOrder_.push_back(raw);
  systemsUnsorted_ = true;
  if (systemWalks_ == 0) SortSystems();
}

void Engine::SortSystems() {
  std::stable_sort(systemOrder_.begin(), systemOrder_.end(),
                   [](EngineSystem* a, EngineSystem* b) { return a->Order() < b->Order(); });
  systemsUnsorted_ = false;
}

// A system may be created from inside a stage (a contact callback starting
// the first tween creates the tween system). The walk goes by index over the
// systems present when it began, and a newcomer takes its place in the order
// only once no walk is running, so the list never moves under a walk.
template <class Fn>
void Engine::ForEachSystem(Fn&& fn) {
  if (systemsUnsorted_ && systemWalks_ == 0) SortSystems();
  ++systemWalks_;
  const size_t count = systemOrder_.size();
  for (size_t i = 0; i < count; ++i) fn(*systemOrder_[i]);
  --systemWalks_;
}

// --- the frame ------------------------------------------------------------------

void Engine::RunStartPass() {
  if (startQueue_.empty()) return;
  std::vector<Ref<Component>> batch;
  batch.swap(startQueue_);
  for (auto& ref : batch) {
    Component* c = ref.Get();
    if (!c) continue;
    c->startQueued_ = false;
    if (c->started_ || !c->enableCalled_ || c->destroyPending_) continue;
    c->started_ = true;
    c->tickIndex_ = static_cast<int>(ticking_.size());
    ticking_.push_back(c);
    c->Start();
  }
}

void Engine::TickFixed() {
  time_.inFixedStep_ = true;
  RunStartPass();
  for (size_t i = 0; i < ticking_.size(); ++i)
    if (Component* c = ticking_[i]; c && !c->destroyPending_) c->FixedUpdate();
  ForEachSystem([&](EngineSystem& s) { s.FixedStep(time_.fixedDeltaTime_); });
  time_.fixedTime_ += time_.fixedDeltaTime_;
  time_.inFixedStep_ = false;
}

void Engine::TickUpdate() {
  RunStartPass();
  for (size_t i = 0; i < ticking_.size(); ++i)
    if (Component* c = ticking_[i]; c && !c->destroyPending_) c->Update();
}

void Engine::TickLate() {
  for (size_t i = 0; i < ticking_.size(); ++i)
    if (Component* c = ticking_[i]; c && !c->destroyPending_) c->LateUpdate();
}

void Engine::CompactTickList() {
  if (!tickHoles_) return;
  size_t out = 0;
  for (size_t i = 0; i < ticking_.size(); ++i)
    if (Component* c = ticking_[i]) {
      c->tickIndex_ = static_cast<int>(out);
      ticking_[out++] = c;
    }
  ticking_.resize(out);
  tickHoles_ = false;
}

void Engine::Frame(float realDeltaSeconds) {
  // 1. Clocks, input, systems' frame start.
  if (!std::isfinite(realDeltaSeconds) || realDeltaSeconds < 0) realDeltaSeconds = 0;
  time_.realtime_ += realDeltaSeconds;
  time_.unscaledDeltaTime_ = std::min(realDeltaSeconds, time_.maximumDeltaTime_);
  time_.deltaTime_ = time_.unscaledDeltaTime_ * time_.timeScale_;
  time_.time_ += time_.deltaTime_;
  PollInput();
  ForEachSystem([](EngineSystem& s) { s.BeginFrame(); });

  // 2. Fixed steps: as many as the scaled time owes, up to the cap; time
  //    beyond the cap is dropped rather than owed forever.
  time_.fixedAccumulator_ += time_.deltaTime_;
  int steps = 0;
  const double step = time_.fixedDeltaTime_;
  while (time_.fixedAccumulator_ + 1e-9 >= step && steps < time_.maxFixedSteps_) {
    time_.fixedAccumulator_ -= step;
    ++steps;
    TickFixed();
  }
  if (steps == time_.maxFixedSteps_ && time_.fixedAccumulator_ >= step)
    time_.fixedAccumulator_ = std::fmod(time_.fixedAccumulator_, step);

  // 3. Frame ticks, then routines waiting for a frame or for seconds.
  TickUpdate();
  ResumeRoutines(false);

  // 4. Tweens and other after-update systems.
  ForEachSystem([&](EngineSystem& s) { s.AfterUpdate(time_.deltaTime_); });

  // 5. Late ticks.
  TickLate();

  // 6. Rendering.
  ForEachSystem([](EngineSystem& s) { s.Render(); });

  // 7. End of frame.
  ResumeRoutines(true);
  ProcessDestroys();
  scenes_->EndOfFrame();
  ProcessDestroys();
  CompactTickList();
  ForEachSystem([](EngineSystem& s) { s.EndOfFrame(); });
  ++time_.frameCount_;
}

}  // namespace platform
