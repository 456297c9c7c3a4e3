// Scene management: loading scenes by name (content/scenes/<name>.json),
// replacing all open scenes; background loads whose activation is held back
// until released; reloading the active scene; the notice of an active-scene
// change. Switches happen at the end of the frame in which they are asked.
//
// A background load reads and builds the scene over the following frames,
// its progress rising to 0.9 when the scene is ready; while
// AllowSceneActivation is false it waits at 0.9. Once allowed, the switch
// happens at the end of a frame and the progress reads 1 (IsDone).
//
// Order of a switch: the old scenes' objects are destroyed (OnDisable,
// OnDestroy); the new scene becomes the active scene and the notice runs
// (old, new); then the new scene's objects are activated (Awake, OnEnable),
// and their Start comes at the next start pass. Listeners of the notice
// therefore run before anything of the new scene wakes.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/object/scene.h"

namespace platform {

class SceneHost;

class AsyncLoad {
 public:
  float Progress() const { return progress_; }
  bool IsDone() const { return done_; }
  bool Failed() const { return failed_; }
  const std::string& Error() const { return error_; }
  bool AllowSceneActivation() const { return allowActivation_; }
  void SetAllowSceneActivation(bool allow) { allowActivation_ = allow; }
  const std::string& SceneName() const { return name_; }

 private:
  friend class SceneManager;
  std::string name_;
  float progress_ = 0;
  bool done_ = false;
  bool failed_ = false;
  bool allowActivation_ = true;
  bool replaceable_ = false;  // made by LoadScene: a later LoadScene supersedes it
  bool prepared_ = false;     // made by PrepareScene, not yet asked for by LoadScene
  double budgetMs_ = -1;      // the build's work per frame; negative: all at once
  std::string error_;
  std::unique_ptr<Scene> scene_;
  struct Work;
  std::shared_ptr<Work> work_;
};

struct SceneRef {
  const Scene* scene = nullptr;  // may be gone; compare load ids
  uint64_t loadId = 0;
  std::string name;
};

class SceneManager {
 public:
  using ChangeListener = std::function<void(const SceneRef& oldScene, const SceneRef& newScene)>;

  explicit SceneManager(SceneHost& engine);
  ~SceneManager();

  // Folder of scene files (default <contentRoot>/scenes).
  void SetSceneFolder(std::string folder) { folder_ = std::move(folder); }
  const std::string& SceneFolder() const { return folder_; }

  // Loads the scene at the end of this frame, replacing all open scenes.
  // False (logged) when the file is missing or malformed; nothing changes.
  bool LoadScene(const std::string& name);
  // Builds the scene now and switches at once (start-up, tests).
  bool LoadSceneNow(const std::string& name);
  // Starts a background load. Never null; a failed load reads Failed().
  std::shared_ptr<AsyncLoad> LoadSceneAsync(const std::string& name);
  bool ReloadActiveScene();
  // Builds scene `name` ahead of a switch that is coming (a reload behind
  // an end screen), held, about `budgetMs` of work at the end of each frame
  // so that no frame carries the whole build. The next LoadScene of that
  // name switches to it, finishing in that frame whatever is left; a
  // LoadScene of another name, or a failed build (logged as any load),
  // drops it. Asking again for a scene being prepared changes nothing.
  void PrepareScene(const std::string& name, double budgetMs = 1.0);
  // The scene being prepared, or null.
  const AsyncLoad* PreparedScene() const;

  Scene* ActiveScene() const { return active_; }
  // Loads that failed (a missing, unreadable or bad scene file) since the
  // engine started, and the error of the last one. The runner ends a
  // headless run on one, and shows it in a window.
  int FailedLoadCount() const { return failedLoads_; }
  const std::string& LastLoadError() const { return lastLoadError_; }
  // The name of the scene whose load failed last (the runner loads it again
  // once its file is mended).
  const std::string& LastFailedScene() const { return lastFailedScene_; }
  // Register a listener; returns an id for Unsubscribe.
  int SubscribeActiveSceneChanged(ChangeListener listener);
  void Unsubscribe(int id);

  // Called by the engine at the end of each frame.
  void EndOfFrame();
  // Scene used for objects created when no scene is loaded yet.
  Scene& EnsureActiveScene();

 private:
  bool SwitchTo(std::unique_ptr<Scene> scene);
  void Discard(AsyncLoad& load);
  void StepAsync(AsyncLoad& load);

  SceneHost& engine_;
  std::string folder_;
  Scene* active_ = nullptr;
  std::string pendingName_;
  bool pendingLoad_ = false;
  std::vector<std::shared_ptr<AsyncLoad>> asyncLoads_;
  std::map<int, ChangeListener> listeners_;
  int nextListener_ = 1;
  uint64_t nextLoadId_ = 1;
  int failedLoads_ = 0;
  std::string lastLoadError_;
  std::string lastFailedScene_;
};

}  // namespace platform
