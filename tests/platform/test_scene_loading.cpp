// Scenes and assets from JSON: a whole fixture scene, template instances,
// reference kinds, asset sharing, bad data of every kind, background loads
// with held activation, and the active-scene notice.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "recorder.h"
#include "platform/base/log.h"
#include "platform/scene/child_build_filter.h"
#include "platform/scene/scene_loader.h"

using namespace platform;
using testing_support::Holder;
using testing_support::Journal;
using testing_support::Recorder;
using testing_support::TestColorAsset;

// Builds only the child numbered `keep` of its object in full.
class KeepOneChild : public Component, public ChildBuildFilter {
  RS_OBJECT(KeepOneChild, Component)

 public:
  // Zero keeps the first child, which is what a scene gets when it leaves the field out.
  int keep = 0;
  void VisitFields(FieldVisitor& v) override {
    Super::VisitFields(v);
    v.Field("keep", keep);
  }
  // The index is cast to int so that the comparison is signed: a negative keep matches no child
  // instead of wrapping round to a huge index. The second argument plays no part in the choice.
  bool BuildsChild(size_t index, size_t) const override { return static_cast<int>(index) == keep; }
};
RS_REGISTER(KeepOneChild);

namespace {

// Tests that need extra files in the content folder work on a copy of it, so this shared folder
// stays as it is for the others.
const std::string kContent = std::string(RS_TEST_DATA) + "/platform/data/content";

EngineConfig FixtureContent() {
  EngineConfig c;
  c.contentRoot = kContent;
  return c;
}

// The expected numbers and names mirror the fixture's Level scene and its templates, so a change
// to those files has to be matched here.
TEST(SceneLoading, BuildsTheFixtureSceneWithAllReferenceKinds) {
  Engine engine(FixtureContent());
  ASSERT_TRUE(engine.ContentOk());
  ASSERT_TRUE(engine.Scenes().LoadSceneNow("Level"));
  SceneObject* root = engine.Find("Root");
  ASSERT_NE(root, nullptr);
  EXPECT_FLOAT_EQ(root->GetTransform().Position().y, 2.f);
  EXPECT_FLOAT_EQ(root->GetTransform().LossyScale().x, 2.f);
  auto* h = root->GetComponent<Holder>();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->target.Get(), root->FindChild("Road/Start"));
  EXPECT_EQ(h->target->Layer(), 8);
  EXPECT_EQ(h->recorder.Get(), root->GetComponent<Recorder>());
  ASSERT_EQ(h->list.size(), 3u);
  EXPECT_EQ(h->list[0].Get(), root);
  // An empty entry in a list of references keeps its slot, so the entry after it is still found at
  // index 2.
  EXPECT_FALSE(h->list[1]);
  EXPECT_EQ(h->list[2].Get(), engine.Find("Coin1"));
  EXPECT_FLOAT_EQ(h->speed, 4.5f);
  EXPECT_EQ(h->count, 7);
  EXPECT_EQ(h->text, "hello");
  EXPECT_FLOAT_EQ(h->curve.Evaluate(0.5f), 5.f);

  // Template instances: overrides applied, their references resolve inside.
  SceneObject* coin = engine.Find("Coin1");
  EXPECT_EQ(coin->Tag(), "Coin");
  EXPECT_EQ(coin->Layer(), 9);
  EXPECT_FLOAT_EQ(coin->GetTransform().Position().z, 5.f);
  EXPECT_EQ(coin->GetComponent<Holder>()->target.Get(), coin->FindChild("Shine"));
  EXPECT_EQ(engine.Find("Coin2"), nullptr) << "inactive objects are not found";
  // The flag says whether inactive objects are searched as well. One of the three Holders sits on
  // an inactive object, so the count drops to two without it.
  EXPECT_EQ(engine.FindObjectsOfType<Holder>(true).size(), 3u);
  EXPECT_EQ(engine.FindObjectsOfType<Holder>(false).size(), 2u);
  EXPECT_EQ(engine.FindObjectsOfType<Component>(false).size(), 4u) << "derived classes count";
}

