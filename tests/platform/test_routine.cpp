// Stepped routines: resume points in the frame, waits in scaled time, and
// ending with their owner.
#include <gtest/gtest.h>

#include "platform/core/engine.h"

using namespace platform;

namespace {

// The frame hooks and the Steps routine write to the same log, so a single list shows how they
// interleave within a frame.
class Owner : public Component {
  RS_OBJECT(Owner, Component)
 public:
  std::vector<std::string> log;
  void Update() override { log.push_back("update"); }
  void LateUpdate() override { log.push_back("late"); }
};
RS_REGISTER(Owner);

// The coroutine keeps only a reference to its owner across each wait, so the owner has to outlive
// it.
Routine Steps(Owner& o) {
  o.log.push_back("begin");
  co_await NextFrame{};
  o.log.push_back("next");
  co_await EndOfFrame{};
  o.log.push_back("end-of-frame");
  co_await WaitForSeconds{0.1f};
  o.log.push_back("waited");
}

struct RoutineFixture : ::testing::Test {
  Engine engine{[] {
    EngineConfig c;
    c.loadContent = false;
    return c;
  }()};
};

TEST_F(RoutineFixture, ResumesAfterUpdatesAndAtTheEndOfTheFrame) {
  auto* o = engine.CreateObject("o")->AddComponent<Owner>();
  engine.StartRoutine(*o, Steps(*o));
  EXPECT_EQ(o->log, (std::vector<std::string>{"begin"})) << "runs to its first wait at once";
  engine.Frame(0.02f);
  EXPECT_EQ(o->log, (std::vector<std::string>{"begin", "update", "next", "late", "end-of-frame"}));
  o->log.clear();
  engine.GetTime().SetTimeScale(0.5f);
  for (int i = 0; i < 9; ++i) engine.Frame(0.02f);  // 0.09 s game time
  EXPECT_EQ(std::count(o->log.begin(), o->log.end(), "waited"), 0);
  // At half scale a 0.02 s frame adds 0.01 s. Nine frames stay under the 0.1 s wait, and twelve
  // reach 0.12 s, so rounding at the tenth frame cannot decide the result.
  for (int i = 0; i < 3; ++i) engine.Frame(0.02f);
  EXPECT_EQ(std::count(o->log.begin(), o->log.end(), "waited"), 1);
  EXPECT_EQ(engine.RoutineCount(), 0);
}

TEST_F(RoutineFixture, EndsWhenItsObjectIsDeactivatedOrDestroyed) {
  auto* obj = engine.CreateObject("o");
  auto* o = obj->AddComponent<Owner>();
  bool ran = false;
  // The flag is a parameter, not a capture, so the suspended coroutine does not depend on the
  // lambda object.
  auto forever = [](bool& flag) -> Routine {
    while (true) {
      co_await NextFrame{};
      flag = true;
    }
  };
  engine.StartRoutine(*o, forever(ran));
  engine.Frame(0.02f);
  EXPECT_TRUE(ran);
  obj->SetActive(false);
  ran = false;
  engine.Frame(0.02f);
  EXPECT_FALSE(ran);
  EXPECT_EQ(engine.RoutineCount(), 0);
  engine.StartRoutine(*o, forever(ran));
  engine.DestroyImmediate(obj);
  engine.Frame(0.02f);
  EXPECT_EQ(engine.RoutineCount(), 0);
}

TEST_F(RoutineFixture, WaitUntilChecksOncePerFrame) {
  auto* o = engine.CreateObject("o")->AddComponent<Owner>();
  int checks = 0;
  bool open = false, passed = false;
  // This coroutine reaches its captures through the lambda object, so r must stay alive while the
  // routine waits.
  auto r = [&]() -> Routine {
    co_await WaitUntil{[&] {
      ++checks;
      return open;
    }};
    passed = true;
  };
  engine.StartRoutine(*o, r());
  engine.Frame(0.02f);
  engine.Frame(0.02f);
  EXPECT_FALSE(passed);
  open = true;
  // The condition is checked once in StartRoutine and once in each of the three frames, 1 + 3 = 4,
  // and the last check finds it open.
  engine.Frame(0.02f);
  EXPECT_TRUE(passed);
  EXPECT_EQ(checks, 4) << "once at the start, then once per frame";
}

}  // namespace
