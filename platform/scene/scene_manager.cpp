// Scene switching. All switches happen at the end of a frame (or at once for
// LoadSceneNow), in the order written in scene_manager.h.
#include "platform/scene/scene_manager.h"

#include <algorithm>
#include <filesystem>
#include <limits>

#include "platform/scene/scene_host.h"
#include "platform/base/log.h"
#include "platform/base/frame_profile.h"
#include "platform/scene/scene_loader.h"

namespace platform {

struct AsyncLoad::Work {
  explicit Work(SceneHost& e) : loader(e) {}
  SceneLoader loader;
  std::unique_ptr<Scene> building;  // stage 1: the scene while its build goes on
  int stage = 0;
};

SceneManager::SceneManager(SceneHost& engine) : engine_(engine) {}
SceneManager::~SceneManager() {
  // Held scenes that were never switched to still own their objects.
  for (auto& l : asyncLoads_) Discard(*l);
}

namespace {
bool ValidSceneName(const std::string& name) {
  return !name.empty() && name.find("..") == std::string::npos && name.front() != '/';
}
}  // namespace

Scene& SceneManager::EnsureActiveScene() {
  if (active_) return *active_;
  auto scene = std::make_unique<Scene>();
  scene->name_ = "Untitled";
  scene->loadId_ = nextLoadId_++;
  scene->activated_ = true;
  active_ = scene.get();
  engine_.MutableLoadedScenes().push_back(std::move(scene));
  return *active_;
}

bool SceneManager::LoadScene(const std::string& name) {
  // Build now (held) so a bad file is reported to the caller; switch at the
  // end of the frame. A scene prepared under this name is finished instead
  // of built again; one prepared under another name is not wanted any more.
  std::shared_ptr<AsyncLoad> load;
  for (auto& l : asyncLoads_)
    if (l->prepared_ && !l->failed_) {
      if (l->name_ == name && !load) {
        load = l;
      } else {
        Discard(*l);
      }
    }
  std::erase_if(asyncLoads_, [](auto& l) { return l->failed_; });
  if (load) {
    std::erase(asyncLoads_, load);
    load->prepared_ = false;
    load->budgetMs_ = -1;
    load->allowActivation_ = true;
  } else {
    load = std::make_shared<AsyncLoad>();
    load->name_ = name;
    load->work_ = std::make_shared<AsyncLoad::Work>(engine_);
  }
  while (!load->failed_ && load->work_->stage < 2) StepAsync(*load);
  if (load->failed_) return false;
  // Only the last scene asked for in a frame is switched to; the earlier
  // ones never wake.
  for (auto& l : asyncLoads_)
    if (l->replaceable_ && !l->done_) Discard(*l);
  std::erase_if(asyncLoads_, [](auto& l) { return l->failed_; });
  load->replaceable_ = true;
  asyncLoads_.push_back(load);
  return true;
}

void SceneManager::Discard(AsyncLoad& load) {
  if (load.scene_) {
    engine_.DestroySceneObjects(*load.scene_);
    load.scene_.reset();
  }
  if (load.work_ && load.work_->building) {
    engine_.DestroySceneObjects(*load.work_->building);
    load.work_->building.reset();
  }
  load.failed_ = true;
  load.error_ = "superseded by a later load";
}

bool SceneManager::LoadSceneNow(const std::string& name) {
  AsyncLoad load;
  load.name_ = name;
  load.work_ = std::make_shared<AsyncLoad::Work>(engine_);
  StepAsync(load);
  if (!load.failed_) StepAsync(load);
  if (load.failed_) return false;
  StepAsync(load);
  return load.done_;
}

std::shared_ptr<AsyncLoad> SceneManager::LoadSceneAsync(const std::string& name) {
  auto load = std::make_shared<AsyncLoad>();
  load->name_ = name;
  load->work_ = std::make_shared<AsyncLoad::Work>(engine_);
  asyncLoads_.push_back(load);
  return load;
}

void SceneManager::PrepareScene(const std::string& name, double budgetMs) {
  for (auto& l : asyncLoads_)
    if (l->prepared_ && !l->failed_ && l->name_ == name) return;
  auto load = std::make_shared<AsyncLoad>();
  load->name_ = name;
  load->work_ = std::make_shared<AsyncLoad::Work>(engine_);
  load->prepared_ = true;
  load->allowActivation_ = false;
  load->budgetMs_ = std::max(0.0, budgetMs);
  asyncLoads_.push_back(load);
}

const AsyncLoad* SceneManager::PreparedScene() const {
  for (auto& l : asyncLoads_)
    if (l->prepared_ && !l->failed_) return l.get();
  return nullptr;
}

bool SceneManager::ReloadActiveScene() {
  if (!active_ || active_->path_.empty()) {
    Log::Error("no loaded scene to reload");
    return false;
  }
  return LoadScene(active_->name_);
}

// Stage 0 reads and parses, stage 1 builds the held scene (progress 0.9),
// stage 2 switches once activation is allowed.
void SceneManager::StepAsync(AsyncLoad& load) {
  if (load.done_ || load.failed_) return;
  struct BuildClock {  // the frame profile's scene build time, while profiling
    FrameProfile* profile;
    double t0 = profile ? FrameProfile::NowMs() : 0;
    ~BuildClock() {
      if (profile) profile->sceneBuildMs += FrameProfile::NowMs() - t0;
    }
  } buildClock{engine_.ProfileOrNull()};
  auto fail = [&](const std::string& error) {
    load.failed_ = true;
    load.error_ = error;
    ++failedLoads_;
    lastLoadError_ = error;
    lastFailedScene_ = load.name_;
    Log::Error(error);
  };
  AsyncLoad::Work& w = *load.work_;
  switch (w.stage) {
    case 0: {
      if (!ValidSceneName(load.name_)) return fail("invalid scene name '" + load.name_ + "'");
      std::string path = folder_ + "/" + load.name_ + ".json";
      std::error_code ec;  // a name too long for the file system is just not there
      if (!std::filesystem::exists(path, ec)) return fail("no scene named '" + load.name_ + "' (" + path + ")");
      if (!w.loader.Parse(path)) return fail(w.loader.Error());
      load.progress_ = 0.3f;
      w.stage = 1;
      return;
    }
    case 1: {
      if (!w.building) {
        w.building = std::make_unique<Scene>();
        w.building->name_ = load.name_;
        w.building->path_ = folder_ + "/" + load.name_ + ".json";
        w.building->loadId_ = nextLoadId_++;
      }
      const double budget = load.budgetMs_ < 0 ? std::numeric_limits<double>::infinity() : load.budgetMs_;
      const SceneLoader::BuildState state = w.loader.BuildSome(*w.building, budget);
      if (state == SceneLoader::BuildState::Going) return;
      if (state == SceneLoader::BuildState::Failed) {
        w.building.reset();
        return fail(w.loader.Error());
      }
      load.scene_ = std::move(w.building);
      load.progress_ = 0.9f;
      w.stage = 2;
      return;
    }
    case 2:
      if (!load.allowActivation_) return;
      SwitchTo(std::move(load.scene_));
      load.progress_ = 1.f;
      load.done_ = true;
      return;
  }
}

bool SceneManager::SwitchTo(std::unique_ptr<Scene> scene) {
  SceneRef oldRef;
  if (active_) oldRef = {active_, active_->loadId_, active_->name_};
  auto& loaded = engine_.MutableLoadedScenes();
  active_ = nullptr;
  for (auto& s : loaded) engine_.DestroySceneObjects(*s);
  loaded.clear();
  Scene* raw = scene.get();
  loaded.push_back(std::move(scene));
  active_ = raw;
  engine_.ResetLevelClock();
  SceneRef newRef{raw, raw->loadId_, raw->name_};
  auto listeners = listeners_;  // a listener may unsubscribe
  for (auto& [id, l] : listeners) l(oldRef, newRef);
  engine_.ActivateScene(*raw);
  return true;
}

int SceneManager::SubscribeActiveSceneChanged(ChangeListener listener) {
  int id = nextListener_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

void SceneManager::Unsubscribe(int id) { listeners_.erase(id); }

void SceneManager::EndOfFrame() {
  // Step every load once; the newest ready-and-allowed one wins.
  auto loads = asyncLoads_;
  for (auto& l : loads) StepAsync(*l);
  std::erase_if(asyncLoads_, [](auto& l) { return l->done_ || l->failed_; });
}

}  // namespace platform
