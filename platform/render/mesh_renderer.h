// Draws a mesh with a material at its object's pose. Renderers sharing a
// mesh and a material are drawn together in one instanced draw call.
//
// JSON: {"class": "MeshRenderer", "fields": {"mesh": {"asset": "brickMesh"},
//        "material": {"asset": "brickMat"}}}
// or, for a built-in shape, {"primitive": "Sphere", "material": ...}.
#pragma once
#include "platform/object/fields.h"
#include "platform/render/mesh.h"
#include "platform/render/renderer.h"

namespace platform {

class MeshRenderer : public Renderer {
  RS_OBJECT(MeshRenderer, Renderer)

 public:
  Ref<Mesh> mesh;
  PrimitiveType primitive = PrimitiveType::None;  // used when `mesh` is not set

  void VisitFields(FieldVisitor& v) override;

  // The mesh drawn (the set one, else the primitive); null for none.
  Mesh* SharedMesh() const;
  void SetSharedMesh(Mesh* m);
  // A private copy of the mesh for this object, so that editing it leaves
  // other users of the same mesh untouched (made on first call).
  Mesh* GetMesh();

  void OnDestroy() override;

 private:
  Ref<Mesh> ownCopy_;
};

}  // namespace platform