// The pointer and the enable count together tell sharing from reloading: a second copy would have
// another address, and enabling the same asset again would raise the count to 2.
TEST(SceneLoading, AssetsAreSharedLoadedOnceAndEnabled) {
  Engine engine(FixtureContent());
  auto* red = engine.Assets().Find<TestColorAsset>("palette.red");
  auto* link = engine.Assets().Find<TestColorAsset>("palette.link");
  ASSERT_NE(red, nullptr);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(red->color, Color(1, 0, 0, 1));
  EXPECT_EQ(link->other.Get(), red);
  EXPECT_EQ(red->enabledCount, 1);
  // Loading the same scene twice in a row also tears down its first instance, which must not take
  // the assets with it.
  ASSERT_TRUE(engine.Scenes().LoadSceneNow("Level"));
  ASSERT_TRUE(engine.Scenes().LoadSceneNow("Level"));
  EXPECT_EQ(engine.Assets().Find<TestColorAsset>("palette.red"), red) << "assets outlive scenes";
  EXPECT_EQ(red->enabledCount, 1);
}

// --- bad data ----------------------------------------------------------------------

struct BadCase {
  const char* name;
  const char* scene;  // scene JSON text
  const char* expect; // substring of the one error message
};

// Each entry holds a single fault, because the test asks for exactly one error line. The texts are
// matched as substrings, so an entry can leave out the object path in front when that is not what
// it is about.
const BadCase kBad[] = {
    {"malformed", R"({"objects": [ {"name": "A", } ]})", "malformed JSON"},
    {"not an object list", R"({"objects": 3})", "expected {\"objects\": [...]}"},
    {"unknown class", R"({"objects": [{"name": "A", "components": [{"class": "NoSuch"}]}]})",
     "object 'A': component 'NoSuch': unknown class 'NoSuch'"},
    {"unknown field", R"({"objects": [{"name": "A", "components": [{"class": "Holder", "fields": {"sped": 1}}]}]})",
     "object 'A': component 'Holder': unknown field 'sped'"},
    {"wrong type", R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"class": "Holder", "fields": {"count": "x"}}]}]}]})",
     "object 'A/B': component 'Holder': field 'count': expected an integer"},
    {"missing object", R"({"objects": [{"name": "A", "components": [{"class": "Holder", "fields": {"target": {"object": "Nope"}}}]}]})",
     "field 'target': no object 'Nope'"},
    {"missing asset", R"({"objects": [{"name": "A", "components": [{"class": "Holder", "fields": {"target": {"asset": "gone"}}}]}]})",
     "field 'target': no asset with id 'gone'"},
    {"reference of the wrong class", R"({"objects": [{"name": "A", "components": [{"class": "Holder", "fields": {"target": {"asset": "palette.red"}}}]}]})",
     "expected SceneObject"},
    {"component missing on object", R"({"objects": [{"name": "A", "components": [{"class": "Holder", "fields": {"recorder": {"object": "A"}}}]}]})",
     "object 'A' has no Recorder"},
    {"cycle through templates", R"({"objects": [{"template": "loop"}]})", "includes itself"},
    {"template outside its folder", R"({"objects": [{"template": "../scenes/Level"}]})", "leaves the templates folder"},
    {"unknown key", R"({"objects": [{"name": "A", "colour": 1}]})", "object 'A': unknown key 'colour'"},
    {"unknown layer", R"({"objects": [{"name": "A", "layer": "Lava"}]})", "field 'layer': unknown layer"},
    {"duplicate id", R"({"objects": [{"name": "A", "id": "x"}, {"name": "B", "id": "x"}]})", "'x' is used by another object"},
    {"non-finite number", R"({"objects": [{"name": "A", "position": [1, 2]}]})", "field 'position': expected [x, y, z]"},
    {"unknown top-level key", R"({"writer": "x", "objects": []})", "unknown key 'writer'"},
    {"a writtenBy note that is none", R"({"writtenBy": {"x.py": 3}, "objects": []})",
     "field 'writtenBy': expected a note"},
};

class BadScene : public ::testing::TestWithParam<BadCase> {};

