// Tween playback. Times are scaled game seconds: the system runs in the
// frame's AfterUpdate stage with the frame's scaled step.
#include "platform/core/tween.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/base/log.h"

namespace platform {

// Plays scale changes on scene objects. Tweens builds each tween and shares it with the caller
// through a handle; AfterUpdate then spends the frame's step on delay, start and loops, and Apply
// writes the scale. Complete and Kill may end a tween between frames, but it stays in the list,
// marked finished, until the next AfterUpdate erases it.
Tween& Tween::SetDelay(float seconds) {
  delay_ = std::isfinite(seconds) ? std::max(0.f, seconds) : 0.f;
  return *this;
}

Tween& Tween::SetLoops(int loops) {
  // Any negative count is endless, because AfterUpdate compares loopsDone_ only when loops_ is at
  // least 0.
  loops_ = loops == 0 ? 1 : loops;
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
  onComplete_ = std::move(callback);
  return *this;
}

void Tween::Apply(float t) {
  SceneObject* o = target_.Get();
  if (!o) return;
  t = std::clamp(t, 0.f, 1.f);
  glm::vec3 scale = from_;
  if (kind_ == Kind::ScaleTo) {
    scale = from_ + (to_ - from_) * t;
  } else {
    // A damped sine: full swing at the start, none at the end; backward
    // swings are scaled by the elasticity.
    float wave = std::sin(t * static_cast<float>(std::max(1, vibrato_)) * 3.14159265f);
    if (wave < 0) wave *= elasticity_;
    // With vibrato 10 and elasticity 0.5, t = 0.05 gives wave 1 and from_ + 0.95 * to_; t = 0.15
    // gives wave -0.5 and from_ - 0.425 * to_. At t = 1 the factor is 0, leaving from_.
    scale = from_ + to_ * (wave * (1.f - t));
  }
  o->GetTransform().SetLocalScale(scale);
}

void Tween::Finish(bool callback) {
  if (finished_) return;
  finished_ = true;
  if (callback && onComplete_) {
    // finished_ is already set, so a callback that calls Complete or Kill on this tween returns at
    // once. Moving the function out also frees its captures after the call.
    auto cb = std::move(onComplete_);
    cb();
  }
}

void Tween::Complete() {
  if (finished_) return;
  if (target_) {
    // A tween still in its delay has not read its start scale yet.
    if (!started_ && kind_ == Kind::ScaleTo) from_ = target_->GetTransform().LocalScale();
    Apply(1.f);
  }
  Finish(target_ ? true : false);
}

void Tween::Kill() { Finish(false); }

Tweens& Tweens::Of(Engine& engine) { return engine.System<Tweens>(); }

TweenHandle Tweens::Add(std::shared_ptr<Tween> tween) {
  tweens_.push_back(tween);
  return tween;
}

namespace {
bool ValidDuration(float d, const char* what) {
  if (std::isfinite(d) && d >= 0) return true;
  Log::Error(std::string(what) + ": duration must be a finite value of at least 0");
  return false;
}
}  // namespace

TweenHandle Tweens::ScaleTo(SceneObject& object, const glm::vec3& target, float duration) {
  auto t = std::make_shared<Tween>();
  t->kind_ = Tween::Kind::ScaleTo;
  t->target_ = &object;
  t->to_ = target;
  t->duration_ = ValidDuration(duration, "ScaleTo") ? duration : 0.f;
  return Add(t);
}

TweenHandle Tweens::PunchScale(SceneObject& object, const glm::vec3& punch, float duration, int vibrato,
                               float elasticity) {
  auto t = std::make_shared<Tween>();
  t->kind_ = Tween::Kind::PunchScale;
  t->target_ = &object;
  t->to_ = punch;
  t->from_ = object.GetTransform().LocalScale();
  t->duration_ = ValidDuration(duration, "PunchScale") ? duration : 0.f;
  t->vibrato_ = vibrato;
  t->elasticity_ = std::clamp(elasticity, 0.f, 1.f);
  t->started_ = true;  // a punch swings around the scale it had when asked
  return Add(t);
}

void Tweens::KillTweensOf(const SceneObject& object, bool complete) {
  // Completion callbacks may add tweens and reallocate tweens_, so the loop runs over a copy.
  // Tweens added that way are not ended here.
  auto list = tweens_;
  for (auto& t : list)
    if (!t->finished_ && t->target_.Get() == &object) complete ? t->Complete() : t->Kill();
}

int Tweens::ActiveCount() const {
  return static_cast<int>(std::count_if(tweens_.begin(), tweens_.end(), [](auto& t) { return !t->finished_; }));
}

void Tweens::AfterUpdate(float dt) {
  // Callbacks may start tweens; those begin next frame.
  size_t count = tweens_.size();
  for (size_t i = 0; i < count; ++i) {
    // This copy keeps the tween valid if its callback grows tweens_.
    std::shared_ptr<Tween> t = tweens_[i];
    if (t->finished_) continue;
    if (!t->target_) {
      t->Finish(false);
      continue;
    }
    float step = dt;
    if (t->delay_ > 0) {
      // A delay of 0.01 with a step of 0.016 leaves 0.006 for the first loop, so no time is lost.
      float used = std::min(t->delay_, step);
      t->delay_ -= used;
      step -= used;
      if (t->delay_ > 0) continue;
    }
    if (!t->started_) {
      t->started_ = true;
      t->from_ = t->target_->GetTransform().LocalScale();
    }
    t->elapsed_ += step;
    while (!t->finished_) {
      if (t->duration_ <= 0 || t->elapsed_ >= t->duration_) {
        t->Apply(1.f);
        ++t->loopsDone_;
        if (t->loops_ >= 0 && t->loopsDone_ >= t->loops_) {
          t->Finish(true);
          break;
        }
        // The overshoot carries into the next loop: duration 0.1 and elapsed 0.25 finish two loops
        // and show the third at t = 0.5.
        t->elapsed_ = t->duration_ > 0 ? t->elapsed_ - t->duration_ : 0.f;
        if (t->duration_ <= 0) break;  // an endless zero-length tween plays once per frame
        continue;
      }
      t->Apply(t->elapsed_ / t->duration_);
      break;
    }
  }
  // Erasing waits until here so that the indices above stay valid while callbacks run.
  std::erase_if(tweens_, [](auto& t) { return t->finished_; });
}

}  // namespace platform
