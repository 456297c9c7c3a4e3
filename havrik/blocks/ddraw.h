// DDraw: debug shapes left in the scene for a while — points, lines,
// arrows and directions — optionally tied to objects (then they follow the
// object and vanish with it), and per-component number curves for plotting.
// Shapes become lines in the DebugLineStore each frame, which a renderer
// draws in development builds; nothing here affects gameplay.
//
// An end of a shape is a world point, or an object plus an offset in its
// local space (End{obj}, End{obj, offset}). A missing colour is the
// family's default; a missing time is one frame (the frame step × dtRedux).
//
// Ray casts run the physics world's cast (3D: PhysicsWorld, 2D:
// PhysicsWorld2D, triggers as the world's setting says) and always return
// its result unchanged; they also draw the ray: up to the first hit in the
// hit colour and on to the full length in the after-hit colour, or all of
// it in the miss colour; the P forms also mark the hit point(s). A ray is
// given as origin, direction and length, or as origin and EndPoint (then
// it runs from the origin to that point). 2D rays lie in the x/y plane and
// are drawn at z = 0. An endless ray is drawn 10 000 units long.
#pragma once
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include <glm/vec2.hpp>

#include "havrik/blocks/debug_line_store.h"
#include "havrik/core/singleton_mono.h"
#include "platform/base/color.h"
#include "platform/base/curve.h"
#include "platform/object/fields.h"
#include "platform/physics/collision.h"
#include "platform/physics/collision2d.h"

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

  // Colours of a ray cast; unset ones follow from the set ones:
  // none: the raycast defaults; a hit colour alone: the miss colour is its
  // reverse (1 - r, 1 - g, 1 - b) and the after-hit colour that reverse at
  // alpha 0.05; hit and miss: the after-hit colour is the miss colour. The
  // point colour is defaultColorPoint unless given.
  struct CastColors {
    std::optional<platform::Color> hit;
    std::optional<platform::Color> miss;
    std::optional<platform::Color> point;
    // One colour for the ray's hit part and the hit points alike.
    static CastColors One(const platform::Color& c) { return {c, std::nullopt, c}; }
  };
  struct EndPoint {
    glm::vec3 end;
  };
  struct EndPoint2D {
    glm::vec2 end;
  };
  static constexpr platform::LayerMask kAllLayers{0xFFFFFFFFu};

  // 3D, first hit: true on a hit, with the record in `hit` when given.
  static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                      platform::RaycastHit* hit = nullptr, platform::LayerMask mask = kAllLayers,
                      const CastColors& colors = {}, std::optional<float> existTime = {});
  static bool Raycast(const glm::vec3& origin, EndPoint end, platform::RaycastHit* hit = nullptr,
                      platform::LayerMask mask = kAllLayers, const CastColors& colors = {},
                      std::optional<float> existTime = {});
  static bool RaycastP(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                       platform::RaycastHit* hit = nullptr, platform::LayerMask mask = kAllLayers,
                       const CastColors& colors = {}, std::optional<float> existTime = {});
  static bool RaycastP(const glm::vec3& origin, EndPoint end, platform::RaycastHit* hit = nullptr,
                       platform::LayerMask mask = kAllLayers, const CastColors& colors = {},
                       std::optional<float> existTime = {});
  // 3D, every hit, nearest first.
  static std::vector<platform::RaycastHit> RaycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                                      float maxDistance, platform::LayerMask mask = kAllLayers,
                                                      const CastColors& colors = {},
                                                      std::optional<float> existTime = {});
  static std::vector<platform::RaycastHit> RaycastAll(const glm::vec3& origin, EndPoint end,
                                                      platform::LayerMask mask = kAllLayers,
                                                      const CastColors& colors = {},
                                                      std::optional<float> existTime = {});
  static std::vector<platform::RaycastHit> RaycastAllP(const glm::vec3& origin, const glm::vec3& direction,
                                                       float maxDistance, platform::LayerMask mask = kAllLayers,
                                                       const CastColors& colors = {},
                                                       std::optional<float> existTime = {});
  static std::vector<platform::RaycastHit> RaycastAllP(const glm::vec3& origin, EndPoint end,
                                                       platform::LayerMask mask = kAllLayers,
                                                       const CastColors& colors = {},
                                                       std::optional<float> existTime = {});
  // 2D, first hit (a record that reads false on a miss).
  static platform::RaycastHit2D Raycast2D(const glm::vec2& origin, const glm::vec2& direction, float maxDistance,
                                          platform::LayerMask mask = kAllLayers, const CastColors& colors = {},
                                          std::optional<float> existTime = {});
  static platform::RaycastHit2D Raycast2D(const glm::vec2& origin, EndPoint2D end,
                                          platform::LayerMask mask = kAllLayers, const CastColors& colors = {},
                                          std::optional<float> existTime = {});
  static platform::RaycastHit2D Raycast2DP(const glm::vec2& origin, const glm::vec2& direction, float maxDistance,
                                           platform::LayerMask mask = kAllLayers, const CastColors& colors = {},
                                           std::optional<float> existTime = {});
  static platform::RaycastHit2D Raycast2DP(const glm::vec2& origin, EndPoint2D end,
                                           platform::LayerMask mask = kAllLayers, const CastColors& colors = {},
                                           std::optional<float> existTime = {});
  // 2D, every hit, nearest first.
  static std::vector<platform::RaycastHit2D> RaycastAll2D(const glm::vec2& origin, const glm::vec2& direction,
                                                          float maxDistance, platform::LayerMask mask = kAllLayers,
                                                          const CastColors& colors = {},
                                                          std::optional<float> existTime = {});
  static std::vector<platform::RaycastHit2D> RaycastAll2D(const glm::vec2& origin, EndPoint2D end,
                                                          platform::LayerMask mask = kAllLayers,
                                                          const CastColors& colors = {},
                                                          std::optional<float> existTime = {});
  static std::vector<platform::RaycastHit2D> RaycastAll2DP(const glm::vec2& origin, const glm::vec2& direction,
                                                           float maxDistance, platform::LayerMask mask = kAllLayers,
                                                           const CastColors& colors = {},
                                                           std::optional<float> existTime = {});
  static std::vector<platform::RaycastHit2D> RaycastAll2DP(const glm::vec2& origin, EndPoint2D end,
                                                           platform::LayerMask mask = kAllLayers,
                                                           const CastColors& colors = {},
                                                           std::optional<float> existTime = {});

  std::vector<std::optional<DebugObject>> objects;
  std::vector<std::optional<NumberCurves>> curves;

  static void DrawLine(End from, End to, std::optional<platform::Color> color = {},
                       std::optional<float> existTime = {});
  static void DrawArrow(End from, End to, std::optional<platform::Color> color = {},
                        std::optional<float> existTime = {});
  static void DrawPoint(End at, std::optional<platform::Color> color = {}, std::optional<float> existTime = {});
  // From a world point, or from an object with a local shift. With `local`
  // (the default) and an object, the direction is in the object's local
  // axes and turns with it; otherwise it is a world direction.
  static void DrawDirection(const glm::vec3& direction, End from, std::optional<platform::Color> color = {},
                            std::optional<float> existTime = {});
  static void DrawDirection(const glm::vec3& direction, End from, bool local,
                            std::optional<platform::Color> color = {}, std::optional<float> existTime = {});

  static void ControlNumber(platform::Component* mono, float number, int index, bool timeSinceStartup);

  void LateUpdate() override;

  // Line segments of the shapes, for the store.
  static void PointLines(const glm::vec3& p, float s, const platform::Color& c, float t, DebugLineStore& store);
  static void HeadLines(const glm::vec3& start, const glm::vec3& end, float length, float cavity, float height,
                        const platform::Color& c, float t, DebugLineStore& store);

 private:
  static void DrawSomething(DType type, End from, End to, const platform::Color& color, std::optional<float> existTime);
  static float DefaultTime();
  // Draws a cast ray of unit `dir`: `firstHit` is the distance of the first
  // hit (none on a miss); `points` are marked when `markPoints`.
  static void DrawCast(const glm::vec3& origin, const glm::vec3& dir, float maxDistance,
                       std::optional<float> firstHit, const std::vector<glm::vec3>& points, bool markPoints,
                       const CastColors& colors, std::optional<float> existTime);
  // Every ray-cast form: casts in the current engine's world (`Vec` picks
  // 3D or 2D), the first hit (as a list of none or one) or all hits, and
  // draws the ray, the hits marked when `markPoints`.
  template <class Vec, class Hit>
  static std::vector<Hit> Cast(const Vec& origin, const Vec& direction, float maxDistance, platform::LayerMask mask,
                               bool all, bool markPoints, const CastColors& colors, std::optional<float> existTime);
};

}  // namespace havrik
