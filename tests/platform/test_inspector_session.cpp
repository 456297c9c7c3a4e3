// The inspector's own functions under a headless engine over a copy of the
// test content: an edit applies to the live object, a save writes that
// value alone into the file the object came from (a scene, a template, an
// asset file), a fresh load reads it, undo and redo return the value and
// the file, and an edit the field cannot take is refused with a message.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "recorder.h"
#include "platform/core/content_watcher.h"
#include "platform/core/engine.h"
#include "platform/inspector/inspector_session.h"
#include "platform/scene/json_fields.h"
#include "platform/object/scene_object.h"

using namespace platform;
using testing_support::Holder;
using testing_support::TestColorAsset;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Binary mode leaves line endings untranslated, so the comparisons below are of the file's own
// bytes. A file that cannot be opened gives an empty string, not an error.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Lines of `after` that differ from `before`'s, in order ("-old", "+new").
std::vector<std::string> Diff(const std::string& before, const std::string& after) {
  // getline drops the newline, so a text that differs only in its final newline shows no
  // difference here. Tests that care about every byte compare the whole strings instead.
  auto lines = [](const std::string& t) {
    std::vector<std::string> out;
    std::stringstream s(t);
    for (std::string l; std::getline(s, l);) out.push_back(l);
    return out;
  };
  std::vector<std::string> a = lines(before), b = lines(after), out;
  // The lines both texts share at the start and at the end are cut off, and all that lies between
  // is reported. For a, b, c against a, x, c, head is 1 and both tails stop at 2, which gives
  // "-b", "+x". Two changes far apart would also report the equal lines between them.
  size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  // The tail scan must not go below head, or a repeated line would be counted twice. For a against
  // a, a, head is 1, ta is already 1 and tb stays 2, so the result is "+a".
  size_t ta = a.size(), tb = b.size();
  while (ta > head && tb > head && a[ta - 1] == b[tb - 1]) --ta, --tb;
  for (size_t i = head; i < ta; ++i) out.push_back("-" + a[i]);
  for (size_t i = head; i < tb; ++i) out.push_back("+" + b[i]);
  return out;
}

// Gives each test its own copy of the content, an engine with Level loaded from it and a session
// over that engine. Tests edit live objects through the session, then compare the files on disk
// with the texts taken in SetUp. The session is built on the engine, so it is dropped before the
// engine is replaced or destroyed. SetUp and TearDown are also called by hand within a test, so as
// a pair they must be repeatable.
class InspectorSessionTest : public ::testing::Test {
 public:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's files.
    dir_ = fs::temp_directory_path() / ("rs_inspect_" + std::to_string(::getpid()));
    // A directory left by an earlier process with the same id would make the copy fail, since
    // fs::copy is not told to overwrite existing files.
    fs::remove_all(dir_);
    fs::copy(std::string(RS_TEST_DATA) + "/platform/data/content", dir_, fs::copy_options::recursive);
    engine_ = Start();
    session_ = std::make_unique<InspectorSession>(*engine_);
    // These three texts are the state before any edit, against which the tests measure what a save
    // changed.
    scene_ = Slurp(dir_ / "scenes/Level.json");
    coin_ = Slurp(dir_ / "templates/coin.json");
    colors_ = Slurp(dir_ / "assets/colors.json");
  }
  void TearDown() override {
    session_.reset();
    engine_.reset();
    fs::remove_all(dir_);
  }
  // Loads everything anew from dir_, so a second call in a test sees just what was written to
  // disk. The preferences live in the same directory and are removed with it.
  std::unique_ptr<Engine> Start() {
    EngineConfig c;
    c.contentRoot = dir_.string();
    c.preferencesPath = (dir_ / "prefs.json").string();
    auto e = std::make_unique<Engine>(c);
    // An EXPECT because the fatal ASSERT form can only stand in a function that returns void.
    EXPECT_TRUE(e->Scenes().LoadSceneNow("Level"));
    return e;
  }
  // Gives null when no object has the name. The pointer belongs to the engine passed in, so it
  // must be looked up again after a restart.
  static Holder* HolderOf(Engine& e, const char* object) {
    SceneObject* o = e.Find(object);
    return o ? o->GetComponent<Holder>() : nullptr;
  }

  fs::path dir_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<InspectorSession> session_;
  std::string scene_, coin_, colors_;
};

