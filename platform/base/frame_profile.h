// Where a frame's time went, stage by stage of the engine's frame order
// (platform/core/engine.h), and the clock it is read on.
#pragma once

namespace platform {

// Where the last frame's time went, stage by stage of the frame order
// (milliseconds of NowMs: the steady clock, or the one SetClock gave),
// kept only while profiling is on so that a frame that is not watched pays
// nothing. The start passes are counted apart from the ticks they precede,
// since a scene switch's Starts land there; a scene switch's build,
// teardown and wake are in SceneSwitch.
struct FrameProfile {
  enum Stage {
    Input,          // input poll and systems' BeginFrame
    StartPass,      // every start pass of the frame
    FixedUpdate,    // components' FixedUpdate over all fixed steps
    FixedSystems,   // systems' FixedStep (physics) over all fixed steps
    Update,         // components' Update
    Routines,       // stepped routines (the frame's and the end of frame's)
    AfterUpdate,    // systems' AfterUpdate (tweens, particles)
    Late,           // components' LateUpdate
    Render,         // systems' Render (scene, canvas)
    Destroys,       // deferred and delayed destruction
    SceneSwitch,    // scene loads stepped, switched to and woken
    EndSystems,     // systems' EndOfFrame
    kCount
  };
  static const char* Name(int stage);
  static double NowMs();
  // Another clock for the profile (milliseconds; null: the steady clock
  // again). Benchmarks on a shared machine give the thread's own CPU time.
  static void SetClock(double (*nowMs)());

  double ms[kCount] = {};
  int fixedSteps = 0;
  // Of the stages above, the time scene loads took (reading, parsing,
  // building, switching to and waking a scene): in SceneSwitch, or in the
  // stage whose code asked for the load.
  double sceneBuildMs = 0;
  double Total() const {
    double t = 0;
    for (double v : ms) t += v;
    return t;
  }
};

}  // namespace platform
