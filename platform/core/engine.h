// The engine: owner of scene objects, components, scenes, assets, clocks and
// systems, and the one place that runs the frame order (Engine::Frame):
//
//   1. clocks advance; input is read; systems' BeginFrame
//   2. fixed steps (0..cap): start pass, physics ticks, systems' FixedStep
//      (physics world step, pose write-back, contact dispatch)
//   3. start pass, frame ticks, stepped routines waiting a frame or seconds
//   4. systems' AfterUpdate (tweens)
//   5. late ticks
//   6. systems' Render (scene, canvas)
//   7. end of frame: routines waiting for it, deferred and delayed
//      destruction, scene switches, systems' EndOfFrame
//
// Start pass: every component enabled since the last pass, whose Start has
// not run, gets Start now; no component is ticked before its Start.
// One engine is "current" at a time (the last constructed); game code
// reaches it through Engine::Current().
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/scene/asset_database.h"
#include "platform/core/engine_system.h"
#include "platform/scene/project_settings.h"
#include "platform/base/routine.h"
#include "platform/object/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/object/scene_object.h"
#include "platform/scene/scene_host.h"
#include "platform/base/time.h"

namespace platform {

class Input;
class InputSource;
class PreferenceStore;

struct EngineConfig {
  // Folder holding project.json, assets/, scenes/ and templates/.
  std::string contentRoot = "content";
  // Read project.json and every asset under assets/ at construction.
  bool loadContent = true;
  bool headless = true;
  uint32_t seed = 0;
  // Preference store file; empty: the user's data folder for the project's
  // appName (see preference_store.h). Tests point it at a scratch file.
  std::string preferencesPath;
};

class Engine final : public ObjectHost, public SceneHost {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& Current();
  static Engine* CurrentOrNull();

  const EngineConfig& Config() const { return config_; }
  const ProjectSettings& Settings() const override { return settings_; }
  const std::string& ContentRoot() const override { return config_.contentRoot; }
  // False when project.json or an asset failed to load (errors were logged).
  bool ContentOk() const { return contentOk_; }
  Time& GetTime() { return time_; }
  AssetDatabase& Assets() override { return assets_; }
  SceneManager& Scenes() { return *scenes_; }
  // The saved key-value store of the game, opened (read) on first use.
  PreferenceStore& Preferences();

  // --- objects --------------------------------------------------------------
  // New object at the root of the active scene, or under `parent`.
  SceneObject* CreateObject(std::string name, Transform* parent = nullptr);
  // Copies `original` with its whole hierarchy, components and fields.
  // References into the copied hierarchy point to the copy's counterparts.
  SceneObject* Instantiate(const SceneObject& original, Transform* parent = nullptr,
                           bool worldPositionStays = false);
  SceneObject* Instantiate(const SceneObject& original, const glm::vec3& position,
                           const glm::quat& rotation, Transform* parent = nullptr);
  // Destroys an object (with its subtree) or a component at the end of this
  // frame, or after `delay` seconds of scaled game time.
  void Destroy(EngineObject* target, float delay = 0);
  // Destroys at once. For tools and tests; not from inside a physics step.
  void DestroyImmediate(EngineObject* target) override;

  // Every component of the class (derived classes count) in loaded scenes.
  std::vector<Component*> FindComponents(const TypeInfo& type, bool includeInactive = false) const;
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (Component* c : FindComponents(T::StaticType(), includeInactive)) out.push_back(static_cast<T*>(c));
    return out;
  }
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    auto all = FindComponents(T::StaticType(), includeInactive);
    return all.empty() ? nullptr : static_cast<T*>(all.front());
  }
  // First active object with this name / tag in loaded scenes.
  SceneObject* Find(std::string_view name) const;
  SceneObject* FindWithTag(std::string_view tag) const;

  // --- stepped routines -------------------------------------------------------
  void StartRoutine(Component& owner, Routine routine);
  void StopRoutines(Component& owner);
  int RoutineCount() const { return static_cast<int>(routines_.size()); }

  // --- systems ----------------------------------------------------------------
  template <class T>
  T& System() {
    auto it = systems_.find(typeid(T));
    if (it != systems_.end()) return static_cast<T&>(*it->second);
    auto owned = std::make_unique<T>(*this);
    T& ref = *owned;
    AddSystem(typeid(T), std::move(owned));
    return ref;
  }
  template <class T>
  T* FindSystem() const {
    auto it = systems_.find(typeid(T));
    return it == systems_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  // Where each frame's input events come from (a window, a script, a bot);
  // null: no events, only the per-frame edges are cleared.
  void SetInputSource(InputSource* source) { inputSource_ = source; }
  InputSource* GetInputSource() const { return inputSource_; }

  // --- frame ------------------------------------------------------------------
  // Runs one frame of the given real duration (seconds).
  void Frame(float realDeltaSeconds);
  // Set by the runner or a test to stop the loop.
  void Quit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }

  // --- internal: used by SceneObject, SceneManager and loaders -----------------
  void NotifyActiveChanged(SceneObject& object) override;
  void NotifyComponentEnabledChanged(Component& component) override;
  void AttachComponent(SceneObject& object, Component* component) override;
  // Makes an object that belongs to `scene` (at its root), with no callbacks.
  SceneObject* NewObject(Scene& scene, std::string name) override;
  void ActivateScene(Scene& scene) override;
  void DestroySceneObjects(Scene& scene) override;
  void ResetLevelClock() override { time_.levelLoadTime_ = time_.time_; }
  const std::vector<std::unique_ptr<Scene>>& LoadedScenes() const { return loadedScenes_; }
  std::vector<std::unique_ptr<Scene>>& MutableLoadedScenes() override { return loadedScenes_; }

 private:
  void AddSystem(std::type_index type, std::unique_ptr<EngineSystem> system);
  void SortSystems();
  template <class Fn>
  void ForEachSystem(Fn&& fn);
  void PollInput();
  void RunStartPass();
  void TickFixed();
  void TickUpdate();
  void TickLate();
  void ResumeRoutines(bool endOfFrame);
  void ProcessDestroys();
  void CompactTickList();
  void UpdateActiveInHierarchy(SceneObject& object, bool parentActive);
  void CallEnable(Component& c);
  void CallDisable(Component& c);
  void CollectSubtree(SceneObject& root, std::vector<SceneObject*>& out) const;
  void DestroyNow(SceneObject& object);
  void DestroyComponentNow(Component& component);
  void DetachFromParent(SceneObject& object);

  EngineConfig config_;
  ProjectSettings settings_;
  bool contentOk_ = true;
  Time time_;
  AssetDatabase assets_;
  std::unique_ptr<SceneManager> scenes_;
  std::unique_ptr<PreferenceStore> preferences_;
  std::vector<std::unique_ptr<Scene>> loadedScenes_;

  std::vector<Component*> ticking_;
  bool tickHoles_ = false;
  std::vector<Ref<Component>> startQueue_;

  struct PendingDestroy {
    RefBase target;
    double when;
  };
  std::vector<PendingDestroy> delayedDestroys_;
  std::vector<RefBase> destroyQueue_;

  struct RoutineEntry {
    Routine::Handle handle;
    Ref<Component> owner;
  };
  std::vector<RoutineEntry> routines_;

  std::unordered_map<std::type_index, std::unique_ptr<EngineSystem>> systems_;
  std::vector<EngineSystem*> systemOrder_;
  int systemWalks_ = 0;
  bool systemsUnsorted_ = false;
  bool quitRequested_ = false;
  InputSource* inputSource_ = nullptr;
  Engine* previousCurrent_ = nullptr;
};

}  // namespace platform
