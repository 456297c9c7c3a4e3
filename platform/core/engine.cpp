// The engine's lifecycle machinery and its frame order. The frame order is
// Engine::Frame below, written once; every tick, step and switch happens
// from there.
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

Engine::Engine(EngineConfig config) : config_(std::move(config)) {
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

// --- objects ------------------------------------------------------------------

SceneObject* Engine::NewObject(Scene& scene, std::string name) {
  auto* o = new SceneObject();
  o->SetName(std::move(name));
  o->engine_ = this;
  o->host_ = this;
  o->scene_ = &scene;
  scene.roots_.push_back(o);
  return o;
}

SceneObject* Engine::CreateObject(std::string name, Transform* parent) {
  Scene& scene = parent && parent->Object().GetScene() ? *parent->Object().GetScene() : scenes_->EnsureActiveScene();
  SceneObject* o = NewObject(scene, std::move(name));
  if (parent)
    o->GetTransform().SetParent(parent, false);
  else
    NotifyActiveChanged(*o);
  return o;
}

void Engine::AttachComponent(SceneObject& object, Component* c) {
  c->object_ = &object;
  object.components_.push_back(c);
  if (!object.activeInHierarchy_) return;
  Ref<Component> alive(c);
  c->awoken_ = true;
  c->Awake();
  if (alive && c->enabled_ && object.activeInHierarchy_ && !c->enableCalled_) CallEnable(*c);
}

void Engine::CollectSubtree(SceneObject& root, std::vector<SceneObject*>& out) const {
  root.ForEachInSubtree([&](SceneObject& o) { out.push_back(&o); });
}

void Engine::NotifyActiveChanged(SceneObject& object) {
  Transform* parent = object.transform_.Parent();
  bool parentActive = parent ? parent->Object().activeInHierarchy_ : (object.scene_ && object.scene_->activated_);
  UpdateActiveInHierarchy(object, parentActive);
}

void Engine::UpdateActiveInHierarchy(SceneObject& root, bool parentActive) {
  bool now = root.activeSelf_ && parentActive && !root.destroyPending_;
  if (now == root.activeInHierarchy_) {
    // Children of a re-parented object may still disagree with their new
    // parent only through this root, so nothing else to do.
    return;
  }
  // The objects whose state flips: this one and every descendant reached
  // through active-self objects.
  std::vector<SceneObject*> changed;
  std::vector<SceneObject*> stack{&root};
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    changed.push_back(o);
    const auto& kids = o->transform_.Children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
      if ((*it)->Object().activeSelf_ && (*it)->Object().activeInHierarchy_ != now) stack.push_back(&(*it)->Object());
  }
  // Flags first, so callbacks see the whole subtree in its new state.
  for (SceneObject* o : changed) o->activeInHierarchy_ = now;

  std::vector<Ref<SceneObject>> refs(changed.begin(), changed.end());
  for (auto& ref : refs) {
    SceneObject* o = ref.Get();
    if (!o || o->activeInHierarchy_ != now) continue;
    std::vector<Ref<Component>> comps(o->components_.begin(), o->components_.end());
    for (auto& cref : comps) {
      Component* c = cref.Get();
      if (!c || c->object_ != o) continue;
      if (now) {
        if (!o->activeInHierarchy_) break;
        if (!c->awoken_) {
          c->awoken_ = true;
          c->Awake();
          if (!cref) continue;
        }
        if (c->enabled_ && !c->enableCalled_ && o->activeInHierarchy_ && !c->destroyPending_) CallEnable(*c);
      } else {
        CallDisable(*c);
      }
    }
  }
}

void Engine::NotifyComponentEnabledChanged(Component& c) {
  if (!c.object_ || !c.object_->activeInHierarchy_) return;
  if (c.enabled_ && !c.enableCalled_ && !c.destroyPending_)
    CallEnable(c);
  else if (!c.enabled_)
    CallDisable(c);
}

void Engine::CallEnable(Component& c) {
  c.enableCalled_ = true;
  // Register before the callback, so a disable from inside it unregisters.
  if (!c.started_) {
    if (!c.startQueued_) {
      c.startQueued_ = true;
      startQueue_.emplace_back(&c);
    }
  } else if (c.tickIndex_ < 0) {
    c.tickIndex_ = static_cast<int>(ticking_.size());
    ticking_.push_back(&c);
  }
  c.OnEnable();
}

