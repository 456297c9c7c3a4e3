// The content checker: a good fixture passes, each kind of break in a copy
// of it is reported with file, object path and field, and the shipped
// content is held to what it can pass today.
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "game/authoring/content_check.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The tests only read this tree; anything that breaks content works on a copy of it.
const fs::path kGood = fs::path(RS_TEST_DATA) / "game/data/content_check/good";

// Joins the problems one per line for failure messages, since a bare "not empty" would not tell
// which rule failed. An empty list gives an empty string.
std::string All(const std::vector<game::ContentProblem>& ps) {
  std::string s;
  for (auto& p : ps) s += p.Text() + "\n";
  return s;
}

// The baseline for the break table below: with no problem in the untouched fixture, a problem
// found in a copy comes from the row's edit.
TEST(ContentCheck, TheGoodFixturePasses) {
  auto problems = game::ContentCheck(kGood.string()).Run();
  EXPECT_TRUE(problems.empty()) << All(problems);
}

TEST(ContentCheck, FieldsOfViewNearTheTangentsPolesAreMeasured) {
  struct Row {
    float fov, distance;
  };
  const Row rows[] = {{59.69f, 0.0f}, {53.41f, 0.0f}, {65.97f, 0.0f}, {72.26f, 0.0f}, {47.12f, 0.0f},
                      {3.1416f, 0.0f}, {60.69f, 1.0f}, {56.55f, 3.14f}, {38.f, 2.84f}};
  // The table's values are rounded to two decimals, so the tolerance has to absorb that rounding.
  for (const Row& r : rows) EXPECT_NEAR(game::ContentCheck::DistanceToPole(r.fov), r.distance, 0.01f) << r.fov;
}

