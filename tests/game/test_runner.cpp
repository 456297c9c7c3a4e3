// The runner: command-line parsing, the headless demo run end to end, its
// determinism, and a clean non-zero exit on bad content.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/log.h"
#include "platform/runner.h"

using namespace platform;

namespace {

const std::string kContent = std::string(RS_SOURCE_DIR) + "/content";

TEST(RunnerOptions, ParsesGoodCommandLinesAndRefusesBadOnes) {
  struct Row {
    std::vector<std::string> args;
    bool ok;
  };
  const Row rows[] = {
      {{}, true},
      {{"--headless", "--frames", "10", "--seed", "7"}, true},
      {{"--seconds", "2.5"}, true},
      {{"--screenshot-at", "5:a.png", "--screenshot-at", "9:b.png"}, true},
      {{"--frames"}, false},
      {{"--frames", "-3"}, false},
      {{"--frames", "ten"}, false},
      {{"--seed", "-1"}, false},
      {{"--screenshot-at", "0:a.png"}, false},
      {{"--screenshot-at", "5"}, false},
      {{"--seconds", "nan"}, false},
      {{"--bogus"}, false},
  };
  for (const Row& r : rows) {
    RunOptions o;
    std::string error;
    EXPECT_EQ(ParseRunOptions(r.args, o, error), r.ok) << (r.args.empty() ? "" : r.args[0]) << ": " << error;
  }
  RunOptions o;
  std::string error;
  ASSERT_TRUE(ParseRunOptions({"--screenshot-at", "5:a.png", "--seed", "7"}, o, error));
  ASSERT_EQ(o.screenshots.size(), 1u);
  EXPECT_EQ(o.screenshots[0].first, 5);
  EXPECT_EQ(o.screenshots[0].second, "a.png");
  EXPECT_TRUE(o.seeded);
  EXPECT_EQ(o.seed, 7u);
}

std::vector<std::string> RunDemo(int& status) {
  LogCapture log;
  RunOptions o;
  o.headless = true;
  o.frames = 150;
  o.seeded = true;
  o.seed = 11;
  o.contentRoot = kContent;
  status = RunApplication(o);
  std::vector<std::string> lines;
  for (auto& e : log.Entries()) lines.push_back(e.message);
  return lines;
}

TEST(Runner, DemoRunsHeadlessFromLoadingToPlayAndIsDeterministic) {
  int first = -1, second = -1;
  auto a = RunDemo(first);
  auto b = RunDemo(second);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(a, b) << "same command, same log";
  bool opened = false, spun = false;
  for (auto& l : a) {
    opened |= l.find("demo: loading done, opening Play") != std::string::npos;
    spun |= l.find("demo: Spinner at") != std::string::npos;
  }
  EXPECT_TRUE(opened);
  EXPECT_TRUE(spun);
}

TEST(Runner, BadContentExitsNonZeroWithTheError) {
  auto dir = std::filesystem::temp_directory_path() / ("rs_runner_bad_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "scenes");
  std::ofstream(dir / "project.json") << R"({"scenes": {"loading": "Start"}})";
  std::ofstream(dir / "scenes" / "Start.json") << R"({"objects": [{"name": "A", "components": [{"class": "Nope"}]}]})";
  LogCapture log;
  RunOptions o;
  o.headless = true;
  o.frames = 5;
  o.contentRoot = dir.string();
  EXPECT_NE(RunApplication(o), 0);
  EXPECT_TRUE(log.Contains("Start.json: object 'A': component 'Nope': unknown class 'Nope'"));
  std::filesystem::remove_all(dir);
}

}  // namespace