// Runs once for each row of kBad. A good scene is made active first, so that the failed load has
// something it could have damaged.
TEST_P(BadScene, FailsWithOneClearMessageAndChangesNothing) {
  // A scratch content folder: the fixture's settings, assets and templates,
  // plus the bad scene.
  auto dir = std::filesystem::temp_directory_path() / ("rs_bad_scene_" + std::to_string(::getpid()));
  // The folder name depends only on the process id, so every row run in one process uses the same
  // path. A row that stopped early at an ASSERT leaves its folder behind, and the copy below would
  // then fail on files that already exist.
  std::filesystem::remove_all(dir);
  std::filesystem::copy(kContent, dir, std::filesystem::copy_options::recursive);
  // The stream is a temporary that closes at the end of this statement, so the whole file is on
  // disk before the engine reads it.
  std::ofstream(dir / "scenes" / "Bad.json") << GetParam().scene;

  EngineConfig c;
  c.contentRoot = dir.string();
  Engine engine(c);
  ASSERT_TRUE(engine.Scenes().LoadSceneNow("Loading"));
  Scene* before = engine.Scenes().ActiveScene();
  // Cleared after the good scene has loaded, and the log capture starts only now, so whatever
  // either of them holds afterwards comes from the bad load.
  Journal().clear();
  LogCapture log;
  EXPECT_FALSE(engine.Scenes().LoadSceneNow("Bad"));
  // This has to be an ASSERT, since the lines below index the first entry.
  ASSERT_EQ(log.Count(LogKind::Error), 1);
  EXPECT_NE(log.Entries()[0].message.find(GetParam().expect), std::string::npos) << log.Entries()[0].message;
  EXPECT_NE(log.Entries()[0].message.find("Bad.json"), std::string::npos) << "names the file";
  EXPECT_EQ(engine.Scenes().ActiveScene(), before);
  EXPECT_NE(engine.Find("Loader"), nullptr);
  EXPECT_TRUE(Journal().empty()) << "nothing of the bad scene woke";
  std::filesystem::remove_all(dir);
}