TEST_F(InspectorSessionTest, ASavedEditIsThatFieldAloneInTheFileAndAFreshLoadReadsIt) {
  Holder* h = HolderOf(*engine_, "Root");
  ASSERT_TRUE(h);
  ASSERT_TRUE(session_->SetValue(*h, "speed", 6.25)) << session_->Message();
  EXPECT_FLOAT_EQ(h->speed, 6.25f) << "applied to the live object at once";
  EXPECT_EQ(session_->UnsavedCount(), 1u);
  ASSERT_TRUE(session_->Save()) << session_->Message();
  EXPECT_EQ(session_->UnsavedCount(), 0u);
  std::string expected = scene_;
  // The number 12 is the length of "speed": 4.5 with its quotes. find takes the first such text in
  // the file, and replace throws if there is none.
  expected.replace(expected.find("\"speed\": 4.5"), 12, "\"speed\": 6.25");
  EXPECT_EQ(Slurp(dir_ / "scenes/Level.json"), expected) << "every other byte as it was";
  EXPECT_EQ(Slurp(dir_ / "templates/coin.json"), coin_);

  session_.reset();
  // Start() finishes before the assignment destroys the old engine, so the two exist side by side
  // for a moment. After this line h points into the destroyed one.
  engine_ = Start();
  EXPECT_FLOAT_EQ(HolderOf(*engine_, "Root")->speed, 6.25f);
}

TEST_F(InspectorSessionTest, UndoAndRedoReturnTheValueAndTheFile) {
  Holder* h = HolderOf(*engine_, "Root");
  ASSERT_TRUE(session_->SetValue(*h, "count", 9));
  ASSERT_TRUE(session_->Save());
  const std::string saved = Slurp(dir_ / "scenes/Level.json");
  // Without this check, a save that wrote nothing would let the file comparisons below pass.
  ASSERT_NE(saved, scene_);

  ASSERT_TRUE(session_->Undo()) << session_->Message();
  EXPECT_EQ(h->count, 7);
  // There is no Save call after Undo: undoing a saved edit rewrites the file itself.
  EXPECT_EQ(Slurp(dir_ / "scenes/Level.json"), scene_) << "the file's very bytes again";
  // Saving is not a step of its own in the history, so one undo empties it.
  EXPECT_FALSE(session_->CanUndo());

  ASSERT_TRUE(session_->Redo()) << session_->Message();
  EXPECT_EQ(h->count, 9);
  EXPECT_EQ(Slurp(dir_ / "scenes/Level.json"), saved);

  // An unsaved edit is undone in the live object alone.
  ASSERT_TRUE(session_->SetValue(*h, "text", "bye"));
  // The file keeps the saved count of 9, because this edit never reached it.
  ASSERT_TRUE(session_->Undo());
  EXPECT_EQ(h->text, "hello");
  EXPECT_EQ(Slurp(dir_ / "scenes/Level.json"), saved);
  // A new edit drops what was undone.
  ASSERT_TRUE(session_->SetValue(*h, "count", 3));
  // The undone text edit was still there to redo until count was set to 3.
  EXPECT_FALSE(session_->CanRedo());
}

