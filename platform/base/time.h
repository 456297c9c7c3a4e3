// Game clocks. Frame and fixed steps are in scaled game time (the global
// time scale multiplies both how fast time passes and how many fixed steps a
// frame runs); "unscaled" and "realtime" values ignore the time scale.
#pragma once

namespace platform {

class Time {
 public:
  float DeltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
  float UnscaledDeltaTime() const { return unscaledDeltaTime_; }
  float FixedDeltaTime() const { return fixedDeltaTime_; }
  float TimeScale() const { return timeScale_; }
  // Scaled time since start-up, and since the active scene was loaded.
  double GameTime() const { return time_; }
  double TimeSinceLevelLoad() const { return time_ - levelLoadTime_; }
  double FixedTime() const { return fixedTime_; }
  double RealtimeSinceStartup() const { return realtime_; }
  long FrameCount() const { return frameCount_; }
  int TargetFrameRate() const { return targetFrameRate_; }
  float MaximumDeltaTime() const { return maximumDeltaTime_; }
  int MaxFixedStepsPerFrame() const { return maxFixedSteps_; }
  bool InFixedStep() const { return inFixedStep_; }

  // Negative or non-finite scales are refused (logged) and ignored.
  void SetTimeScale(float scale);
  void SetFixedDeltaTime(float seconds);
  void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }  // <= 0: unlimited
  void SetMaximumDeltaTime(float seconds);
  void SetMaxFixedStepsPerFrame(int steps) { maxFixedSteps_ = steps < 1 ? 1 : steps > 1000 ? 1000 : steps; }

 private:
  friend class Engine;
  float deltaTime_ = 0;
  float unscaledDeltaTime_ = 0;
  float fixedDeltaTime_ = 0.02f;
  float timeScale_ = 1;
  float maximumDeltaTime_ = 1.f / 3.f;
  int maxFixedSteps_ = 8;
  int targetFrameRate_ = -1;
  double time_ = 0;
  double fixedTime_ = 0;
  double levelLoadTime_ = 0;
  double realtime_ = 0;
  double fixedAccumulator_ = 0;
  long frameCount_ = 0;
  bool inFixedStep_ = false;
};

}  // namespace platform