// GoogleTest accepts only letters, digits and underscores in these names, so "unknown top-level
// key" becomes "unknown_top_level_key". Two rows must not end up with the same name after the
// replacement.
INSTANTIATE_TEST_SUITE_P(Table, BadScene, ::testing::ValuesIn(kBad), [](const auto& info) {
  std::string n = info.param.name;
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

TEST(SceneLoading, BadAssetFilesAreReportedAndGoodOnesStillLoad) {
  struct Row {
    const char* text;
    const char* expect;
  };
  // All rows run against one engine, and several of them use the id "a". If a failed row left its
  // asset registered, a later one would report a used id instead of its own fault.
  const Row rows[] = {
      {"{", "malformed JSON"},
      {R"({"id": "a", "class": "Nope"})", "unknown class 'Nope'"},
      {R"({"id": "a", "class": "Recorder"})", "not a concrete asset class"},
      {R"({"class": "TestColorAsset"})", "field 'id'"},
      {R"({"id": "a", "class": "TestColorAsset", "fields": {"color": "red"}})", "asset 'a': field 'color'"},
      {R"({"id": "a", "class": "TestColorAsset", "fields": {"other": {"asset": "zzz"}}})", "no asset with id 'zzz'"},
      {R"({"id": "palette.red", "class": "TestColorAsset"})", "id already used"},
  };
  EngineConfig c;
  c.contentRoot = kContent;
  Engine engine(c);
  for (const Row& row : rows) {
    LogCapture log;
    EXPECT_FALSE(engine.Assets().LoadDocument(row.text, "bad.json"));
    ASSERT_EQ(log.Count(LogKind::Error), 1) << row.text;
    EXPECT_NE(log.Entries()[0].message.find(row.expect), std::string::npos) << log.Entries()[0].message;
    // This matters most for the rows whose class is good but whose fields fail, where an asset
    // could already have been made before the error turned up.
    EXPECT_EQ(engine.Assets().Find("a"), nullptr);
  }
  // The last row tried to take this id, and the asset that had it first must still be there.
  EXPECT_NE(engine.Assets().Find("palette.red"), nullptr);
}

// --- background loads and the notice ------------------------------------------------

TEST(SceneLoading, BackgroundLoadHoldsAt09UntilReleased) {
  Engine engine(FixtureContent());
  ASSERT_TRUE(engine.Scenes().LoadSceneNow("Loading"));
  auto load = engine.Scenes().LoadSceneAsync("Level");
  // Activation is held before the first frame runs, since a load that is not held may switch
  // scenes as soon as it is ready.
  load->SetAllowSceneActivation(false);
  Journal().clear();
  // Starts below zero so that a first progress of 0 passes the comparison.
  float last = -1;
  for (int i = 0; i < 10; ++i) {
    engine.Frame(1.f / 60);
    EXPECT_GE(load->Progress(), last) << "progress never falls";
    last = load->Progress();
  }
  EXPECT_FLOAT_EQ(load->Progress(), 0.9f);
  EXPECT_FALSE(load->IsDone());
  EXPECT_NE(engine.Find("Loader"), nullptr) << "the old scene still runs";
  EXPECT_EQ(engine.Find("Root"), nullptr) << "the new one is held";
  // A match at position 0 means that the entry starts with "loader.", so only the old scene has
  // written to the journal while the new one is held.
  for (auto& j : Journal()) EXPECT_EQ(j.rfind("loader.", 0), 0u) << j;

  load->SetAllowSceneActivation(true);
  // Releasing the load does not switch scenes by itself; the next frame does.
  engine.Frame(1.f / 60);
  EXPECT_TRUE(load->IsDone());
  EXPECT_FLOAT_EQ(load->Progress(), 1.f);
  EXPECT_EQ(engine.Find("Loader"), nullptr);
  EXPECT_NE(engine.Find("Root"), nullptr);
  EXPECT_EQ(engine.Scenes().ActiveScene()->Name(), "Level");
}

TEST(SceneLoading, FailedBackgroundLoadReportsAndKeepsTheScene) {
  Engine engine(FixtureContent());
  ASSERT_TRUE(engine.Scenes().LoadSceneNow("Loading"));
  LogCapture log;
  // Asking for a missing scene still returns a load to watch. The failure shows on it after a
  // frame has run, not through an empty result here.
  auto load = engine.Scenes().LoadSceneAsync("Missing");
  engine.Frame(1.f / 60);
  EXPECT_TRUE(load->Failed());
  // A failed load stays below 0.9, the value at which a finished but held load waits, so progress
  // alone does not mistake one for the other.
  EXPECT_LT(load->Progress(), 0.9f);
  EXPECT_EQ(log.Count(LogKind::Error), 1);
  EXPECT_NE(engine.Find("Loader"), nullptr);
}

TEST(SceneLoading, NoticeComesBeforeTheNewSceneWakesAndReloadsAreNewScenes) {
  Engine engine(FixtureContent());
  std::vector<std::string> events;
  std::vector<uint64_t> ids;
  // Each notice stores a copy of the journal as it stood at that moment. Comparing the copy with
  // the final journal shows what ran before the notice and what ran after it.
  std::vector<std::vector<std::string>> journalAtNotice;
  engine.Scenes().SubscribeActiveSceneChanged([&](const SceneRef& from, const SceneRef& to) {
    events.push_back(from.name + "->" + to.name);
    ids.push_back(to.loadId);
    journalAtNotice.push_back(Journal());
  });
  Journal().clear();
  ASSERT_TRUE(engine.Scenes().LoadSceneNow("Loading"));
  Journal().clear();
  // LoadScene only files a request, while LoadSceneNow above has switched by the time it returns.
  ASSERT_TRUE(engine.Scenes().LoadScene("Level"));
  EXPECT_EQ(engine.Scenes().ActiveScene()->Name(), "Loading") << "switch waits for the end of the frame";
  engine.Frame(1.f / 60);
  ASSERT_TRUE(engine.Scenes().ReloadActiveScene());
  // The reload is also carried out in the next frame, so clearing here leaves the journal with
  // just the teardown of the old Level and the waking of the new one.
  Journal().clear();
  engine.Frame(1.f / 60);
  // Three switches were made: to Loading, to Level, and Level again. The indexes below rely on
  // this count.
  ASSERT_EQ(events.size(), 3u);
  // The name on the left is empty because no scene was active before the first load.
  EXPECT_EQ(events[0], "->Loading");
  EXPECT_TRUE(journalAtNotice[0].empty()) << "nothing woke before the first notice";
  EXPECT_EQ(events[2], "Level->Level");
  ASSERT_FALSE(journalAtNotice[2].empty());
  const auto& atNotice = journalAtNotice[2];
  EXPECT_NE(std::find(atNotice.begin(), atNotice.end(), "root.OnDestroy"), atNotice.end())
      << "the old scene is gone before the notice";
  // The copy taken at the notice has the old scene's OnDestroy but no Awake at all, while the
  // final journal, searched next, does have root.Awake. The order is therefore destroy, notice,
  // wake.
  EXPECT_EQ(std::count_if(atNotice.begin(), atNotice.end(), [](auto& e) { return e.ends_with(".Awake"); }), 0);
  auto woke = std::find(Journal().begin(), Journal().end(), "root.Awake");
  EXPECT_NE(woke, Journal().end()) << "and the new one wakes after it";
  // Both scenes are named Level, so only the load id can tell a subscriber that this is another
  // instance.
  EXPECT_NE(ids[1], ids[2]) << "a reload is a different scene";
  EXPECT_NE(engine.Find("Root"), nullptr);
}

TEST(SceneLoading, OnlyTheLastSceneAskedForInAFrameWakes) {
  Engine engine(FixtureContent());
  ASSERT_TRUE(engine.Scenes().LoadSceneNow("Loading"));
  ASSERT_TRUE(engine.Scenes().LoadScene("Level"));
  // Both requests are accepted, and the later one replaces the earlier before the frame ends.
  // Asking for Loading last also shows that the active scene can be requested again.
  ASSERT_TRUE(engine.Scenes().LoadScene("Loading"));
  Journal().clear();
  engine.Frame(1.f / 60);
  EXPECT_EQ(engine.Scenes().ActiveScene()->Name(), "Loading");
  for (auto& j : Journal()) EXPECT_EQ(j.find("root."), std::string::npos) << "the superseded scene never woke: " << j;
  EXPECT_EQ(engine.Find("Root"), nullptr);
}

TEST(SceneLoading, TemplateFileBuildsAHeldObject) {
  Engine engine(FixtureContent());
  SceneLoader loader(engine);
  Scene& scene = engine.Scenes().EnsureActiveScene();
  Journal().clear();
  // BuildTemplate hands back an object that is complete but held: it is not active in the
  // hierarchy and none of its hooks have run, so a caller can still set it up.
  SceneObject* coin = loader.BuildTemplate(kContent + "/templates/coin.json", scene);
  ASSERT_NE(coin, nullptr) << loader.Error();
  EXPECT_FALSE(coin->ActiveInHierarchy());
  EXPECT_TRUE(Journal().empty());
  // This call releases the held object. Awake and OnEnable run inside it, without a frame in
  // between.
  engine.NotifyActiveChanged(*coin);
  EXPECT_TRUE(coin->ActiveInHierarchy());
  EXPECT_EQ(Journal(), (std::vector<std::string>{"shine.Awake", "shine.OnEnable"}));
}

// A file written by a script says so in "writtenBy" (a string, or one line
// per script): scenes and templates load with it as without it; a template
// takes no other key beside its object.
TEST(SceneLoading, AWrittenByNoteIsForPeopleAndChangesNothing) {
  auto dir = std::filesystem::temp_directory_path() / ("rs_written_by_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::copy(kContent, dir, std::filesystem::copy_options::recursive);
  std::ofstream(dir / "templates" / "noted.json") << R"({"writtenBy": "make_noted.py", "object": {"name": "N"}})";
  std::ofstream(dir / "templates" / "extra.json") << R"({"object": {"name": "E"}, "by": "x"})";
  // The scene has a note of its own and pulls in the noted template, so one load covers both file
  // kinds and both forms of the note, a plain string and one line per script.
  std::ofstream(dir / "scenes" / "Noted.json")
      << R"({"writtenBy": {"wire.py": "the object A", "wire2.py": "its child"}, "objects": [{"name": "A"}, {"template": "noted"}]})";
  EngineConfig c;
  c.contentRoot = dir.string();
  Engine engine(c);
  ASSERT_TRUE(engine.Scenes().LoadSceneNow("Noted"));
  EXPECT_NE(engine.Find("A"), nullptr);
  EXPECT_NE(engine.Find("N"), nullptr);
  SceneLoader loader(engine);
  // The key "by" is not the accepted note, so the template is refused, even though its object is
  // sound.
  EXPECT_EQ(loader.BuildTemplate((dir / "templates" / "extra.json").string(), *engine.Scenes().ActiveScene()), nullptr);
  EXPECT_NE(loader.Error().find("expected {\"object\": {...}}"), std::string::npos) << loader.Error();
  std::filesystem::remove_all(dir);
}

// A checker's loader goes on past each problem: every one is listed with
// the line it is on (the template's own file for a problem inside a
// template), the build still fails and leaves nothing, and the same loader
// state does not leak into the next build (a cycle's include stack).
TEST(SceneLoading, ACollectingLoaderListsEveryProblemWithItsLine) {
  const std::string path = (std::filesystem::temp_directory_path() / ("rs_collect_" + std::to_string(::getpid()) + ".json")).string();
  std::ofstream(path) << R"({"objects": [
  {"name": "A", "colour": 1,
   "components": [{"class": "NoSuch"},
                  {"class": "Holder", "fields": {"sped": 1, "count": "x",
                                                 "target": {"object": "Nope"}}}]},
  {"template": "loop"},
  {"name": "B", "layer": "Lava", "components": [{"class": "Holder", "fields": {"target": {"asset": "gone"}}}]},
  {"name": "C", "components": [{"class": "Holder", "fields": {"speed": 2}}]}
]})";
  Engine engine(FixtureContent());
  Scene& scene = engine.Scenes().EnsureActiveScene();
  const size_t before = scene.Roots().size();
  std::vector<LoadProblem> problems;
  SceneLoader loader(engine);
  // The loader reports into this vector through the pointer, so the vector has to live as long as
  // the loader builds.
  loader.CollectProblems(&problems);
  // Parsing succeeds because the text is well-formed JSON. The problems are in what it says, and
  // they come up in Build.
  ASSERT_TRUE(loader.Parse(path)) << loader.Error();
  EXPECT_FALSE(loader.Build(scene));
  struct Row {
    bool inTemplate;
    int line;
    const char* text;
  };
  const Row expected[] = {
      {false, 2, "object 'A': unknown key 'colour'"},
      {false, 3, "object 'A': component 'NoSuch': unknown class 'NoSuch'"},
      {false, 4, "object 'A': component 'Holder': field 'count': expected an integer"},
      {false, 4, "object 'A': component 'Holder': unknown field 'sped'"},
      {true, 1, "includes itself"},
      {false, 7, "field 'layer': unknown layer"},
      {false, 5, "field 'target': no object 'Nope'"},
      {false, 7, "field 'target': no asset with id 'gone'"},
  };
  ASSERT_EQ(problems.size(), std::size(expected));
  for (size_t i = 0; i < problems.size(); ++i) {
    const Row& r = expected[i];
    EXPECT_EQ(problems[i].file, r.inTemplate ? kContent + "/templates/loop.json" : path) << i;
    EXPECT_EQ(problems[i].line, r.line) << problems[i].text;
    EXPECT_NE(problems[i].text.find(r.text), std::string::npos) << problems[i].text;
  }
  // With several problems collected, Error() keeps the first one and is not overwritten by those
  // that follow.
  EXPECT_EQ(loader.Error(), problems.front().text);
  EXPECT_EQ(scene.Roots().size(), before) << "a failed build leaves nothing";
  // Object C has no fault of its own, yet it goes too: a scene is built whole or not at all.
  EXPECT_EQ(engine.Find("C"), nullptr);

  std::vector<LoadProblem> none;
  // A new loader on the same engine and scene builds a good template, so the failed build, cycle
  // included, has not spoiled either of them.
  SceneLoader again(engine);
  again.CollectProblems(&none);
  EXPECT_NE(again.BuildTemplate(kContent + "/templates/coin.json", scene), nullptr) << again.Error();
  EXPECT_TRUE(none.empty());
  std::filesystem::remove(path);
}

