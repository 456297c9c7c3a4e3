// Base of everything drawn in the scene with a material: mesh renderers,
// sprite renderers, trails, particle effects and world texts.
//
// `material` is shared: changing it changes every renderer that uses it.
// GetMaterial() gives this renderer a private copy on first call (made from
// the shared one) and returns it from then on; the copy goes when the
// renderer is destroyed. Setting the material drops a private copy.
#pragma once
#include "platform/object/component.h"
#include "platform/object/fields.h"
#include "platform/render/material.h"

namespace platform {

class Renderer : public Component {
  RS_OBJECT(Renderer, Component)

 public:
  Ref<Material> material;

  void VisitFields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  Material* SharedMaterial() const { return material.Get(); }
  void SetSharedMaterial(Material* m);
  void SetMaterial(Material* m) { SetSharedMaterial(m); }
  // This renderer's own copy of its material (made on first call); null
  // when it has none to copy.
  Material* GetMaterial();

 private:
  Ref<Material> ownCopy_;
};

}  // namespace platform
