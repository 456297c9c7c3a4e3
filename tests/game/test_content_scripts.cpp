// The content scripts as a designer meets them: a piñata run whose tool is
// missing or fails half-way leaves every shipped template as it was, and a
// run that goes through replaces them whole. Each case runs the script in a
// scratch copy of the content folder, with a stand-in for the piñata tool.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const std::vector<std::string> kShapes = {"pinata_box", "pinata_barrel", "pinata_tower", "pinata_heart"};

TEST(MakePinatasScript, WritesEveryTemplateWholeOrNone) {
  struct Case {
    std::string what;
    std::string tool;  // body of the stand-in tool; empty: no tool at all
    bool replaced;     // the shipped templates are replaced
    std::string said;  // in the script's output
  };
  const std::vector<Case> cases = {
      {"no tool built", "", false, "no pinata tool"},
      {"tool fails on the second shape", "case \"$3\" in pinata_barrel) [ \"$1\" = connect-shards ] && exit 4;; esac; exit 0",
       false, "connect-shards failed"},
      {"every step goes through", "exit 0", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string pattern = (fs::temp_directory_path() / "pinatas_test_XXXXXX").string();
    const fs::path dir = ::mkdtemp(pattern.data());
    const fs::path content = dir / "content";
    fs::copy(fs::path(RS_TEST_DATA) / ".." / "content", content, fs::copy_options::recursive);
    std::map<std::string, std::string> before;
    for (const std::string& s : kShapes) before[s] = ReadAll(content / "templates" / (s + ".json"));

    const fs::path tool = dir / "pinata_tool";
    if (!c.tool.empty()) {
      std::ofstream(tool) << "#!/bin/sh\n" << c.tool << "\n";
      fs::permissions(tool, fs::perms::owner_all);
    }
    const fs::path out = dir / "out.txt";
    const std::string cmd = "python3 '" + (content / "templates" / "make_pinatas.py").string() + "' '" +
                            tool.string() + "' > '" + out.string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    const std::string printed = ReadAll(out);
    EXPECT_EQ(WIFEXITED(status) && WEXITSTATUS(status) == 0, c.replaced) << printed;
    if (!c.said.empty()) {
      EXPECT_NE(printed.find(c.said), std::string::npos) << printed;
    }
    for (const std::string& s : kShapes) {
      const std::string now = ReadAll(content / "templates" / (s + ".json"));
      EXPECT_FALSE(now.empty()) << s;
      if (c.replaced) {
        // The stand-in tool adds no neighbour graph, so the file is the
        // script's own layout, written whole.
        EXPECT_NE(now, before[s]) << s;
        EXPECT_EQ(now.back(), '}') << s;
      } else {
        EXPECT_EQ(now, before[s]) << s;
      }
    }
    for (const auto& e : fs::directory_iterator(content / "templates"))
      EXPECT_EQ(e.path().filename().string().rfind(".", 0), std::string::npos) << "left behind: " << e.path();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
}

// The level wiring generates every recipe before it replaces anything: a
// recipe whose road is of another length is refused naming its file and
// field, and every level template and the play scene stay as they were; a
// run where every road agrees replaces them and leaves no scratch behind.
// A stand-in for the authoring tool writes each recipe's shipped template
// (or, for the one case, a road 99 long).
TEST(WireLevelsScript, RefusesARoadOfAnotherLengthBeforeWritingAnything) {
  struct Case {
    std::string what;
    std::string odd;  // the recipe given a road 99 long; empty: none
    bool ok;
    std::string said;
  };
  const std::vector<Case> cases = {
      {"one road too long", "d2_c3.json", false,
       "templates/levels/d2_c3.json: object 'Finish': field 'position': its road is 99 long"},
      {"every road agrees", "", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string pattern = (fs::temp_directory_path() / "wire_levels_test_XXXXXX").string();
    const fs::path dir = ::mkdtemp(pattern.data());
    const fs::path content = dir / "content";
    fs::copy(fs::path(RS_TEST_DATA) / ".." / "content", content, fs::copy_options::recursive);
    const fs::path levels = content / "templates" / "levels";
    std::map<std::string, std::string> before;
    for (const auto& e : fs::directory_iterator(levels)) before[e.path().filename().string()] = ReadAll(e.path());
    const std::string play = ReadAll(content / "scenes" / "Play.json");
    // Break the shipped file the stand-in copies: a run that writes proves
    // itself by the file changing.
    std::ofstream(levels / "d1_c1.json", std::ios::app) << "\n";

    const fs::path tool = dir / "author";
    std::ofstream(tool) << "#!/bin/sh\nname=$(basename \"$2\")\n"
                        << "if [ \"$name\" = '" << c.odd << "' ]; then\n"
                        << "  echo '{\"object\": {\"name\": \"X\", \"children\": [{\"name\": \"Finish\", \"position\": [0, 1, 99]}]}}' > \"$4\"\n"
                        << "else\n  cp '" << (dir / "shipped").string() << "/'\"$name\" \"$4\"\nfi\n";
    fs::permissions(tool, fs::perms::owner_all);
    fs::create_directories(dir / "shipped");
    for (auto& [name, text] : before) std::ofstream(dir / "shipped" / name, std::ios::binary) << text;

    const fs::path out = dir / "out.txt";
    const std::string cmd = "python3 '" + (content / "scenes" / "wire_levels.py").string() + "' --author '" +
                            tool.string() + "' > '" + out.string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    const std::string printed = ReadAll(out);
    EXPECT_EQ(WIFEXITED(status) && WEXITSTATUS(status) == 0, c.ok) << printed;
    if (!c.said.empty()) {
      EXPECT_NE(printed.find(c.said), std::string::npos) << printed;
    }
    EXPECT_EQ(ReadAll(levels / "d1_c1.json"), c.ok ? before["d1_c1.json"] : before["d1_c1.json"] + "\n");
    for (auto& [name, text] : before)
      if (name != "d1_c1.json") {
        EXPECT_EQ(ReadAll(levels / name), text) << name;
      }
    EXPECT_EQ(ReadAll(content / "scenes" / "Play.json"), play);
    for (const auto& e : fs::directory_iterator(content / "templates"))
      EXPECT_EQ(e.path().filename().string().rfind(".", 0), std::string::npos) << "left behind: " << e.path();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
}

// The wiring follows the level contents present: a sixth content of a group
// is wired into that group, and the script says what it wired. A designer's
// value in the scene it does not own (the ball's speed) survives the run.
TEST(WireLevelsScript, WiresEveryContentPresentAndSaysSo) {
  std::string pattern = (fs::temp_directory_path() / "wire_levels_test_XXXXXX").string();
  const fs::path dir = ::mkdtemp(pattern.data());
  const fs::path content = dir / "content";
  fs::copy(fs::path(RS_TEST_DATA) / ".." / "content", content, fs::copy_options::recursive);
  fs::copy_file(content / "templates" / "levels" / "d2_c1.json", content / "templates" / "levels" / "d2_c6.json");
  {
    std::string scene = ReadAll(content / "scenes" / "Play.json");
    const size_t at = scene.find("\"speedForward0\": 8,");
    ASSERT_NE(at, std::string::npos);
    scene.replace(at, 19, "\"speedForward0\": 9.5,");
    std::ofstream(content / "scenes" / "Play.json", std::ios::binary | std::ios::trunc) << scene;
  }
  const fs::path out = dir / "out.txt";
  // No authoring tool in the scratch folder's build/: it only rewires.
  const std::string cmd = "python3 '" + (content / "scenes" / "wire_levels.py").string() + "' > '" + out.string() + "' 2>&1";
  const int status = std::system(cmd.c_str());
  const std::string printed = ReadAll(out);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << printed;
  EXPECT_NE(printed.find("wired Difficulty2: 6 contents (d2_c1, d2_c2, d2_c3, d2_c4, d2_c5, d2_c6)"), std::string::npos)
      << printed;
  EXPECT_NE(printed.find("wired Difficulty1: 5 contents"), std::string::npos) << printed;
  std::ifstream in(content / "scenes" / "Play.json");
  const std::string play((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(play.find("\"levels/d2_c6\""), std::string::npos) << "the sixth content is in the scene";
  EXPECT_NE(play.find("\"speedForward0\": 9.5,"), std::string::npos) << "the hand-edited speed stays";
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