TEST(SceneLoading, ATemplateWhoseReferenceFailsIsUndoneOnceAndLeavesNothing) {
  // The root is built, then the reference fails: the root must be taken
  // down once (twice was a use of freed memory).
  const std::string path = (std::filesystem::temp_directory_path() / ("rs_badref_" + std::to_string(::getpid()) + ".json")).string();
  std::ofstream(path) << R"({"object": {"name": "T", "children": [{"name": "Shine"}],
      "components": [{"class": "Holder", "fields": {"target": {"object": "Missing"}}}]}})";
  Engine engine(FixtureContent());
  Scene& scene = engine.Scenes().EnsureActiveScene();
  // The count is taken before the build, so the comparison afterwards catches a root that the undo
  // left behind, even one that engine.Find would pass over as inactive.
  const size_t before = scene.Roots().size();
  SceneLoader loader(engine);
  EXPECT_EQ(loader.BuildTemplate(path, scene), nullptr);
  EXPECT_NE(loader.Error().find("no object 'Missing'"), std::string::npos) << loader.Error();
  EXPECT_EQ(scene.Roots().size(), before);
  EXPECT_EQ(engine.Find("T"), nullptr);
  std::filesystem::remove(path);
}

// Alternatives of which a run keeps one: the others are made bare (their
// own name, state and place; no components, children or template file,
// which may even be missing), whole or in pieces; a checker still builds
// and checks them all.
const char* kAlternatives = R"({"objects": [
  {"name": "Choice", "components": [{"class": "KeepOneChild", "fields": {"keep": 1}}], "children": [
    {"name": "A", "id": "a", "active": false, "position": [1, 2, 3],
     "components": [{"class": "Holder"}], "children": [{"name": "A1"}]},
    {"template": "coin", "name": "B", "position": [0, 0, 4]},
    {"template": "nosuch", "name": "C", "layer": "Collision3"}]},
  {"name": "Other", "children": [{"name": "O1"}]}
]})";

