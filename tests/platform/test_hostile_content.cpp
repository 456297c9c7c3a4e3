// Hostile and careless content: numbers beyond range, deep nesting, huge
// files, absurd paths and unreadable folders. Each must end in one clear
// error naming the file and field, never in a crash or a silently wrong value.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "recorder.h"
#include "platform/base/content_file.h"
#include "platform/core/engine.h"
#include "platform/scene/json_fields.h"
#include "platform/base/log.h"
#include "platform/render/text_anchor.h"
#include "platform/scene/scene_loader.h"
#include "platform/scene/scene_manager.h"
#include "platform/object/scene_object.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// A content folder of its own, removed afterwards.
class TempContent {
 public:
  TempContent() {
    static int counter = 0;
    // The process id separates parallel runs and the counter separates the folders made within one
    // run, so no two live objects share a folder.
    root_ = fs::temp_directory_path() / ("rs_hostile_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    fs::create_directories(root_ / "scenes");
    fs::create_directories(root_ / "templates");
  }
  ~TempContent() {
    std::error_code ec;
    // Gives the owner access again first, because a folder that cannot be read cannot be emptied
    // either. Both calls use an error code, since a destructor must not throw.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }
  void Write(const std::string& relative, const std::string& text) const {
    // Makes the parent folder as needed, so tests can write under assets/ although the constructor
    // does not create it. Writing the same path again replaces the file.
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative, std::ios::binary) << text;
  }
  std::string Root() const { return root_.string(); }
  EngineConfig Config() const {
    EngineConfig c;
    c.contentRoot = Root();
    return c;
  }

 private:
  fs::path root_;
};

// Loads `scene` (a scene file's text) and returns the error, "" on success.
std::string LoadError(const TempContent& content, const std::string& scene) {
  // Overwrites the same scene file on each call, so one content folder can serve many cases while
  // each gets an engine of its own.
  content.Write("scenes/S.json", scene);
  LogCapture log;
  Engine engine(content.Config());
  if (engine.Scenes().LoadSceneNow("S")) return "";
  // Returned by value, so the text is copied out before the engine goes away.
  return engine.Scenes().LastLoadError();
}

// Builds a scene whose objects are nested exactly `depth` levels: depth - 1 wrappers around one
// leaf. Nested(3) gives two opening parts, the leaf and two closing parts, while Nested(1) is the
// leaf alone.
std::string Nested(int depth) {
  std::string open, close;
  for (int i = 0; i < depth - 1; ++i) {
    open += "{\"name\": \"n\", \"children\": [";
    close += "]}";
  }
  return "{\"objects\": [" + open + "{\"name\": \"n\"}" + close + "]}";
}

TEST(HostileContent, SceneValuesOutOfRangeAreOneErrorNamingTheField) {
  TempContent content;
  struct Row {
    const char* object;
    const char* expect;  // part of the error
  };
  const Row rows[] = {
      {R"({"name": "A", "position": [1e400, 0, 0]})", "malformed JSON"},  // beyond double: the parser's range error
      {R"({"name": "A", "position": [1e39, 0, 0]})", "field 'position'"},  // beyond float
      {R"({"name": "A", "scale": 1e39})", "field 'scale'"},
      {R"({"name": "A", "layer": 4294967307})", "field 'layer'"},            // would wrap to 11
      {R"({"name": "A", "layer": 18446744073709551615})", "field 'layer'"},  // would wrap to -1
      {R"({"name": "A", "rotation": [1e38, 1e38, 0, 1]})", "field 'rotation'"},
  };
  for (const Row& r : rows) {
    // Each row is just one object, wrapped here into a whole scene. The message must name the file
    // as well as the part given in the row.
    std::string error = LoadError(content, std::string("{\"objects\": [") + r.object + "]}");
    EXPECT_NE(error.find(r.expect), std::string::npos) << r.object << " gave: " << error;
    EXPECT_NE(error.find("S.json"), std::string::npos) << error;
  }
}

TEST(HostileContent, FieldValuesOutOfRangeAreRefused) {
  ProjectSettings settings;
  JsonFieldReader reader(settings);
  // A start value that no input below contains, so an unwanted write would show.
  float f = 7;
  // The largest float is about 3.4e38, so 1e39 is a fine double but would become infinity once
  // narrowed.
  EXPECT_FALSE(reader.ReadValue(nlohmann::json(1e39), MakeFieldRef(f), "x"));
  EXPECT_FLOAT_EQ(f, 7.f) << "a refused value leaves the field alone";
  EXPECT_NE(reader.Error().find("x"), std::string::npos);
  EXPECT_TRUE(reader.ReadValue(nlohmann::json(3e38), MakeFieldRef(f), "x")) << "the float range itself is fine";

  int32_t i = 0;
  // This is 2^64 - 1, which needs an unsigned 64-bit integer. Cut to 32 bits it would turn into -1
  // here and 4294967295 for the unsigned field below, so the range has to be checked before
  // narrowing.
  EXPECT_FALSE(reader.ReadValue(nlohmann::json::parse("18446744073709551615"), MakeFieldRef(i), "i"));
  uint32_t u = 0;
  EXPECT_FALSE(reader.ReadValue(nlohmann::json::parse("18446744073709551615"), MakeFieldRef(u), "u"));
  // The largest uint32_t is accepted, which sets the limit exactly at the end of the range.
  EXPECT_TRUE(reader.ReadValue(nlohmann::json(4294967295ull), MakeFieldRef(u), "u"));
  EXPECT_EQ(u, 4294967295u);

  TextAnchor anchor = TextAnchor::UpperLeft;
  EXPECT_TRUE(reader.ReadValue(nlohmann::json(4), MakeFieldRef(anchor), "a"));
  EXPECT_EQ(anchor, TextAnchor::MiddleCenter);
  // 4294967300 is 2^32 + 4. Cut to 32 bits it would pass as 4, a valid anchor, so the check has to
  // see the full number.
  for (long long bad : {9ll, -1ll, 4294967300ll}) {
    EXPECT_FALSE(reader.ReadValue(nlohmann::json(bad), MakeFieldRef(anchor), "a")) << bad;
    EXPECT_EQ(anchor, TextAnchor::MiddleCenter);
  }

  glm::quat q{1, 0, 0, 0};
  // Every part fits a float, but the square of 1e38 does not, so the length overflows and there is
  // nothing sensible to normalise by.
  EXPECT_FALSE(reader.ReadValue(nlohmann::json::parse("[1e38, 1e38, 1e38, 1e38]"), MakeFieldRef(q), "q"));
  // Length 2, scaled to 1. The list is in x, y, z, w order, so the second number ends up in y.
  EXPECT_TRUE(reader.ReadValue(nlohmann::json::parse("[0, 2, 0, 0]"), MakeFieldRef(q), "q"));
  EXPECT_NEAR(q.y, 1.f, 1e-6f) << "a long but sane quaternion is normalised";
}

TEST(HostileContent, DeepNestingIsRefusedWithAClearErrorAndShallowLoads) {
  TempContent content;
  // Tests the limit from both sides: exactly kMaxSceneDepth levels load, and one more is refused.
  EXPECT_EQ(LoadError(content, Nested(kMaxSceneDepth)), "");
  std::string error = LoadError(content, Nested(kMaxSceneDepth + 1));
  EXPECT_NE(error.find("nested deeper than"), std::string::npos) << error;
  // Far deeper than the stack allows for a recursive reader.
  error = LoadError(content, Nested(30000));
  EXPECT_NE(error.find("nested deeper than"), std::string::npos) << error;
}

TEST(HostileContent, ALongChainOfTemplatesIsRefusedLikeDeepChildren) {
  TempContent content;
  // Each template file is shallow on its own and points to the next, t0 to t1 and so on down to a
  // leaf. Only a depth count carried across template references can notice the chain, and ten past
  // the limit is enough to reach it.
  const int chain = kMaxSceneDepth + 10;
  for (int i = 0; i < chain; ++i)
    content.Write("templates/t" + std::to_string(i) + ".json",
                  i + 1 < chain ? R"({"object": {"name": "n", "children": [{"template": "t)" + std::to_string(i + 1) + R"("}]}})"
                                : R"({"object": {"name": "leaf"}})");
  std::string error = LoadError(content, R"({"objects": [{"template": "t0"}]})");
  EXPECT_NE(error.find("nested deeper than"), std::string::npos) << error;
}

TEST(HostileContent, FilesPastTheSizeLimitAreRefusedBeforeParsing) {
  TempContent content;
  // Two brackets around 2000 spaces make 2002 bytes, which is over the first limit of 1000 and
  // under the second of 4000.
  content.Write("big.json", std::string("[").append(2000, ' ').append("]"));
  std::string text, error;
  EXPECT_FALSE(ReadContentFile(content.Root() + "/big.json", text, error, 1000));
  EXPECT_NE(error.find("larger than the limit"), std::string::npos) << error;
  // The whole file must not have been read into memory just to find out that it is too large.
  EXPECT_TRUE(text.size() <= 1000);
  EXPECT_TRUE(ReadContentFile(content.Root() + "/big.json", text, error, 4000));
  EXPECT_EQ(text.size(), 2002u);
  EXPECT_FALSE(ReadContentFile(content.Root() + "/missing.json", text, error));
  EXPECT_NE(error.find("missing.json"), std::string::npos);
}

TEST(HostileContent, SceneAndAssetFilesPastTheLimitAreOneErrorEach) {
  TempContent content;
  // The files are created small first because resizing needs an existing file.
  content.Write("scenes/S.json", "{\"objects\": []}");
  content.Write("assets/big.json", "{}");
  // Sparse files: the size is all that is looked at before refusing them.
  fs::resize_file(content.Root() + "/scenes/S.json", kMaxContentFileBytes + 1);
  fs::resize_file(content.Root() + "/assets/big.json", kMaxContentFileBytes + 1);
  LogCapture log;
  Engine engine(content.Config());
  // The asset file is read while the engine is constructed, the scene only when it is asked for. A
  // bad asset file marks the content as not ok but leaves a usable engine behind.
  EXPECT_FALSE(engine.ContentOk());
  EXPECT_FALSE(engine.Scenes().LoadSceneNow("S"));
  EXPECT_NE(engine.Scenes().LastLoadError().find("larger than the limit"), std::string::npos);
  EXPECT_EQ(log.Count(LogKind::Error), 2) << "one for the asset file, one for the scene";
}

TEST(HostileContent, DeeplyNestedArraysInAValueAreRefused) {
  nlohmann::json doc;
  std::string error;
  // Balanced brackets, 100000 deep. The text is well formed, so depth is the only reason to refuse
  // it, and a reader that recursed once per bracket could run out of stack.
  std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_FALSE(ParseContentJson(deep, "f.json", doc, error));
  EXPECT_NE(error.find("nested deeper"), std::string::npos) << error;
  // Brackets inside strings are text, not nesting.
  EXPECT_TRUE(ParseContentJson("{\"a\": \"" + std::string(1000, '[') + "\\\"\"}", "f.json", doc, error)) << error;
}

TEST(HostileContent, AbsurdScenePathsAndUnreadableFoldersAreErrorsNotCrashes) {
  TempContent content;
  content.Write("scenes/S.json", R"({"objects": []})");
  LogCapture log;
  {
    Engine engine(content.Config());
    // Longer than file systems usually allow for a name, so looking it up can fail with an error
    // instead of a plain "not found". The caller must still get the ordinary message about an
    // unknown scene.
    EXPECT_FALSE(engine.Scenes().LoadSceneNow(std::string(5000, 'a')));
    EXPECT_NE(engine.Scenes().LastLoadError().find("no scene named"), std::string::npos);
  }
  {
    EngineConfig config;
    // The same for the content root, which the constructor already looks at. A filesystem call
    // that throws would escape from there.
    config.contentRoot = std::string(5000, 'c');
    Engine engine(config);  // must not throw
    EXPECT_FALSE(engine.Scenes().LoadSceneNow("S"));
  }
}

using HostileContentDeathTest = ::testing::Test;

// The check runs in a child process, because giving up root cannot be undone. The group is dropped
// before the user, as the user change takes away the right to change groups. Exit code 77 means
// the drop failed, 1 that the engine behaved differently, and only 0 passes.
TEST(HostileContentDeathTest, AContentFolderTheUserCannotReadIsAnErrorNotACrash) {
  TempContent content;
  content.Write("project.json", "{}");
  content.Write("scenes/S.json", R"({"objects": []})");
  // Has to come after the files are written, since no ordinary user can enter the folder from here
  // on.
  fs::permissions(content.Root(), fs::perms::all, fs::perm_options::remove);
  // Root reads every folder, so the child drops to an unprivileged user.
  EXPECT_EXIT(
      {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::exit(77);
        LogCapture log;
        Engine engine(content.Config());
        bool loaded = engine.Scenes().LoadSceneNow("S");
        std::exit(!engine.ContentOk() && !loaded && log.Contains("Permission denied") ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // Opens the folder again for the parent, which the child's exit leaves untouched.
  fs::permissions(content.Root(), fs::perms::owner_all, fs::perm_options::add);
}

TEST(HostileContent, AssetFilesWithManyAssetsAndDuplicateIdsAreChecked) {
  TempContent content;
  std::string doc = "{\"assets\": [";
  // A comma goes before each entry but the first, giving ids a0 to a1999.
  for (int i = 0; i < 2000; ++i) doc.append(i ? "," : "").append("{\"id\": \"a").append(std::to_string(i)).append("\", \"class\": \"TestColorAsset\"}");
  content.Write("assets/many.json", doc + "]}");
  content.Write("assets/twice.json",
                R"({"assets": [{"id": "x", "class": "TestColorAsset"}, {"id": "x", "class": "TestColorAsset"}]})");
  LogCapture log;
  Engine engine(content.Config());
  // Only twice.json is at fault, yet one bad file is enough to mark all the content as not ok.
  EXPECT_FALSE(engine.ContentOk());
  EXPECT_TRUE(log.Contains("id used twice in this file"));
  // The last of the 2000 ids is there, so the large file loaded completely in spite of the bad one
  // next to it.
  EXPECT_NE(engine.Assets().Find("a1999"), nullptr);
  // Even the first of the two entries is missing: a file's assets are added together or not at
  // all.
  EXPECT_EQ(engine.Assets().Find("x"), nullptr) << "a failed file adds nothing";
}

}  // namespace

// A key written twice in one object keeps one value without a word in a
// plain JSON reader; here it is one error naming the file and the key,
// wherever the document is read.
TEST(HostileContent, AKeyWrittenTwiceInOneObjectIsAnErrorNamingIt) {
  struct Case {
    const char* text;
    bool refused;
  } cases[] = {
      {R"({"objects": [{"name": "A", "name": "B"}]})", true},
      {R"({"objects": [{"name": "A", "position": [0, 0, 0], "position": [1, 1, 1]}]})", true},
      {R"({"objects": [{"name": "A", "children": [{"name": "B"}, {"name": "B"}]}]})", false},  // same names, two objects
      {R"({"objects": [{"name": "A"}], "objects": []})", true},
  };
  // The third case is the one that must pass: a key may recur in sibling objects, so the keys seen
  // have to be tracked per object and not per document.
  for (const Case& c : cases) {
    nlohmann::json out;
    std::string error;
    EXPECT_EQ(ParseContentJson(c.text, "S.json", out, error), !c.refused) << c.text;
    if (c.refused) {
      EXPECT_NE(error.find("S.json: key \""), std::string::npos) << error;
      EXPECT_NE(error.find("appears twice"), std::string::npos) << error;
    }
  }
  // The same rule through the real loaders. The position case goes in as a scene, then an asset
  // file and the project file each get a repeated key of their own.
  TempContent content;
  EXPECT_NE(LoadError(content, cases[1].text).find("\"position\" appears twice"), std::string::npos);
  content.Write("assets/a.json", R"({"id": "x", "class": "FloatVariable", "id": "y"})");
  content.Write("project.json", R"({"time": {"fixedDeltaTime": 0.02, "fixedDeltaTime": 0.5}})");
  LogCapture log;
  Engine engine(content.Config());
  EXPECT_FALSE(engine.ContentOk());
  // Both messages come from a single start, so an error in one file does not keep the other from
  // being read and reported.
  EXPECT_TRUE(log.Contains("project.json: key \"fixedDeltaTime\" appears twice"));
  EXPECT_TRUE(log.Contains("a.json: key \"id\" appears twice"));
}
