// Engine systems: the services that plug into the frame order (physics,
// rendering, tweening, audio ...). Each is created on first use through
// Engine::System<T>() and called at its stages, in ascending Order().
#pragma once

namespace platform {

class Engine;

class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual int Order() const { return 0; }
  // After input, before any fixed step.
  virtual void BeginFrame() {}
  // Once per fixed step, after the physics ticks of the components:
  // step the world, write poses back, dispatch contacts.
  virtual void FixedStep(float dt) { (void)dt; }
  // After the frame ticks and the stepped routines (tweens run here).
  virtual void AfterUpdate(float dt) { (void)dt; }
  // After the late ticks: rendering and the canvas.
  virtual void Render() {}
  // After deferred destruction and scene switches.
  virtual void EndOfFrame() {}
};

}  // namespace platform
