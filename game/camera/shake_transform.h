// Shakes its own transform by the sum of any number of short noise events.
//
// The component owns its transform's local position and rotation: with no
// events they sit at zero, so it belongs on a child whose rest pose is the
// parent's (the object holding the camera under the camera rig). Events are
// started from anywhere through the static AddShakeEvent calls.
#pragma once
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "game/camera/shake_transform_event_data.h"
#include "havrik/core/singleton_mono.h"

namespace game {

class ShakeTransform : public havrik::SingletonMono<ShakeTransform> {
  RS_OBJECT(ShakeTransform, havrik::SingletonMono<ShakeTransform>)

 public:
  class ShakeEvent {
   public:
    // Shares a stored description.
    explicit ShakeEvent(ShakeTransformEventData& shared);
    // Owns a description made from direct values.
    explicit ShakeEvent(std::shared_ptr<ShakeTransformEventData> owned);

    void Update(float deltaTime);
    // The description; null once a shared one was destroyed.
    const ShakeTransformEventData* Data() const;
    ShakeTransformEventData::Target GetTarget() const;
    bool IsAlive() const { return timeRemaining > 0; }

    float duration = 0;
    float timeRemaining = 0;
    glm::vec3 noiseOffset{0.f};
    glm::vec3 noise{0.f};

   private:
    void Begin();
    platform::Ref<ShakeTransformEventData> data_;
    std::shared_ptr<ShakeTransformEventData> owned_;
  };

  std::vector<ShakeEvent> shakeEvents;

  static void AddShakeEvent(ShakeTransformEventData& data);
  static void AddShakeEvent(ShakeTransformEventData* data);  // none: nothing happens
  static void AddShakeEvent(float amplitude, float frequency, float duration, const platform::Curve& blendOverLifetime,
                            ShakeTransformEventData::Target target);
  void _AddShakeEvent(ShakeTransformEventData& data);
  void _AddShakeEvent(float amplitude, float frequency, float duration, const platform::Curve& blendOverLifetime,
                      ShakeTransformEventData::Target target);

  void LateUpdate() override;
  // One late tick with an explicit frame time (LateUpdate uses the frame's).
  void Apply(float deltaTime);
};

}  // namespace game