void Engine::CallDisable(Component& c) {
  if (!c.enableCalled_) return;
  c.enableCalled_ = false;
  if (c.tickIndex_ >= 0) {
    ticking_[c.tickIndex_] = nullptr;
    c.tickIndex_ = -1;
    tickHoles_ = true;
  }
  c.OnDisable();
}

void Engine::Destroy(EngineObject* target, float delay) {
  if (!target) return;
  if (delay > 0 && std::isfinite(delay)) {
    delayedDestroys_.push_back({RefBase(target), time_.time_ + delay});
    return;
  }
  if (auto* o = dynamic_cast<SceneObject*>(target)) {
    if (o->destroyPending_) return;
    o->ForEachInSubtree([](SceneObject& x) {
      x.destroyPending_ = true;
      for (Component* c : x.components_) c->destroyPending_ = true;
    });
  } else if (auto* c = dynamic_cast<Component*>(target)) {
    if (c->destroyPending_) return;
    c->destroyPending_ = true;
  } else if (auto* a = dynamic_cast<Asset*>(target)) {
    assets_.Remove(a);
    return;
  }
  destroyQueue_.emplace_back(target);
}

void Engine::DestroyImmediate(EngineObject* target) {
  if (!target) return;
  if (auto* o = dynamic_cast<SceneObject*>(target))
    DestroyNow(*o);
  else if (auto* c = dynamic_cast<Component*>(target))
    DestroyComponentNow(*c);
  else if (auto* a = dynamic_cast<Asset*>(target))
    assets_.Remove(a);
}

void Engine::DetachFromParent(SceneObject& o) {
  if (Transform* p = o.transform_.parent_) {
    EraseSearchingFromBack(p->children_, &o.transform_);
    o.transform_.parent_ = nullptr;
  } else if (o.scene_) {
    EraseSearchingFromBack(o.scene_->roots_, &o);
  }
}

void Engine::DestroyNow(SceneObject& root) {
  Ref<SceneObject> rootRef(&root);
  std::vector<SceneObject*> subtree;
  CollectSubtree(root, subtree);
  for (SceneObject* o : subtree) {
    o->destroyPending_ = true;
    for (Component* c : o->components_) c->destroyPending_ = true;
  }
  // Disable callbacks (the objects read inactive inside them), then destroy
  // callbacks for components that woke.
  std::vector<Ref<SceneObject>> refs(subtree.begin(), subtree.end());
  for (SceneObject* o : subtree) o->activeInHierarchy_ = false;
  for (auto& r : refs)
    if (SceneObject* o = r.Get()) {
      std::vector<Ref<Component>> comps(o->components_.begin(), o->components_.end());
      for (auto& c : comps)
        if (c) CallDisable(*c);
    }
  for (auto& r : refs)
    if (SceneObject* o = r.Get()) {
      std::vector<Ref<Component>> comps(o->components_.begin(), o->components_.end());
      for (auto& c : comps)
        if (c && c->awoken_) c->OnDestroy();
    }
  if (!rootRef) return;
  DetachFromParent(root);
  // Free bottom-up; collect again, callbacks may have moved things.
  subtree.clear();
  CollectSubtree(root, subtree);
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
    SceneObject* o = *it;
    for (auto c = o->components_.rbegin(); c != o->components_.rend(); ++c) {
      if ((*c)->tickIndex_ >= 0) {
        ticking_[(*c)->tickIndex_] = nullptr;
        tickHoles_ = true;
      }
      delete *c;
    }
    o->components_.clear();
    delete o;
  }
}

void Engine::DestroyComponentNow(Component& c) {
  Ref<Component> ref(&c);
  c.destroyPending_ = true;
  CallDisable(c);
  if (ref && c.awoken_) c.OnDestroy();
  if (!ref) return;
  if (c.object_) {
    auto& list = c.object_->components_;
    list.erase(std::remove(list.begin(), list.end(), &c), list.end());
  }
  if (c.tickIndex_ >= 0) {
    ticking_[c.tickIndex_] = nullptr;
    tickHoles_ = true;
  }
  delete &c;
}

void Engine::DestroySceneObjects(Scene& scene) {
  // First root first, as always; the list is turned round so that each
  // destroyed root leaves from its end, keeping the teardown linear in the
  // number of roots. Roots made by OnDestroy callbacks go in the same loop.
  std::reverse(scene.roots_.begin(), scene.roots_.end());
  while (!scene.roots_.empty()) DestroyNow(*scene.roots_.back());
}

