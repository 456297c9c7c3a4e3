// Scenes built ahead of a switch, a piece each frame: the same objects as a
// load in one go, nothing woken before the switch, and a prepared scene
// that is not wanted or cannot be read dropped with the usual report.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recorder.h"
#include "platform/core/engine.h"
#include "platform/scene/json_fields.h"
#include "platform/base/log.h"
#include "platform/scene/scene_loader.h"

using namespace platform;
using testing_support::Journal;

namespace {

// Checks scenes built ahead of a switch, using real engines on the test content. Each test loads
// "Loading", asks for a second scene with PrepareScene, steps frames, and then loads that scene,
// loads another or lets the build fail. Journal entries such as "root.Awake" show whether anything
// woke, and the journal outlives a single engine, so it is cleared before the steps being judged.
// DumpActiveScene turns a scene into text, which lets scenes from two engines be compared without
// comparing pointers.
const std::string kContent = std::string(RS_TEST_DATA) + "/platform/data/content";

EngineConfig FixtureContent() {
  EngineConfig c;
  c.contentRoot = kContent;
  return c;
}

// Every object of the active scene, inactive ones included, in hierarchy
// order: its path, flags, pose and each component's class and fields.
void DumpObject(SceneObject& o, const std::string& parent, std::vector<std::string>& out) {
  // Roots pass an empty parent, so paths read "/Root" and then "/Root/Road". Full paths keep
  // objects of the same name under different parents apart.
  const std::string path = parent + "/" + o.Name();
  const Transform& t = o.GetTransform();
  std::string line = path + " active " + std::to_string(o.ActiveSelf()) + " layer " + std::to_string(o.Layer()) +
                     " tag " + o.Tag() + " at " + std::to_string(t.LocalPosition().x) + "," +
                     std::to_string(t.LocalPosition().y) + "," + std::to_string(t.LocalPosition().z);
  // Components are appended in their order on the object, so a changed order makes the dumps
  // differ just as a changed field does.
  for (Component* c : o.Components()) line += " | " + c->Type().name + " " + WriteFields(*c).dump();
  out.push_back(line);
  for (Transform* child : t.Children()) DumpObject(child->Object(), path, out);
}

std::vector<std::string> DumpActiveScene(Engine& engine) {
  std::vector<std::string> out;
  for (SceneObject* root : engine.Scenes().ActiveScene()->Roots()) DumpObject(*root, "", out);
  return out;
}

// rfind with start 0 can match only at the beginning of an entry: "root." finds "root.Awake" but
// not an entry that has "root." further in.
bool AnyOf(const std::vector<std::string>& journal, const std::string& prefix) {
  for (const auto& j : journal)
    if (j.rfind(prefix, 0) == 0) return true;
  return false;
}

TEST(ScenePrepare, BuiltInPiecesItIsTheSceneALoadInOneGoGivesAndWakesOnlyAtTheSwitch) {
  // The reference comes from an engine of its own, so nothing the prepared build does can affect
  // it.
  Engine fresh(FixtureContent());
  ASSERT_TRUE(fresh.Scenes().LoadSceneNow("Level"));
  const std::vector<std::string> expected = DumpActiveScene(fresh);

  Engine engine(FixtureContent());
  ASSERT_TRUE(engine.Scenes().LoadSceneNow("Loading"));
  Journal().clear();
  engine.Scenes().PrepareScene("Level", 0);  // one piece a frame
  int frames = 0;
  // A failed build makes PreparedScene null, and the cap of 100 frames ends the loop if progress
  // stalls. Both cases then fail the assertions below instead of crashing or hanging.
  while (engine.Scenes().PreparedScene() && engine.Scenes().PreparedScene()->Progress() < 0.9f && frames < 100) {
    engine.Frame(1.f / 60);
    ++frames;
  }
  ASSERT_NE(engine.Scenes().PreparedScene(), nullptr);
  // 0.9 is where progress rests once everything is built but the switch has not been asked for.
  EXPECT_FLOAT_EQ(engine.Scenes().PreparedScene()->Progress(), 0.9f);
  EXPECT_GT(frames, 4) << "the build was spread over frames";
  // Extra frames after the build is done show that time alone does not activate the scene.
  for (int i = 0; i < 3; ++i) engine.Frame(1.f / 60);
  EXPECT_EQ(engine.Scenes().ActiveScene()->Name(), "Loading") << "a prepared scene waits for its load";
  EXPECT_FALSE(AnyOf(Journal(), "root.")) << "nothing of it woke";
  EXPECT_FALSE(AnyOf(Journal(), "shine."));
  // Find must not reach objects of a scene that is still only prepared.
  EXPECT_EQ(engine.Find("Root"), nullptr);

  // LoadScene takes over the prepared scene at once, but the switch itself is checked only after
  // the next Frame.
  ASSERT_TRUE(engine.Scenes().LoadScene("Level"));
  EXPECT_EQ(engine.Scenes().PreparedScene(), nullptr) << "taken by the load";
  engine.Frame(1.f / 60);
  EXPECT_EQ(engine.Scenes().ActiveScene()->Name(), "Level");
  EXPECT_TRUE(AnyOf(Journal(), "root.Awake"));
  // This dump is taken one frame after the switch and the reference straight after its load, so
  // equality also needs that first frame to leave the dumped values alone.
  EXPECT_EQ(DumpActiveScene(engine), expected);
  SceneObject* root = engine.Find("Root");
  ASSERT_NE(root, nullptr);
  auto* h = root->GetComponent<testing_support::Holder>();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->target.Get(), root->FindChild("Road/Start")) << "references resolve into the prepared scene";
  EXPECT_EQ(h->list[2].Get(), engine.Find("Coin1"));
}

