// Tweens: scale-to and punch-scale of scene objects over scaled game time,
// with delays, loops, completion and an end callback. Run by the `Tweens`
// system after the frame ticks. A tween whose object is destroyed ends
// quietly (no callback).
//
//   auto t = Tweens::Of(engine).PunchScale(*icon, {1, 1, 1}, 0.15f, 10, 1.f);
//   t->SetLoops(1000);
//   if (t && !t->IsComplete()) t->Complete();
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/engine_system.h"
#include "platform/object/object.h"

namespace platform {

class SceneObject;
class Engine;

class Tween {
 public:
  enum class Kind { ScaleTo, PunchScale };

  // Waits this long (scaled seconds) before the first loop starts.
  Tween& SetDelay(float seconds);
  // Plays this many times in all (-1: forever). Each loop starts from the
  // start value again.
  Tween& SetLoops(int loops);
  Tween& OnComplete(std::function<void()> callback);

  // Jumps to the end value of the tween and ends it (callback included).
  void Complete();
  // Ends it where it is, without the callback.
  void Kill();
  bool IsComplete() const { return finished_; }
  bool IsPlaying() const { return !finished_; }
  float Elapsed() const { return elapsed_; }

 private:
  friend class Tweens;
  void Apply(float t);  // t in [0, 1] within one loop
  void Finish(bool callback);

  Kind kind_ = Kind::ScaleTo;
  Ref<SceneObject> target_;
  glm::vec3 from_{1.f};
  glm::vec3 to_{1.f};  // ScaleTo: end scale; PunchScale: punch vector
  float duration_ = 0;
  float delay_ = 0;
  int loops_ = 1;
  int loopsDone_ = 0;
  int vibrato_ = 10;
  float elasticity_ = 1;
  float elapsed_ = 0;  // within the current loop, after the delay
  bool started_ = false;
  bool finished_ = false;
  std::function<void()> onComplete_;
};

using TweenHandle = std::shared_ptr<Tween>;

class Tweens : public EngineSystem {
 public:
  explicit Tweens(Engine& engine) : engine_(engine) {}
  static Tweens& Of(Engine& engine);

  // Scales the object's local scale to `target` over `duration` seconds.
  TweenHandle ScaleTo(SceneObject& object, const glm::vec3& target, float duration);
  // Shakes the local scale around its current value by up to `punch`,
  // `vibrato` oscillations over `duration`; `elasticity` in [0, 1] is how
  // far it swings back past the start. Ends exactly at the start scale.
  TweenHandle PunchScale(SceneObject& object, const glm::vec3& punch, float duration, int vibrato = 10,
                         float elasticity = 1.f);
  // Kills every tween of this object (optionally completing them).
  void KillTweensOf(const SceneObject& object, bool complete = false);
  int ActiveCount() const;

  void AfterUpdate(float dt) override;

 private:
  TweenHandle Add(std::shared_ptr<Tween> tween);
  Engine& engine_;
  std::vector<TweenHandle> tweens_;
};

}  // namespace platform