void Engine::ActivateScene(Scene& scene) {
  scene.activated_ = true;
  std::vector<Ref<SceneObject>> roots(scene.roots_.begin(), scene.roots_.end());
  for (auto& r : roots)
    if (r) UpdateActiveInHierarchy(*r, true);
}

std::vector<Component*> Engine::FindComponents(const TypeInfo& type, bool includeInactive) const {
  std::vector<Component*> out;
  for (const auto& scene : loadedScenes_)
    for (SceneObject* root : scene->roots_)
      root->ForEachInSubtree([&](SceneObject& o) {
        if (o.destroyPending_ || (!includeInactive && !o.activeInHierarchy_)) return;
        for (Component* c : o.components_)
          if (!c->destroyPending_ && c->IsA(type)) out.push_back(c);
      });
  return out;
}

SceneObject* Engine::Find(std::string_view name) const {
  SceneObject* found = nullptr;
  for (const auto& scene : loadedScenes_)
    for (SceneObject* root : scene->roots_)
      root->ForEachInSubtree([&](SceneObject& o) {
        if (!found && o.activeInHierarchy_ && !o.destroyPending_ && o.Name() == name) found = &o;
      });
  return found;
}

SceneObject* Engine::FindWithTag(std::string_view tag) const {
  SceneObject* found = nullptr;
  for (const auto& scene : loadedScenes_)
    for (SceneObject* root : scene->roots_)
      root->ForEachInSubtree([&](SceneObject& o) {
        if (!found && o.activeInHierarchy_ && !o.destroyPending_ && o.Tag() == tag) found = &o;
      });
  return found;
}

// --- routines -------------------------------------------------------------------

void Routine::promise_type::unhandled_exception() {
  Log::Error("a stepped routine threw an exception; it was stopped");
}

void Engine::StartRoutine(Component& owner, Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return;
  h.resume();  // run to the first suspension, like a plain call
  if (h.done()) {
    h.destroy();
    return;
  }
  routines_.push_back({h, Ref<Component>(&owner)});
}

void Engine::StopRoutines(Component& owner) {
  for (auto& r : routines_)
    if (r.owner == &owner) r.owner = nullptr;
}

void Engine::ResumeRoutines(bool endOfFrame) {
  // Routines started while resuming wait for the next turn.
  size_t count = routines_.size();
  for (size_t i = 0; i < count; ++i) {
    RoutineEntry& r = routines_[i];
    if (!r.handle) continue;
    Component* owner = r.owner.Get();
    if (!owner || owner->DestroyPending() || !owner->Object().ActiveInHierarchy()) {
      r.handle.destroy();
      r.handle = {};
      continue;
    }
    auto& p = r.handle.promise();
    bool ready = false;
    switch (p.wait) {
      case RoutineWait::EndOfFrame: ready = endOfFrame; break;
      case RoutineWait::NextFrame: ready = !endOfFrame; break;
      case RoutineWait::Seconds:
        if (!endOfFrame) {
          p.seconds -= time_.deltaTime_;
          ready = p.seconds <= 0;
        }
        break;
      case RoutineWait::Until: ready = !endOfFrame && p.until && p.until(); break;
    }
    if (!ready) continue;
    Routine::Handle h = r.handle;
    h.resume();
    if (h.done()) {
      h.destroy();
      routines_[i].handle = {};
    }
  }
  std::erase_if(routines_, [](const RoutineEntry& r) { return !r.handle; });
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

void Engine::ProcessDestroys() {
  for (auto& d : delayedDestroys_)
    if (d.when <= time_.time_ && d.target) {
      Destroy(d.target.GetObject());
      d.target.Reset();
    }
  std::erase_if(delayedDestroys_, [](const PendingDestroy& d) { return !d.target; });
  // OnDestroy may ask for more destruction; those go in the same frame.
  for (int round = 0; round < 64 && !destroyQueue_.empty(); ++round) {
    std::vector<RefBase> batch;
    batch.swap(destroyQueue_);
    for (auto& ref : batch) {
      EngineObject* t = ref.GetObject();
      if (auto* o = dynamic_cast<SceneObject*>(t))
        DestroyNow(*o);
      else if (auto* c = dynamic_cast<Component*>(t))
        DestroyComponentNow(*c);
    }
  }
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
