// Helper: hierarchy walks, 2D rotation math, a one-shot sound player and
// debug marker lines. Stateless; angles in degrees.
#pragma once
#include <functional>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "havrik/core/vector2z.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/base/color.h"
#include "platform/object/scene_object.h"
#include "platform/object/type_info.h"

namespace havrik {

class Helper {
 public:
  static constexpr float kDeg2Rad = 0.017453292f;
  using void_transformfloat = std::function<void(platform::Transform&, float)>;
  using ObjectAction = std::function<void(platform::SceneObject&)>;

  static float crnd();
  static glm::vec2 rndVec();

  static void RunActionToChildren(platform::SceneObject& parent, const ObjectAction& action);
  // Depth first: a child, its descendants, then the next child. The child
  // count is re-read at each step.
  static void RunActionToAllChildren(platform::SceneObject& parent, const ObjectAction& action);
  static void DoFunctionForAllChilds(platform::Transform& t, float f, const void_transformfloat& func);
  // The parent, grandparent ... up to the root; not `startPoint` itself.
  static void RunActionToAllParents(platform::SceneObject& startPoint, const ObjectAction& action);
  // `a` is `b` or one of its ancestors.
  static bool isDirectParent(const platform::SceneObject& a, const platform::SceneObject& b);
  // The class or one of its first seven base classes is named `typeName`.
  static bool isThereInheritance(const platform::TypeInfo& t, std::string_view typeName);
  // The object at the path without its last segment; null when absent.
  static platform::Transform* GetParent(const std::string& path, std::string& parentPath);

  static glm::vec2 RotateVector(const glm::vec2& v, float ang);
  static glm::vec2 AngleVec(float ang, float scale);
  static glm::vec2 Ortho(const glm::vec2& v) { return {-v.y, v.x}; }
  static float Cross(const glm::vec2& a, const glm::vec2& b) { return a.x * b.y - a.y * b.x; }
  static glm::quat RotateTo(const glm::vec2& v, float shift);
  static glm::quat RotateTo(const Vector2z& v, float shift, float k);
  static glm::quat EulerZ(float z);
  // One step of turning `ang` toward `tar` by `delta`, the short way round.
  static void RotToTar(float& ang, float tar, float delta);
  static void UpdateLine(platform::Transform& line, const glm::vec2& start, const glm::vec2& end, float lineWidth,
                         bool global);

  // A scene object "snd" under "MainCamera" (at its origin) carrying an
  // AudioSource that plays the clip once at `volume`; the object lives for
  // the clip's length plus 0.1 s of game time. Its source controls the sound.
  static platform::SceneObject* PlaySound(const platform::AudioClip& clip, float volume);
  // Stops the sound of the AudioSource on `object` (none: nothing happens).
  static void StopSound(platform::SceneObject* object);

  static void DrawPointZ(const glm::vec3& pos, const platform::Color& c, float time);
  static void DrawPointY(const glm::vec3& pos, const platform::Color& c, float time);
};

}  // namespace havrik
