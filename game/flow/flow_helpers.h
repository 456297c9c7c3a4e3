// Small null-tolerant helpers shared by the game-flow files.
#pragma once
#include <string>

#include "havrik/blocks/typed_variables.h"
#include "platform/object/scene_object.h"

namespace game::flow {

inline void SetShown(const platform::Ref<platform::SceneObject>& o, bool shown) {
  if (platform::SceneObject* obj = o.Get()) obj->SetActive(shown);
}

inline bool Flag(const platform::Ref<havrik::BooleanVariable>& v) { return v && v->Value(); }

// A level content's variance children are told by name.
inline bool IsVariant(const platform::SceneObject& o) { return o.Name().find("Var") != std::string::npos; }

}  // namespace game::flow
