// DDraw: debug shapes left in the scene for a while — points, lines,
// arrows and directions — optionally tied to objects (then they follow the
// object and vanish with it), and per-component number curves for plotting.
// Shapes become lines in the DebugLineStore each frame, which a renderer
// draws in development builds; nothing here affects gameplay.
//
// An end of a shape is a world point, or an object plus an offset in its
// local space (End{obj}, End{obj, offset}). A missing colour is the
// family's default; a missing time is one frame (the frame step × dtRedux).
#pragma once
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "havrik/core/singleton_mono.h"
#include "platform/color.h"
#include "platform/curve.h"
#include "havrik/blocks/debug_line_store.h"

namespace havrik {

class DDraw : public SingletonMono<DDraw> {
  RS_OBJECT(DDraw, SingletonMono<DDraw>)

 public:
  enum class DType : int32_t { Point = 0, Line = 1, Arrow = 2, Direction = 3 };

  static inline platform::Color defaultColorLine{1, 1, 1, 1};
  static inline platform::Color defaultColorPoint{1, 0, 1, 1};
  static inline platform::Color defaultColorArrow{1, 0.92156863f, 0.015686275f, 1};
  static inline platform::Color defaultColorDirection{0, 1, 0, 1};
  static inline platform::Color defaultColorRaycast{0, 1, 1, 1};
  static inline platform::Color defaultColorRaycastMiss{1, 0, 0, 1};
  static inline platform::Color defaultColorRaycastAfterHit{1, 0, 0, 0.05f};
  static inline float dtRedux = 0.95f;
  static inline float pointSize = 1;
  static inline float arrowLength = 1;
  static inline float arrowCavity = 0.8f;
  static inline float arrowHeight = 0.3f;
  static inline float directionLength = 2;
  static inline float directionArrowLength = 1;
  static inline float directionArrowCavity = 0.8f;
  static inline float directionArrowHeight = 0.3f;

  // A world point, or an object with a local offset.
  struct End {
    platform::SceneObject* object = nullptr;
    glm::vec3 offset{0.f};
    End(const glm::vec3& world) : offset(world) {}  // NOLINT: points read naturally
    End(platform::SceneObject* obj, const glm::vec3& local = glm::vec3(0.f)) : object(obj), offset(local) {}
  };

  struct DebugObject {
    DType type = DType::Line;
    platform::Color color;
    bool localFrom = false;
    bool localTo = false;
    platform::Ref<platform::SceneObject> from;
    platform::Ref<platform::SceneObject> to;
    glm::vec3 fromPos{0.f};
    glm::vec3 toPos{0.f};
    float timeLeft = -1;

    // False when the shape is over (time up or an object destroyed);
    // otherwise draws it for `delta` seconds.
    bool Update(float delta, DebugLineStore& store);
    glm::vec3 Start() const;
    glm::vec3 Finish() const;
  };

  struct NumberCurves {
    platform::Ref<platform::Component> mono;
    std::vector<platform::Curve> curves;
  };

  std::vector<std::optional<DebugObject>> objects;
  std::vector<std::optional<NumberCurves>> curves;

  static void DrawLine(End from, End to, std::optional<platform::Color> color = {},
                       std::optional<float> existTime = {});
  static void DrawArrow(End from, End to, std::optional<platform::Color> color = {},
                        std::optional<float> existTime = {});
  static void DrawPoint(End at, std::optional<platform::Color> color = {}, std::optional<float> existTime = {});
  // From a world point (world direction), or from an object with a local
  // shift (the direction is then in the object's local axes).
  static void DrawDirection(const glm::vec3& direction, End from, std::optional<platform::Color> color = {},
                            std::optional<float> existTime = {});

  static void ControlNumber(platform::Component* mono, float number, int index, bool timeSinceStartup);

  void LateUpdate() override;

  // Line segments of the shapes, for the store.
  static void PointLines(const glm::vec3& p, float s, const platform::Color& c, float t, DebugLineStore& store);
  static void HeadLines(const glm::vec3& start, const glm::vec3& end, float length, float cavity, float height,
                        const platform::Color& c, float t, DebugLineStore& store);

 private:
  static void DrawSomething(DType type, End from, End to, const platform::Color& color, std::optional<float> existTime);
  static float DefaultTime();
};

}  // namespace havrik
