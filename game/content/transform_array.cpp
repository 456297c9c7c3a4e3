/*
 * Stores the children's poses as two parallel arrays, where index i of each belongs to child i, so
 * reordering the children between a load and a save hands poses to the wrong ones.
 */
#include "game/content/transform_array.h"

#include <string>

#include "platform/base/log.h"
#include "platform/object/scene_object.h"
#include "platform/object/transform.h"

namespace game {

RS_REGISTER(TransformArray);

void TransformArray::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("positions", positions);
  v.Field("rotations", rotations);
}

// Clearing first makes a second load replace the poses instead of appending to them.
void TransformArray::LoadFromParent(const platform::Transform& parent) {
  positions.clear();
  rotations.clear();
  positions.reserve(parent.Children().size());
  rotations.reserve(parent.Children().size());
  for (const platform::Transform* child : parent.Children()) {
    positions.push_back(child->Position());
    rotations.push_back(child->Rotation());
  }
}

void TransformArray::SaveToParent(platform::Transform& parent) const {
  // The arrays are visited as separate fields and may differ in length: 5 positions and 3
  // rotations count as 3 poses.
  size_t stored = std::min(positions.size(), rotations.size());
  const auto& children = parent.Children();
  if (children.size() > stored)
    platform::Log::Error(Name() + " holds " + std::to_string(stored) + " poses for " +
                            std::to_string(children.size()) + " children of " + parent.Object().Name() +
                            "; the rest keep their poses",
                        this);
  for (size_t i = 0; i < children.size() && i < stored; ++i) children[i]->SetPose(positions[i], rotations[i]);
}

}  // namespace game