// What the inspector saved is what the game runs: live reload reads the
// file again and finds it good, and the live values stay the edited ones.
TEST_F(InspectorSessionTest, LiveReloadFindsTheSavedFilesGoodAndChangesNothing) {
  ContentWatcher watcher(*engine_);
  auto* red = engine_->Assets().Find<TestColorAsset>("palette.red");
  Holder* h = HolderOf(*engine_, "Root");
  ASSERT_TRUE(session_->SetValue(*red, "color", json::array({0, 0.5, 0, 1})));
  ASSERT_TRUE(session_->SetValue(*h, "speed", 8.0));
  ASSERT_TRUE(session_->Save());
  // Coarse file times: make sure the watcher sees the files as changed.
  for (const char* f : {"assets/colors.json", "scenes/Level.json"})
    fs::last_write_time(dir_ / f, fs::last_write_time(dir_ / f) + std::chrono::seconds(5));
  watcher.CheckNow();
  EXPECT_EQ(watcher.Problem(), "");
  // The asset file was changed too, but only scenes are listed here.
  EXPECT_EQ(watcher.TakeChangedScenes(), std::vector<std::string>{"Level"});
  // The file holds the colour as bytes: 0.5 * 255 is 127.5, saved as 128, hex 80. It reads back as
  // 128/255, about 0.502, and no longer as 0.5.
  EXPECT_EQ(red->color, Color(0, 128.f / 255.f, 0, 1)) << "as saved: \"#008000\"";
  EXPECT_FLOAT_EQ(h->speed, 8.f);
}

TEST_F(InspectorSessionTest, ADragFoldsIntoOneEdit) {
  Holder* h = HolderOf(*engine_, "Root");
  ASSERT_TRUE(session_->SetValue(*h, "speed", 5.0));
  // The last argument joins this edit to the one before it. Speed goes 4.5, 5, 5.5, 6, and a
  // single undo returns to 4.5, the value before the first of them.
  ASSERT_TRUE(session_->SetValue(*h, "speed", 5.5, true));
  ASSERT_TRUE(session_->SetValue(*h, "speed", 6.0, true));
  ASSERT_TRUE(session_->Undo());
  EXPECT_FLOAT_EQ(h->speed, 4.5f);
  EXPECT_FALSE(session_->CanUndo());
}