TEST(SceneLoading, AChildBuildFilterLeavesTheChildrenItPassesOverBare) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("rs_filter_" + std::to_string(::getpid()) + ".json")).string();
  std::ofstream(path) << kAlternatives;
  // The same file is built both ways and held to the same checks, with a fresh engine each time so
  // that nothing from the first pass is counted in the second.
  for (const bool inPieces : {false, true}) {
    SCOPED_TRACE(inPieces ? "in pieces" : "whole");
    Engine engine(FixtureContent());
    Scene& scene = engine.Scenes().EnsureActiveScene();
    SceneLoader loader(engine);
    ASSERT_TRUE(loader.Parse(path)) << loader.Error();
    if (inPieces) {
      SceneLoader::BuildState state = SceneLoader::BuildState::Going;
      // The limit of 1000 turns a build that never finishes into a failed assertion on the state
      // instead of a test that hangs.
      for (int i = 0; i < 1000 && state == SceneLoader::BuildState::Going; ++i) state = loader.BuildSome(scene, 0);
      ASSERT_EQ(state, SceneLoader::BuildState::Done) << loader.Error();
    } else {
      ASSERT_TRUE(loader.Build(scene)) << loader.Error();
    }
    // Looks through the scene's roots directly, because engine.Find skips inactive objects and
    // this check should not depend on whether the roots have been activated.
    auto root = [&](const std::string& name) -> SceneObject* {
      for (SceneObject* o : scene.Roots())
        if (o->Name() == name) return o;
      return nullptr;
    };
    SceneObject* choice = root("Choice");
    ASSERT_NE(choice, nullptr);
    // A child that is passed over still takes its place among its siblings. The indexes therefore
    // stay those of the file, and index 1 is still the one that "keep" names.
    ASSERT_EQ(choice->GetTransform().ChildCount(), 3);
    SceneObject& a = choice->GetTransform().GetChild(0)->Object();
    SceneObject& b = choice->GetTransform().GetChild(1)->Object();
    SceneObject& c = choice->GetTransform().GetChild(2)->Object();
    EXPECT_EQ(a.Name(), "A");
    EXPECT_FALSE(a.ActiveSelf());
    EXPECT_FLOAT_EQ(a.GetTransform().LocalPosition().z, 3.f);
    EXPECT_EQ(a.GetTransform().ChildCount(), 0);
    EXPECT_EQ(a.GetComponent<Holder>(), nullptr);
    EXPECT_EQ(c.Name(), "C");
    // The layer is read from the scene's own entry for C. Its template "nosuch" does not exist,
    // and since the build succeeded, the loader did not need that file for a bare child.
    EXPECT_EQ(c.Layer(), 9);
    EXPECT_EQ(c.GetTransform().ChildCount(), 0);
    // The kept one is whole: its template's children and references.
    EXPECT_EQ(b.Name(), "B");
    // The tag comes from the coin template, while the name and the z of 4 come from the scene
    // entry, so the kept child has both its template and its overrides.
    EXPECT_EQ(b.Tag(), "Coin");
    EXPECT_FLOAT_EQ(b.GetTransform().LocalPosition().z, 4.f);
    ASSERT_NE(b.GetComponent<Holder>(), nullptr);
    // The reference resolves to the Shine inside this instance.
    EXPECT_EQ(b.GetComponent<Holder>()->target.Get(), b.FindChild("Shine"));
    // The filter reaches its own object's children only.
    ASSERT_NE(root("Other"), nullptr);
    EXPECT_NE(root("Other")->FindChild("O1"), nullptr);
  }

  // A checker sees every child: the missing template is its problem.
  std::vector<LoadProblem> problems;
  Engine engine(FixtureContent());
  SceneLoader checker(engine);
  // Collecting problems is what makes the loader a checker here: the file and its filter are the
  // same as above, but all three children are now built in full.
  checker.CollectProblems(&problems);
  ASSERT_TRUE(checker.Parse(path)) << checker.Error();
  EXPECT_FALSE(checker.Build(engine.Scenes().EnsureActiveScene()));
  // A and B are sound when built whole, which leaves the missing template of C as the one problem.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].text.find("cannot read template"), std::string::npos) << problems[0].text;
  std::filesystem::remove(path);
}

