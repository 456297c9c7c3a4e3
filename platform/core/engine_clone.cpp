// Instantiate: copies a template hierarchy with its components and declared
// fields. References that point into the copied hierarchy are remapped to
// the copy's own objects and components; everything else is kept.
#include <unordered_map>

#include "platform/core/engine.h"
#include "platform/base/log.h"

namespace platform {
namespace {

// Copies a hierarchy in two passes: first the objects and components are made and paired with
// their originals, then the declared fields are copied through that pairing. The pose overload
// wraps the plain one, keeping the copy inactive until its pose is set.
class MapRemap : public RefRemap {
 public:
  std::unordered_map<const EngineObject*, EngineObject*> map;
  // A pointer with no entry comes back unchanged, null included, so references out of the
  // hierarchy survive.
  EngineObject* Map(EngineObject* original) const override {
    auto it = map.find(original);
    return it == map.end() ? original : it->second;
  }
};

}  // namespace

SceneObject* Engine::Instantiate(const SceneObject& original, Transform* parent, bool worldPositionStays) {
  // Callers must expect null here; the pose overload checks for it.
  if (original.destroyPending_) {
    Log::Error("Instantiate: the original '" + original.Name() + "' is being destroyed");
    return nullptr;
  }
  Scene& scene = parent && parent->Object().GetScene() ? *parent->Object().GetScene()
                 : scenes_->ActiveScene()                 ? *scenes_->ActiveScene()
                                                          : scenes_->EnsureActiveScene();
  MapRemap remap;
  std::vector<std::pair<Component*, Component*>> pairs;
  size_t objects = 0, components = 0;
  // Counts first so the map and pair list can reserve; components skipped below make this an upper
  // bound.
  original.ForEachInSubtree([&](SceneObject& o) {
    ++objects;
    components += o.components_.size();
  });
  remap.map.reserve(objects + components);
  pairs.reserve(components);

  // Copy the structure, held: no callbacks until the copy is placed.
  struct Item {
    const SceneObject* from;
    SceneObject* parentCopy;
  };
  std::vector<Item> stack{{&original, nullptr}};
  SceneObject* root = nullptr;
  while (!stack.empty()) {
    Item item = stack.back();
    stack.pop_back();
    const SceneObject& from = *item.from;
    // Held by raw pointer; DestroyNow later deletes it along with its components.
    auto* copy = new SceneObject();
    copy->SetName(from.Name());
    copy->host_ = this;
    copy->scene_ = &scene;
    copy->tag_ = from.tag_;
    copy->layer_ = from.layer_;
    copy->activeSelf_ = from.activeSelf_;
    const Transform& ft = from.transform_;
    copy->transform_.localPosition_ = ft.localPosition_;
    copy->transform_.localRotation_ = ft.localRotation_;
    copy->transform_.localScale_ = ft.localScale_;
    copy->transform_.dirty_ = true;
    if (item.parentCopy) {
      copy->transform_.parent_ = &item.parentCopy->transform_;
      item.parentCopy->transform_.children_.push_back(&copy->transform_);
    } else {
      root = copy;
    }
    remap.map.emplace(&from, copy);
    copy->components_.reserve(from.components_.size());
    for (Component* c : from.components_) {
      // A skipped component gets no map entry, so a copied reference to it still points at the
      // original.
      if (c->destroyPending_ || !c->Type().create) continue;
      auto* cc = static_cast<Component*>(c->Type().create());
      cc->object_ = copy;
      cc->enabled_ = c->enabled_;
      copy->components_.push_back(cc);
      remap.map.emplace(c, cc);
      pairs.emplace_back(c, cc);
    }
    const auto& kids = ft.children_;
    // Pushed in reverse because the stack pops last in, first out: for children A, B it pushes B,
    // A, so A is copied and appended first and sibling order holds.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
      if (!(*it)->Object().destroyPending_) stack.push_back({&(*it)->Object(), copy});
  }
  // Runs only once every counterpart exists; otherwise a field on the first child that refers to
  // the second would find no entry and keep the original.
  for (auto& [from, to] : pairs) CopyFields(*from, *to, &remap);

  // Place it, then wake it if it is active in its new place.
  scene.roots_.push_back(root);
  if (parent) {
    if (worldPositionStays)
      root->transform_.SetParent(parent, true);
    else {
      root->transform_.SetParent(parent, false);
    }
  } else {
    NotifyActiveChanged(*root);
  }
  return root;
}

SceneObject* Engine::Instantiate(const SceneObject& original, const glm::vec3& position, const glm::quat& rotation,
                                 Transform* parent) {
  // Place before waking, so Awake and OnEnable see the final pose.
  bool wasActive = original.activeSelf_;
  // The inner call copies this flag, so the copy starts inactive. Only the flag changes, with no
  // notification, so the original gets no callbacks.
  const_cast<SceneObject&>(original).activeSelf_ = false;
  SceneObject* copy = Instantiate(original, parent, false);
  // Restored before the null check, so a failed copy leaves the original as it was.
  const_cast<SceneObject&>(original).activeSelf_ = wasActive;
  if (!copy) return nullptr;
  copy->transform_.SetPose(position, rotation);
  // An original that was inactive gives a copy that stays inactive.
  copy->activeSelf_ = wasActive;
  NotifyActiveChanged(*copy);
  return copy;
}

}  // namespace platform