// Gives a test a scratch folder and JSON access to the files in it. The members are public because
// the row lambdas reach them through a BrokenContent&, and protected access would be refused there
// even inside the derived test.
class BrokenContent : public ::testing::Test {
 public:
  // Leaves the folder absent, not empty; the test itself copies the fixture into place for each
  // row.
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folder.
    dir_ = fs::temp_directory_path() / ("rs_check_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // A missing or malformed file makes json::parse throw, which fails the test instead of handing
  // back an empty document.
  json Read(const std::string& file) {
    std::ifstream in(dir_ / file);
    return json::parse(in);
  }
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // checker opens it. Existing content is replaced.
  void Write(const std::string& file, const json& j) { std::ofstream(dir_ / file) << j.dump(1); }
  fs::path dir_;
};

// Objects of the good fixture's play scene.
json& Obj(json& scene, int i) { return scene["objects"][i]; }
// Contents/Group1/Content1, returned by reference so that edits land in the caller's scene. The
// rows address its children by position: 0 is StartPos, 3 a variant, 4 the finish line and 5
// Trap1. Reordering the fixture means changing these indices.
json& Content1(json& scene) { return Obj(scene, 3)["children"][0]["children"][0]; }

TEST_F(BrokenContent, EachBreakIsReportedWithFileObjectAndField) {
  struct Row {
    const char* what;
    std::function<void(BrokenContent&)> breakIt;
    std::string expected;  // the whole problem line
  };
  auto scene = [](std::function<void(json&)> f) {
    return [f](BrokenContent& t) {
      json s = t.Read("scenes/Play.json");
      f(s);
      t.Write("scenes/Play.json", s);
    };
  };
  const Row rows[] = {
      {"the rig is a plain mover",
       scene([](json& s) { Obj(s, 0)["components"][0]["class"] = "CameraMover"; }),
       "scenes/Play.json: object 'Rig': field 'CameraMover': the camera rig is a CameraMover; the game needs a "
       "CameraThirdPerson"},
      {"no rig at all", scene([](json& s) { Obj(s, 0)["components"] = json::array(); }),
       "scenes/Play.json: object 'Flow': field 'CameraThirdPerson': the scene has no camera rig (an object with a "
       "CameraThirdPerson)"},
      {"no StartPos", scene([](json& s) { Content1(s)["children"][0]["name"] = "Start"; }),
       "scenes/Play.json: object 'Contents/Group1/Content1': field 'StartPos': a level content without a "
       "\"StartPos\" child"},
      {"two variants", scene([](json& s) { Content1(s)["children"].erase(3); }),
       "scenes/Play.json: object 'Contents/Group1/Content1': field 'Var': a level content with 2 variants (children "
       "named with \"Var\"); at least 3 are needed"},
      {"no finish line", scene([](json& s) { Content1(s)["children"].erase(4); }),
       "scenes/Play.json: object 'Contents/Group1/Content1': field 'FinishTrigger': a level content without a finish "
       "line (an object with a FinishTrigger)"},
      {"a finish line only in a variant",
       scene([](json& s) {
         json& c = Content1(s)["children"];
         c[1]["children"] = json::array({c[4]});
         c.erase(4);
       }),
       "scenes/Play.json: object 'Contents/Group1/Content1': field 'FinishTrigger': a level content without a finish "
       "line (an object with a FinishTrigger)"},
      {"a hazard whose shape has no collider",
       scene([](json& s) { Content1(s)["children"][5]["children"][0]["components"] = json::array(); }),
       "scenes/Play.json: object 'Contents/Group1/Content1/Trap1': field 'children': a hazard with no solid collider "
       "on itself or its first child: the ball would never set it off"},
      {"a hazard with a trigger of its own and a bare first child",
       scene([](json& s) {
         json& trap = Content1(s)["children"][5];
         trap["children"][0]["components"] = json::array();
         trap["components"].push_back({{"class", "BoxCollider"}, {"fields", {{"isTrigger", true}}}});
       }),
       "scenes/Play.json: object 'Contents/Group1/Content1/Trap1': field 'children': a hazard with no solid collider "
       "on itself or its first child: the ball would never set it off"},
      {"a hazard with a collider of its own but none on its first child",
       scene([](json& s) {
         json& trap = Content1(s)["children"][5];
         trap["children"][0]["components"] = json::array();
         trap["components"].push_back({{"class", "BoxCollider"}});
       }),
       "scenes/Play.json: object 'Contents/Group1/Content1/Trap1': field 'children': a hazard whose first child has "
       "no solid collider for a broken ball's pieces to ignore"},
      {"a shot without a body",
       scene([](json& s) { Obj(s, 3)["children"][1]["children"][0]["children"][5]["children"][1]["components"] = json::array(); }),
       "scenes/Play.json: object 'Contents/Group2/Content1/Shooter1/Muzzle': field 'ballTemplate': 'shot1' has "
       "no Rigidbody; a shot could not be fired"},
      {"a shooter aimed at no ball",
       scene([](json& s) {
         Obj(s, 3)["children"][1]["children"][0]["children"][5]["children"][0]["components"][0]["fields"]["ballTemplate"]
                 ["object"] = "Shooter1/Nope";
       }),
       "scenes/Play.json: object 'Contents/Group2/Content1/Shooter1/Muzzle': field 'ballTemplate': names no object "
       "'Shooter1/Nope' in its level content"},
      {"five faces", scene([](json& s) { Obj(s, 4)["components"][1]["fields"]["smilesWin"].erase(5); }),
       "scenes/Play.json: object 'Flow': field 'smilesWin': lists 5 smiley faces; the game needs 6"},
      {"a Form without its script",
       scene([](json& s) { Obj(s, 2)["children"][1]["children"][0]["components"] = json::array(); }),
       "scenes/Play.json: object 'Levels/Pinata2/Form': field 'PinjattaScript': \"Form\" has no PinjattaScript"},
      {"a piñata without a Form",
       scene([](json& s) { Obj(s, 2)["children"][1]["children"][0]["name"] = "Body"; }),
       "scenes/Play.json: object 'Levels/Pinata2': field 'Form': a piñata template without a \"Form\" child"},
      {"a brick without its script in a template",
       [](BrokenContent& t) {
         json p = t.Read("templates/pinata_a.json");
         p["object"]["children"][0]["children"][0]["children"][1]["components"] = json::array();
         t.Write("templates/pinata_a.json", p);
       },
       "templates/pinata_a.json: object 'PinataA/Form/Shards/B1': field 'BrickScript': a child of \"Shards\" "
       "without a BrickScript"},
      {"the same brick seen through the scene's instance",
       [](BrokenContent& t) {
         json p = t.Read("templates/pinata_a.json");
         p["object"]["children"][0]["children"][0]["children"][1]["components"] = json::array();
         t.Write("templates/pinata_a.json", p);
       },
       "scenes/Play.json: object 'Levels/Pinata1/Form/Shards/B1': field 'BrickScript': a child of \"Shards\" "
       "without a BrickScript"},
      {"a hardness past the groups",
       [](BrokenContent& t) { t.Write("publisher/remote_defaults.json", {{"game_hardness", 3}}); },
       "publisher/remote_defaults.json: field 'game_hardness': 3 names no difficulty group (scenes/Play.json has 2)"},
      {"a hardness that is no integer",
       [](BrokenContent& t) { t.Write("publisher/remote_defaults.json", {{"game_hardness", "hard"}}); },
       "publisher/remote_defaults.json: field 'game_hardness': missing or not an integer"},
      {"a ball field of view on a pole",
       scene([](json& s) { Obj(s, 1)["components"][0]["fields"]["fov1"] = 59.5; }),
       "scenes/Play.json: object 'Ball': field 'fov1': PlayerBall field of view 59.50 is 0.19 from a pole of the "
       "follow camera's tangent; keep it at least 1 away"},
      {"a rig field of view on a pole",
       scene([](json& s) { Obj(s, 0)["components"][0]["fields"]["fov"] = 66.5; }),
       "scenes/Play.json: object 'Rig': field 'fov': CameraThirdPerson field of view 66.50 is 0.53 from a pole of "
       "the follow camera's tangent; keep it at least 1 away"},
      {"a ball that rolls backwards",
       scene([](json& s) { Obj(s, 1)["components"][0]["fields"]["speedForward0"] = -8; }),
       "scenes/Play.json: object 'Ball': field 'speedForward0': the ball's forward speed is -8; it must be above 0, or "
       "the ball never reaches the finish line"},
      {"a ball that stands still at the end",
       scene([](json& s) { Obj(s, 1)["components"][0]["fields"]["speedForward1"] = 0; }),
       "scenes/Play.json: object 'Ball': field 'speedForward1': the ball's forward speed is 0; it must be above 0, or "
       "the ball never reaches the finish line"},
      {"a road longer than the level's span",
       scene([](json& s) { Content1(s)["children"][4]["position"] = {0, 1, 25}; }),
       "scenes/Play.json: object 'Contents/Group1/Content1': field 'position': its finish line lies at z 5 but the "
       "level's span ends at z 0 (LevelManager z1): its road is 25 long where the level is laid out for 20"},
      {"a content placed off the level's span",
       scene([](json& s) { Content1(s)["position"] = {0, 0, -30}; }),
       "scenes/Play.json: object 'Contents/Group1/Content1': field 'position': its finish line lies at z -10 but the "
       "level's span ends at z 0 (LevelManager z1): its road is 20 long where the level is laid out for 30"},
      {"a piñata whose bricks name no neighbours",
       [](BrokenContent& t) {
         json p = t.Read("templates/pinata_a.json");
         for (json& b : p["object"]["children"][0]["children"][0]["children"]) b["components"][0].erase("fields");
         t.Write("templates/pinata_a.json", p);
       },
       "templates/pinata_a.json: object 'PinataA/Form/Shards': field 'sideBricks': none of its 2 bricks names a "
       "neighbour: the piñata would fall apart at the first hit (pinata_tool connect-shards stores the links)"},
      {"a missing template", scene([](json& s) { Obj(s, 2)["children"][0]["template"] = "nope"; }),
       "scenes/Play.json: object 'Levels/Pinata1': field 'template': template 'nope' not found"},
      {"a sound that is missing",
       scene([](json& s) { Obj(s, 5)["components"][0]["fields"]["cues"][0]["clip"] = "sounds/nope.wav"; }),
       "scenes/Play.json: object 'Sounds': field 'cues[0].clip': the sound of \"tap\" \"sounds/nope.wav\" is missing"},
      {"a sound that is no sound", [](BrokenContent& t) { std::ofstream(t.dir_ / "sounds/tap.wav") << "RIFF, but no"; },
       "scenes/Play.json: object 'Sounds': field 'cues[0].clip': the sound of \"tap\" \"sounds/tap.wav\" cannot be "
       "read as WAV or Ogg Vorbis"},
      {"a sound outside the content folder",
       scene([](json& s) { Obj(s, 5)["components"][0]["fields"]["cues"][0]["clip"] = "../good/sounds/tap.wav"; }),
       "scenes/Play.json: object 'Sounds': field 'cues[0].clip': the sound of \"tap\" \"../good/sounds/tap.wav\" is "
       "not a path under the content folder"},
      {"a cue with no sound", scene([](json& s) { Obj(s, 5)["components"][0]["fields"]["cues"][0].erase("clip"); }),
       "scenes/Play.json: object 'Sounds': field 'cues[0].clip': the sound of \"tap\" names no file"},
      {"a scene that is no JSON", [](BrokenContent& t) { std::ofstream(t.dir_ / "scenes/Play.json") << "{\"objects\": ["; },
       "scenes/Play.json:1: malformed JSON: [json.exception.parse_error.101] parse error at line 1, column 14: syntax "
       "error while parsing value - unexpected end of input; expected '[', '{', or a literal"},
  };
  for (const Row& r : rows) {
    fs::remove_all(dir_);
    fs::copy(kGood, dir_, fs::copy_options::recursive);
    r.breakIt(*this);
    auto problems = game::ContentCheck(dir_.string()).Run();
    bool found = false;
    for (auto& p : problems) found |= p.Text() == r.expected;
    EXPECT_TRUE(found) << r.what << "; reported:\n" << All(problems);
  }
}

// Several mistakes of several kinds in one folder (a misspelt field, a
// wrong type, an unknown class, a reference to a missing object and to a
// missing asset, an unknown key in a template, an asset of no class): one
// run names each, with its line where the loader can tell it, and nothing
// else. A broken template used by the scene is not listed again through
// its instance.
TEST(ContentCheck, EveryMistakeOfAFolderComesOutInOneRun) {
  const fs::path dir = fs::path(RS_TEST_DATA) / "game/data/content_check/mistakes";
  const std::vector<std::string> expected = {
      "assets/extra.json: asset 'x1': field 'class': unknown class 'Sprit'",
      "templates/pinata_a.json:6: object 'pinata_a/Rope': unknown key 'actve'",
      "scenes/Play.json:2: object 'Rig': component 'CameraThirdPerson': field 'fov': expected a number",
      "scenes/Play.json:4: object 'Ball': component 'PlayerBall': unknown field 'fov00' for class PlayerBall",
      "scenes/Play.json:9: object 'Levels/Pinata2/Form/Shards/B0': component 'BrikScript': unknown class 'BrikScript'",
      "scenes/Play.json:21: object 'Contents/Group2/Content1/Shooter1/Muzzle': component 'Shooter': field "
      "'ballTemplate': no object 'shot2' in scenes/Play.json",
      "scenes/Play.json:26: object 'Flow': component 'GameplayManager': field 'smilesWin'[5]: no asset with id 's6'",
      "scenes/Play.json: object 'Levels/Pinata2/Form/Shards/B0': field 'BrickScript': a child of \"Shards\" without a "
      "BrickScript",
      "scenes/Play.json: object 'Contents/Group2/Content1/Shooter1/Muzzle': field 'ballTemplate': names no object "
      "'shot2' in its level content",
  };
  std::vector<std::string> reported;
  for (auto& p : game::ContentCheck(dir.string()).Run()) reported.push_back(p.Text());
  EXPECT_EQ(reported, expected);
}

// The shipped content passes every rule, the six smiley faces included.
TEST(ContentCheck, ShippedContentPassesEveryRule) {
  // Unlike the rows above, this wants an empty list, so a new rule in the checker must hold for
  // the shipped content as well.
  auto problems = game::ContentCheck(std::string(RS_SOURCE_DIR) + "/content").Run();
  EXPECT_TRUE(problems.empty()) << All(problems);
}

}  // namespace
