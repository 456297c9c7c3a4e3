// Engine systems created while the engine walks its systems: the walk must
// neither read freed memory nor call the newcomer out of its order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/engine_system.h"

namespace {

std::vector<std::string>* g_journal = nullptr;

// Many systems, so that adding one more reallocates the engine's list.
template <int N>
class Filler : public platform::EngineSystem {
 public:
  explicit Filler(platform::Engine&) {}
  int Order() const override { return 100 + N; }
};

class Late : public platform::EngineSystem {
 public:
  explicit Late(platform::Engine&) {}
  int Order() const override { return -10; }  // sorts before everyone once placed
  void BeginFrame() override { g_journal->push_back("late begin"); }
  void FixedStep(float) override { g_journal->push_back("late step"); }
  void EndOfFrame() override { g_journal->push_back("late end"); }
};

class Spawner : public platform::EngineSystem {
 public:
  explicit Spawner(platform::Engine& engine) : engine_(engine) {}
  void FixedStep(float) override {
    g_journal->push_back("spawner step");
    engine_.System<Late>();  // as a contact callback starting the first tween would
  }

 private:
  platform::Engine& engine_;
};

TEST(EngineSystems, ASystemCreatedDuringAStageJoinsFromTheNextStage) {
  std::vector<std::string> journal;
  g_journal = &journal;
  platform::EngineConfig config;
  config.loadContent = false;
  platform::Engine engine(config);
  engine.System<Filler<0>>();
  engine.System<Filler<1>>();
  engine.System<Filler<2>>();
  engine.System<Spawner>();

  engine.Frame(0.02f);  // one fixed step: the spawner creates Late inside it
  ASSERT_NE(engine.FindSystem<Late>(), nullptr);
  EXPECT_EQ(journal, (std::vector<std::string>{"spawner step", "late end"}))
      << "the newcomer is not called in the stage that created it, then joins";

  journal.clear();
  engine.Frame(0.02f);
  EXPECT_EQ(journal, (std::vector<std::string>{"late begin", "late step", "spawner step", "late end"}))
      << "from the next walk on it runs in its own order";
  g_journal = nullptr;
}

}  // namespace
