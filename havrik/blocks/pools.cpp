// Object pools: folders, spawning, giving back and preloading.
#include "havrik/blocks/singleton_pools.h"

#include "havrik/core/dlog.h"
#include "havrik/core/framework_extensions.h"
#include "havrik/core/singleton_cache.h"
#include "havrik/blocks/helper.h"
#include "platform/core/engine.h"

namespace havrik {

RS_REGISTER(CacheMe);
RS_REGISTER(PoolWatcher);
RS_REGISTER(SingletonPools);

namespace {
const char* PoolName(Pool p) {
  switch (p) {
    case Pool::None: return "None";
    case Pool::Entities: return "Entities";
    case Pool::Decals: return "Decals";
    case Pool::Projectiles: return "Projectiles";
    case Pool::Audio: return "Audio";
  }
  return "Unknown";
}
platform::Engine* EngineOrNull() { return platform::Engine::CurrentOrNull(); }
// Lets a missing folder pass through as a null parent.
platform::Transform* TransformOf(platform::SceneObject* o) { return o ? &o->GetTransform() : nullptr; }
}  // namespace

// --- CacheMe ---------------------------------------------------------------------

void CacheMe::SetAllReferences() {
  // Cleared first, so a repeated call rebuilds the list without duplicates. The object's own
  // components come first, then those of its descendants, and the spawn and despawn hooks run in
  // that order.
  poolables.clear();
  AddPoolables(Object());
  Helper::RunActionToAllChildren(Object(), [this](platform::SceneObject& child) { AddPoolables(child); });
}

void CacheMe::AddPoolables(platform::SceneObject& go) {
  // IPoolable is unrelated to Component by type, so the cast asks each component at run time
  // whether it also implements the interface.
  for (platform::Component* c : go.Components())
    if (dynamic_cast<IPoolable*>(c)) poolables.emplace_back(c);
}

void CacheMe::OnSpawn() {
  DLog::Log("Spawned " + Object().Name(), DLog::Level::UltraVerbose, &Object(), "POOL (HV)");
  // A component destroyed since the list was built reads as null here, and the cast of null fails,
  // so it is skipped.
  for (auto& p : poolables)
    if (auto* ip = dynamic_cast<IPoolable*>(p.Get())) ip->OnSpawn();
}

void CacheMe::OnDespawn() {
  DLog::Log("Despawned " + Object().Name(), DLog::Level::UltraVerbose, &Object(), "POOL (HV)");
  for (auto& p : poolables)
    if (auto* ip = dynamic_cast<IPoolable*>(p.Get())) ip->OnDespawn();
}

// --- PoolWatcher -----------------------------------------------------------------

platform::SceneObject* PoolWatcher::GetParentForAlive() {
  // Looked up on first need and again if the folder has since been destroyed.
  if (!defaultParentForAlive) defaultParentForAlive.Reset(SingletonPools::GetPoolDefaultParent(pool));
  return defaultParentForAlive.Get();
}

platform::SceneObject* PoolWatcher::Spawn(platform::SceneObject& prototype, const glm::vec3& position,
                                          const glm::quat& rotation) {
  // A sleeper destroyed meanwhile pops as null and a fresh clone is made.
  CacheMe* popped = nullptr;
  auto it = asleepCache_.find(&prototype);
  // The address alone is not enough: the stored handle must still lead to this very template, or
  // the stack belongs to an object that is gone.
  if (it != asleepCache_.end() && it->second.first.GetObject() == &prototype && !it->second.second.empty()) {
    platform::Ref<CacheMe> top = it->second.second.back();
    it->second.second.pop_back();
    popped = top.Get();
  }
  platform::SceneObject* go = nullptr;
  CacheMe* cache = nullptr;
  // A sleeper already marked for destruction is as useless as a missing one. Just one entry is
  // popped per call, so a dead one on top means a fresh clone even if live ones lie below.
  if (!popped || popped->DestroyPending() || popped->Object().DestroyPending()) {
    go = GetEngine().Instantiate(prototype, position, rotation, TransformOf(GetParentForAlive()));
    if (!go) return nullptr;
    cache = go->GetComponent<CacheMe>();
    // Despawn finds the right stack through this handle; a clone without it would be destroyed
    // instead of kept.
    if (cache) cache->prototype.Reset(&prototype);
  } else {
    cache = popped;
    go = &popped->Object();
    // The pose is set before activation, so whatever reacts to waking up already finds the object
    // in its new place.
    go->GetTransform().SetPose(position, rotation);
    go->SetActive(true);
    if (SingletonPools::parentTransfer) go->GetTransform().SetParent(TransformOf(GetParentForAlive()), true);
  }
  // Both paths meet here, so the hooks run once the object is placed, whether it is new or reused.
  // A clone without CacheMe is returned with no hooks run.
  if (cache) cache->OnSpawn();
  return go;
}

void PoolWatcher::Preload(platform::SceneObject& prototype) {
  platform::SceneObject* clone =
      GetEngine().Instantiate(prototype, TransformOf(parentForDead ? parentForDead.Get() : &Object()), false);
  if (!clone) return;
  CacheMe* cache = clone->GetComponent<CacheMe>();
  if (!cache) {
    // Without CacheMe there is nothing to put on the stack, so the clone is removed at once and
    // the stack stays unchanged.
    GetEngine().DestroyImmediate(clone);
    DLog::Error("You preloading an object without CacheMe!", DLog::Level::Normal, &prototype);
    return;
  }
  // Must come before Despawn, which destroys an object whose prototype is unknown. Despawn then
  // runs the OnDespawn hooks although this clone has never had OnSpawn, so hooks must cope with
  // that order.
  cache->prototype.Reset(&prototype);
  Despawn(*cache, true);
}

void PoolWatcher::Despawn(CacheMe& cacheComp, bool despawnCall) {
  platform::SceneObject* proto = cacheComp.prototype.Get();
  if (!proto) {
    // Never handed out by a pool: nothing to stack it under.
    GetEngine().Destroy(&cacheComp.Object());
    return;
  }
  // The hooks run while the object is still active and in its old place in the hierarchy.
  if (despawnCall) cacheComp.OnDespawn();
  cacheComp.Object().SetActive(false);
  auto& entry = asleepCache_[proto];
  // True for an entry just created by the line above, whose handle is still empty, and for one
  // left by an earlier template at the same address. Either way the handle is renewed and old
  // sleepers are dropped from the stack.
  if (entry.first.GetObject() != proto) {
    entry.first.Reset(proto);
    entry.second.clear();
  }
  entry.second.emplace_back(&cacheComp);
  if (SingletonPools::parentTransfer)
    cacheComp.Object().GetTransform().SetParent(TransformOf(parentForDead ? parentForDead.Get() : &Object()), true);
}

void PoolWatcher::Despawn(platform::SceneObject& go) {
  // An object without CacheMe cannot be pooled and is destroyed.
  if (CacheMe* c = go.GetComponent<CacheMe>())
    Despawn(*c, true);
  else
    GetEngine().Destroy(&go);
}

size_t PoolWatcher::SleepingCount(const platform::SceneObject& prototype) const {
  auto it = asleepCache_.find(&prototype);
  if (it == asleepCache_.end() || it->second.first.GetObject() != &prototype) return 0;
  size_t n = 0;
  // Clones destroyed while asleep stay in the stack until popped, so the live ones are counted
  // rather than the stack's size taken.
  for (auto& c : it->second.second)
    if (c) ++n;
  return n;
}

// --- SingletonPools --------------------------------------------------------------

void SingletonPools::OnEnable() {
  // Enabling again is harmless to pools that exist, because AddPool leaves a live watcher alone.
  // Pool::None gets no watcher, and Create and Delete handle it without one.
  AddPool(Pool::Projectiles, true);
  AddPool(Pool::Entities, true);
  AddPool(Pool::Decals, true);
  AddPool(Pool::Audio, true);
}

platform::RefBase* SingletonPools::CacheFor(Pool pool) {
  // Slot 0 is the service itself; the root and the folders follow.
  return SingletonCache::CurrentSlot<SingletonPools>(1 + static_cast<int>(pool));
}

const std::string& SingletonPools::PathFor(Pool pool) {
  switch (pool) {
    case Pool::Projectiles: return projectilesPath;
    case Pool::Entities: return entitiesPath;
    case Pool::Decals: return decalsPath;
    case Pool::Audio: return soundsPath;
    case Pool::None: break;
  }
  return defaultPath;
}

platform::SceneObject* SingletonPools::GetPoolDefaultParent(Pool pool) {
  platform::Engine* engine = EngineOrNull();
  platform::RefBase* cached = CacheFor(pool);
  if (!engine || !cached) return nullptr;
  // The cast relies on these slots holding scene objects and nothing else. A destroyed folder
  // reads as null, so it is searched for or made again below.
  if (auto* known = static_cast<platform::SceneObject*>(cached->GetObject())) return known;
  if (pool == Pool::None) {
    platform::SceneObject* root = engine->Find(defaultPath);
    if (!root) root = engine->CreateObject(defaultPath);
    cached->Reset(root);
    return root;
  }
  const std::string& path = PathFor(pool);
  // Splits at the last slash: "World/Shots" means folder "Shots" under "World", while plain
  // "Shots" goes under the default root.
  const size_t slash = path.rfind('/');
  const std::string rootName = slash == std::string::npos ? defaultPath : path.substr(0, slash);
  const std::string folderName = slash == std::string::npos ? path : path.substr(slash + 1);
  // The default root is the one the pools already hold: a search by name
  // walks the whole scene, four times over as the service wakes.
  platform::SceneObject* root = rootName == defaultPath ? GetPoolDefaultParent(Pool::None) : engine->Find(rootName);
  if (!root) {
    // A missing root is made under its name, and the folder goes under it
    // as usual (the folder, not the root, answers for this pool).
    root = engine->CreateObject(rootName);
  }
  // Only the root's own children count, so an unrelated object of the same
  // name elsewhere in the scene is never taken for the folder.
  platform::SceneObject* folder = root->FindChild(folderName);
  if (!folder) folder = engine->CreateObject(folderName, &root->GetTransform());
  cached->Reset(folder);
  return folder;
}

void SingletonPools::AddPool(Pool id, bool reparent) {
  if (!reparent) return;
  // The root has to exist first, since the holder may be created beneath it.
  platform::SceneObject* root = GetPoolDefaultParent(Pool::None);
  if (!root) return;
  auto existing = pools.find(id);
  if (existing != pools.end() && existing->second) return;
  platform::SceneObject* holder = nullptr;
  // With parentTransfer on, sleepers get a folder of their own, such as "Pool_Entities", apart
  // from the live objects. With it off, objects do not move between parents, so the watcher sits
  // on the folder of the live ones.
  if (parentTransfer)
    holder = GetEngine().CreateObject(std::string("Pool_") + PoolName(id), &root->GetTransform());
  else
    holder = GetPoolDefaultParent(id);
  if (!holder) return;
  auto* watcher = holder->AddComponent<PoolWatcher>();
  // Needed before the first Spawn, because GetParentForAlive picks the folder by this id.
  watcher->pool = id;
  watcher->parentForDead.Reset(holder);
  pools[id].Reset(watcher);
}

platform::SceneObject* SingletonPools::Create(platform::SceneObject* prototype, const glm::vec3& position,
                                              const glm::quat& rotation) {
  return Create(prototype, nullptr, position, rotation);
}

// The template's CacheMe decides the route. With none, or with Pool::None, it is a plain clone
// under the root; with a pool it goes through that pool's watcher if CacheMe is enabled. A null
// template gives null.
platform::SceneObject* SingletonPools::Create(platform::SceneObject* prototype, platform::SceneObject* owner,
                                              const glm::vec3& position, const glm::quat& rotation) {
  if (!prototype) return nullptr;
  platform::Engine& engine = prototype->GetEngine();
  CacheMe* protoCache = prototype->GetComponent<CacheMe>();
  if (!protoCache) return engine.Instantiate(*prototype, position, rotation, TransformOf(GetPoolDefaultParent(Pool::None)));
  platform::SceneObject* go = nullptr;
  if (protoCache->pool == Pool::None) {
    go = engine.Instantiate(*prototype, position, rotation, TransformOf(GetPoolDefaultParent(Pool::None)));
  } else {
    SingletonPools* self = Instance();
    PoolWatcher* watcher = nullptr;
    if (self) {
      auto it = self->pools.find(protoCache->pool);
      if (it != self->pools.end()) watcher = it->second.Get();
    }
    if (!watcher) {
      // A missing watcher is logged but does not stop the spawn: the caller still gets a clone, in
      // the pool's usual folder.
      DLog::Error(std::string("No watcher for pool ") + PoolName(protoCache->pool) + "; cloning " + prototype->Name(),
                  DLog::Level::Normal, prototype, "POOL (HV)");
      go = engine.Instantiate(*prototype, position, rotation, TransformOf(GetPoolDefaultParent(protoCache->pool)));
    } else if (protoCache->Enabled()) {
      go = watcher->Spawn(*prototype, position, rotation);
    } else {
      // A disabled CacheMe opts out of reuse: the clone goes to the same folder as pooled ones,
      // but no sleeper is woken and no OnSpawn is called.
      go = engine.Instantiate(*prototype, position, rotation, TransformOf(watcher->GetParentForAlive()));
    }
  }
  if (!go) return nullptr;
  if (CacheMe* c = go->GetComponent<CacheMe>()) {
    // Written for reused clones too, so a null owner clears the previous one. The watcher has
    // already run the OnSpawn hooks by now, so code that needs the new owner must run after Create
    // returns.
    c->owner.Reset(owner);
    c->prototype.Reset(prototype);
  }
  return go;
}

void SingletonPools::Preload(platform::SceneObject* prototype, int amount) {
  if (!prototype) return;
  CacheMe* c = prototype->GetComponent<CacheMe>();
  // Preloading makes sense just for templates that Create would take from a watcher; others are
  // ignored silently. An amount of zero or less does nothing.
  if (!c || !c->Enabled() || c->pool == Pool::None) return;
  SingletonPools* self = Instance();
  if (!self) return;
  auto it = self->pools.find(c->pool);
  if (it == self->pools.end() || !it->second) return;
  for (int i = 0; i < amount; ++i) it->second->Preload(*prototype);
}

void SingletonPools::Delete(platform::SceneObject* go) {
  if (!go) return;
  CacheMe* c = go->GetComponent<CacheMe>();
  PoolWatcher* watcher = nullptr;
  // The same conditions under which Create uses a watcher, but read from the object itself, so its
  // own CacheMe state at this moment decides between sleeping and destruction.
  if (c && c->pool != Pool::None && c->Enabled()) {
    if (SingletonPools* self = Instance()) {
      auto it = self->pools.find(c->pool);
      if (it != self->pools.end()) watcher = it->second.Get();
    }
  }
  if (watcher)
    watcher->Despawn(*go);
  else
    go->GetEngine().Destroy(go);
}

platform::SceneObject* SingletonPools::CreateNew(const std::string& name) {
  platform::Engine* engine = EngineOrNull();
  if (!engine) return nullptr;
  // The new object goes under the pools' root and is not tied to any pool.
  return engine->CreateObject(name, TransformOf(GetPoolDefaultParent(Pool::None)));
}

}  // namespace havrik