// Each edit goes to the file its object came from, and changes only there.
TEST_F(InspectorSessionTest, EditsGoToTheFileTheObjectCameFrom) {
  struct Case {
    const char* what;
    // A function and not a pointer, because the object is looked up twice: in the engine that is
    // edited and in the one loaded afterwards.
    std::function<EngineObject*(Engine&)> target;
    // A slash steps into a list, counted from 0: "curve/1/1" is the 10 in [[0, 0, 0, 0], [1, 10,
    // 0, 0]].
    const char* path;
    json value;
    const char* file;
    std::vector<std::string> diff;
  };
  const std::vector<Case> cases = {
      {"a template instance's component: the template's file",
       [](Engine& e) { return static_cast<EngineObject*>(HolderOf(e, "Coin1")); }, "speed", 3.0,
       "templates/coin.json",
       {"-  \"components\": [{\"class\": \"Holder\", \"fields\": {\"target\": {\"object\": \"Shine\"}, \"speed\": 2}}],",
        "+  \"components\": [{\"class\": \"Holder\", \"fields\": {\"target\": {\"object\": \"Shine\"}, \"speed\": 3}}],"}},
      {"a field the file leaves out: added beside the others",
       [](Engine& e) { return static_cast<EngineObject*>(HolderOf(e, "Coin1")); }, "text", "shiny",
       "templates/coin.json",
       {"-  \"components\": [{\"class\": \"Holder\", \"fields\": {\"target\": {\"object\": \"Shine\"}, \"speed\": 2}}],",
        "+  \"components\": [{\"class\": \"Holder\", \"fields\": {\"target\": {\"object\": \"Shine\"}, \"speed\": 2, "
        "\"text\": \"shiny\"}}],"}},
      {"an instance's own place: its node in the scene",
       [](Engine& e) { return static_cast<EngineObject*>(e.Find("Coin1")); }, "position", json::array({0, 1, 5}),
       "scenes/Level.json",
       {"-    {\"template\": \"coin\", \"id\": \"coin1\", \"name\": \"Coin1\", \"position\": [0, 0, 5]},",
        "+    {\"template\": \"coin\", \"id\": \"coin1\", \"name\": \"Coin1\", \"position\": [0, 1, 5]},"}},
      {"an asset's colour keeps its spelling",
       [](Engine& e) { return static_cast<EngineObject*>(e.Assets().Find("palette.red")); }, "color",
       json::array({0, 1, 0, 1}), "assets/colors.json",
       {"-  {\"id\": \"palette.red\", \"class\": \"TestColorAsset\", \"fields\": {\"color\": \"#FF0000\"}},",
        "+  {\"id\": \"palette.red\", \"class\": \"TestColorAsset\", \"fields\": {\"color\": \"#00FF00\"}},"}},
      {"an element of a list",
       [](Engine& e) { return static_cast<EngineObject*>(HolderOf(e, "Root")); }, "curve/1/1", 12.5,
       "scenes/Level.json",
       {"-          \"curve\": [[0, 0, 0, 0], [1, 10, 0, 0]]}}",
        "+          \"curve\": [[0, 0, 0, 0], [1, 12.5, 0, 0]]}}"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The framework has already run SetUp once, so each round first clears that away and starts
    // from a clean copy. No case sees the edit of the one before, and the framework's own TearDown
    // ends the last round.
    TearDown();
    SetUp();
    EngineObject* target = c.target(*engine_);
    ASSERT_TRUE(target);
    ASSERT_TRUE(session_->SetValue(*target, c.path, c.value)) << session_->Message();
    ASSERT_TRUE(session_->Save()) << session_->Message();
    const std::map<std::string, std::string> before = {
        {"scenes/Level.json", scene_}, {"templates/coin.json", coin_}, {"assets/colors.json", colors_}};
    for (auto& [file, text] : before) {
      const std::string now = Slurp(dir_ / file);
      if (file == c.file)
        EXPECT_EQ(Diff(text, now), c.diff) << file;
      else
        EXPECT_EQ(now, text) << file << " is not the object's file";
    }
    // What was saved reads back as it was set.
    json set = session_->GetValue(*target, c.path);
    session_.reset();
    engine_ = Start();
    session_ = std::make_unique<InspectorSession>(*engine_);
    EngineObject* fresh = c.target(*engine_);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(session_->GetValue(*fresh, c.path), set);
  }
}

TEST_F(InspectorSessionTest, AnEditTheFieldCannotTakeIsRefusedWithAMessage) {
  // An empty string accepts the value, and other text is the reason for refusing it. is_number
  // comes first because get<double> throws on a string; "fast" therefore passes this rule and is
  // refused for its type.
  FieldRules::Add("Holder", "speed", [](const json& v) {
    return v.is_number() && v.get<double>() < 0 ? "must be 0 or more" : "";
  });
  struct Case {
    const char* path;
    json value;
    const char* message;  // a part of the message
  };
  const std::vector<Case> cases = {
      {"count", 1e10, "integer"},
      {"count", 1.5, "expected an integer"},
      {"speed", "fast", "expected a number"},
      {"speed", -1, "must be 0 or more"},
      {"tint", json::array({1}), "tint"},
      {"curve/7/1", 1, "no field 'curve/7/1'"},
      {"nothing", 1, "no field 'nothing'"},
      {"target", json{{"object", "NoSuchThing"}}, "nothing named"},
      {"recorder", json{{"object", "Road"}}, "is not a Recorder"},
  };
  Holder* h = HolderOf(*engine_, "Root");
  const json before = WriteValue(MakeFieldRef(h->tint));
  // The cases share one object with no reset between them, so the checks after the loop cover what
  // all the refusals together left behind.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " = " + c.value.dump());
    EXPECT_FALSE(session_->SetValue(*h, c.path, c.value));
    EXPECT_NE(session_->Message().find(c.message), std::string::npos) << session_->Message();
  }
  EXPECT_FLOAT_EQ(h->speed, 4.5f);
  EXPECT_EQ(h->count, 7);
  EXPECT_EQ(WriteValue(MakeFieldRef(h->tint)), before) << "a value read in part is put back";
  // A reference to an unknown name must leave the old target in place, not clear it.
  EXPECT_TRUE(h->target);
  EXPECT_FALSE(session_->CanUndo()) << "a refused edit is no edit";
  // With no edit waiting, a save succeeds and writes no change.
  EXPECT_TRUE(session_->Save());
  EXPECT_EQ(Slurp(dir_ / "scenes/Level.json"), scene_);
}

TEST_F(InspectorSessionTest, AnObjectMadeWhileTheGameRunsIsNotSavedAndSaysSo) {
  SceneObject* made = engine_->CreateObject("Spawned");
  Holder* h = made->AddComponent<Holder>();
  // Setting the value works as for any other object; only the save finds that it has nowhere to
  // go.
  ASSERT_TRUE(session_->SetValue(*h, "speed", 2.0));
  // Also a component added at run time to an object that has a file.
  Holder* extra = engine_->Find("Road")->AddComponent<Holder>();
  ASSERT_TRUE(session_->SetValue(*extra, "speed", 3.0));
  // Both edits count as not saved: Road itself comes from the file, but the component added to it
  // does not.
  EXPECT_FALSE(session_->Save());
  EXPECT_NE(session_->Message().find("not saved 2"), std::string::npos) << session_->Message();
  EXPECT_NE(session_->Message().find("no file holds it"), std::string::npos) << session_->Message();
  EXPECT_EQ(Slurp(dir_ / "scenes/Level.json"), scene_);
}

TEST_F(InspectorSessionTest, ObjectsOwnFieldsAndTheActiveFlag) {
  SceneObject* hidden = engine_->Find("Root")->FindChild("Hidden");
  ASSERT_TRUE(hidden);
  ASSERT_TRUE(session_->SetValue(*hidden, "active", true));
  EXPECT_TRUE(hidden->ActiveInHierarchy());
  ASSERT_TRUE(session_->Save());
  EXPECT_EQ(Diff(scene_, Slurp(dir_ / "scenes/Level.json")),
            (std::vector<std::string>{
                "-       {\"name\": \"Hidden\", \"active\": false, \"components\": [{\"class\": \"Recorder\", "
                "\"fields\": {\"label\": \"hidden\"}}]}",
                "+       {\"name\": \"Hidden\", \"active\": true, \"components\": [{\"class\": \"Recorder\", "
                "\"fields\": {\"label\": \"hidden\"}}]}"}));
  // The number 1 does not pass for true.
  EXPECT_FALSE(session_->SetValue(*hidden, "active", 1));
  EXPECT_FALSE(session_->SetValue(*hidden, "scale", "big"));
}

TEST_F(InspectorSessionTest, SearchMatchesASubtreeByNameAndTimeFollowsTheControls) {
  SceneObject* root = engine_->Find("Root");
  // Capitals do not matter, and a match further down is enough for Root to match.
  EXPECT_TRUE(InspectorSession::SubtreeMatches(*root, "sta"));  // Road/Start
  EXPECT_TRUE(InspectorSession::SubtreeMatches(*root, ""));
  // The scene has a Coin1, but not below Root.
  EXPECT_FALSE(InspectorSession::SubtreeMatches(*root, "coin"));

  EXPECT_FLOAT_EQ(session_->FrameStep(0.02f), 0.02f);
  session_->timeScale = 0.5f;
  // 0.02 * 0.5 is 0.01.
  EXPECT_FLOAT_EQ(session_->FrameStep(0.02f), 0.01f);
  session_->paused = true;
  EXPECT_EQ(session_->FrameStep(0.02f), 0.f);
  session_->StepOnce();
  // A single step is a fixed 1/60 s, whatever the frame took: neither the 0.02 passed in nor the
  // time scale of 0.5 changes it.
  EXPECT_FLOAT_EQ(session_->FrameStep(0.02f), 1.f / 60.f);
  // The first call used up the step, so the game stands still again.
  EXPECT_EQ(session_->FrameStep(0.02f), 0.f);
}

}  // namespace