// What a bare child would have held is not there to be named.
TEST(SceneLoading, AReferenceIntoABareChildFailsTheBuild) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("rs_filter_ref_" + std::to_string(::getpid()) + ".json")).string();
  // The "keep" field is left out, so its default of 0 keeps "Kept" and leaves "Spare" bare.
  // "Inner" is then never made, although the file contains it and the path to it is spelled
  // correctly.
  std::ofstream(path) << R"({"objects": [
    {"name": "Choice", "components": [{"class": "KeepOneChild"}],
     "children": [{"name": "Kept"}, {"name": "Spare", "children": [{"name": "Inner"}]}]},
    {"name": "User", "components": [{"class": "Holder", "fields": {"target": {"object": "Choice/Spare/Inner"}}}]}
  ]})";
  Engine engine(FixtureContent());
  Scene& scene = engine.Scenes().EnsureActiveScene();
  const size_t before = scene.Roots().size();
  SceneLoader loader(engine);
  ASSERT_TRUE(loader.Parse(path)) << loader.Error();
  EXPECT_FALSE(loader.Build(scene));
  EXPECT_NE(loader.Error().find("field 'target': no object 'Choice/Spare/Inner'"), std::string::npos)
      << loader.Error();
  // The failure concerns a field of User, but Choice is taken down as well.
  EXPECT_EQ(scene.Roots().size(), before);
  std::filesystem::remove(path);
}

}  // namespace
