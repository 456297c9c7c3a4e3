// Shows a count as a row, grid or circle of identical icons: `max` places,
// a background icon (`backObject`) in each and a foreground icon
// (`frontObject`) shown in the first `amount` of them, following the shared
// integers live. Places sit at GetPos(i) under two holders, "Backs" (made
// first, so drawn below) and "Fronts". On a canvas the holders are zero-size
// rectangles at the drawer's pivot and an icon's place is its anchored
// position; elsewhere it is the icon's local position.
//
// Start builds the places (nothing for Custom: the designer placed the
// icons). Every frame and when enabled: an `amount` change shows and hides
// the fronts; a `stepDist` change (by more than 0.0001) rebuilds. Changes
// of `max`, `width` or `placementStyle` take effect with such a rebuild.
#pragma once
#include <glm/vec2.hpp>

#include "havrik/blocks/typed_references.h"
#include "platform/object/component.h"
#include "platform/object/scene_object.h"

namespace game {

class UIThingsDrawer : public platform::Component {
  RS_OBJECT(UIThingsDrawer, platform::Component)

 public:
  enum class PlacementStyle : int32_t { Ortho = 0, Radial = 1, Custom = 2 };

  platform::Ref<platform::SceneObject> frontObject;
  platform::Ref<platform::SceneObject> backObject;
  havrik::IntegerReference amount;
  havrik::IntegerReference width;
  havrik::IntegerReference max;
  PlacementStyle placementStyle = PlacementStyle::Ortho;
  glm::vec2 stepDist{0.f};

  void VisitFields(platform::FieldVisitor& v) override;
  void OnEnable() override { Refresh(); }
  void Start() override;
  void Update() override { Refresh(); }

  void GrandInit();
  void GrandClear();
  glm::vec2 GetPos(int i) const;
  void UpdateObjects();

  platform::SceneObject* Fronts() const { return _fronts.Get(); }
  platform::SceneObject* Backs() const { return _backs.Get(); }

 private:
  void Refresh();
  platform::SceneObject* MakeHolder(const char* name);
  void Place(platform::SceneObject& icon, glm::vec2 pos);

  int32_t _amount0 = 0;
  glm::vec2 stepDist0{0.f};
  platform::Ref<platform::SceneObject> _fronts;
  platform::Ref<platform::SceneObject> _backs;
  bool built_ = false;
};

}  // namespace game

RS_ENUM_NAMES(game::UIThingsDrawer::PlacementStyle, {"Ortho", 0}, {"Radial", 1}, {"Custom", 2});