TEST(ScenePrepare, ALoadBeforeThePreparedBuildEndsFinishesItInThatFrame) {
  Engine engine(FixtureContent());
  ASSERT_TRUE(engine.Scenes().LoadSceneNow("Loading"));
  engine.Scenes().PrepareScene("Level", 0);
  // Two frames must leave the build unfinished. The ASSERT_LT below guards this, since a finished
  // build would only repeat the previous test.
  engine.Frame(1.f / 60);
  engine.Frame(1.f / 60);
  ASSERT_NE(engine.Scenes().PreparedScene(), nullptr);
  ASSERT_LT(engine.Scenes().PreparedScene()->Progress(), 0.9f);
  ASSERT_TRUE(engine.Scenes().LoadScene("Level"));
  engine.Frame(1.f / 60);
  EXPECT_EQ(engine.Scenes().ActiveScene()->Name(), "Level");
  ASSERT_NE(engine.Find("Coin1"), nullptr);
  EXPECT_EQ(engine.Find("Coin1")->Tag(), "Coin") << "the instance's overrides are applied";
}

TEST(ScenePrepare, APreparedSceneNotLoadedOrUnreadableIsDropped) {
  {
    Engine engine(FixtureContent());
    ASSERT_TRUE(engine.Scenes().LoadSceneNow("Loading"));
    engine.Scenes().PrepareScene("Level", 0);
    for (int i = 0; i < 3; ++i) engine.Frame(1.f / 60);
    // Cleared after the build frames, so the check below covers the load of the other scene and
    // the frames after it.
    Journal().clear();
    ASSERT_TRUE(engine.Scenes().LoadScene("Loading"));
    EXPECT_EQ(engine.Scenes().PreparedScene(), nullptr) << "another scene was asked for";
    engine.Frame(1.f / 60);
    for (int i = 0; i < 3; ++i) engine.Frame(1.f / 60);
    EXPECT_EQ(engine.Scenes().ActiveScene()->Name(), "Loading");
    EXPECT_FALSE(AnyOf(Journal(), "root.")) << "the dropped scene never woke";
  }
  {
    Engine engine(FixtureContent());
    ASSERT_TRUE(engine.Scenes().LoadSceneNow("Loading"));
    // Capturing starts before PrepareScene, so an error counts whether it is logged by that call
    // or by the frame after it. The count of 1 also rules out a second report of the same failure.
    LogCapture log;
    engine.Scenes().PrepareScene("Missing", 0);
    engine.Frame(1.f / 60);
    EXPECT_EQ(engine.Scenes().PreparedScene(), nullptr);
    EXPECT_EQ(engine.Scenes().FailedLoadCount(), 1);
    EXPECT_EQ(log.Count(LogKind::Error), 1);
    EXPECT_NE(engine.Find("Loader"), nullptr) << "the running scene goes on";
  }
}

}  // namespace
