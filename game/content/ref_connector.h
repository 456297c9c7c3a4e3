// RefConnector: placed on an object that colour schemes change, it lists the
// objects (trails, particle emitters, renderers, images) and the materials
// that pattern slots reach by index. No behaviour of its own.
#pragma once
#include <vector>

#include "platform/object/component.h"
#include "platform/render/material.h"
#include "platform/object/scene_object.h"

namespace game {

class RefConnector : public platform::Component {
  RS_OBJECT(RefConnector, platform::Component)

 public:
  std::vector<platform::Ref<platform::SceneObject>> sceneObjs;
  std::vector<platform::Ref<platform::Material>> materials;

  void VisitFields(platform::FieldVisitor& v) override {
    Super::VisitFields(v);
    v.Field("sceneObjs", sceneObjs);
    v.Field("materials", materials);
  }
};

}  // namespace game
