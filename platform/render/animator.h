// Plays animation clips on its object through named states. The state named
// `defaultState` (else the first) starts from its beginning each time the
// animator is enabled (its object shown again included); Play
// jumps to a state at a normalised time (0 = start, 1 = end). Clips advance
// with game time after the frame ticks.
//
// JSON: {"class": "Animator", "fields": {"defaultState": "Idle",
//          "states": [{"name": "Idle", "clip": {"asset": "titleIdle"}},
//                     {"name": "BossLevelAnim", "clip": {"asset": "bossPop"}, "speed": 1}]}}
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/object/component.h"
#include "platform/object/fields.h"
#include "platform/render/animation_clip.h"

namespace platform {

struct AnimatorState {
  std::string name;
  Ref<AnimationClip> clip;
  float speed = 1;
  void VisitFields(FieldVisitor& v) {
    v.Field("name", name);
    v.Field("clip", clip);
    v.Field("speed", speed);
  }
};

class Animator : public Component {
  RS_OBJECT(Animator, Component)

 public:
  std::vector<AnimatorState> states;
  std::string defaultState;
  float speed = 1;

  void VisitFields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

  // Jumps to `state` at `normalizedTime` and applies that pose at once.
  // `layer` is accepted for callers that name one (-1: all); there is one
  // layer. An unknown state is logged and changes nothing.
  void Play(std::string_view state, int layer = -1, float normalizedTime = 0);
  bool HasState(std::string_view state) const;
  const std::string& CurrentState() const { return current_; }
  float NormalizedTime() const;

  // Advances the current state by `dt` seconds and applies it (render system).
  void Advance(float dt);

 private:
  const AnimatorState* Find(std::string_view name) const;
  std::string current_;
  float time_ = 0;
  EulerHints eulerHints_;
};

}  // namespace platform
