// The runner as a new user meets it: bad command lines are usage errors,
// --help explains every option, relative paths are the caller's, no display
// means a capped headless run, and a scene that cannot load ends the run.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "platform/object/component.h"
#include "platform/render/display.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/app/runner.h"
#include "platform/scene/scene_manager.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Opens another scene in the background when it starts, as a loading scene does.
class SceneOpener : public Component {
  RS_OBJECT(SceneOpener, Component)

 public:
  std::string scene;
  // The name given to Field is the key that Start.json uses under "fields" to say which scene to
  // open.
  void VisitFields(FieldVisitor& v) override {
    Super::VisitFields(v);
    v.Field("scene", scene);
  }
  // The handle of the load is dropped, so nothing in this component notices a failure; the run
  // itself has to.
  void Start() override { Engine::Current().Scenes().LoadSceneAsync(scene); }
};
RS_REGISTER(SceneOpener);

// Sets (or, with nullopt, removes) environment variables for one scope.
class ScopedEnv {
 public:
  void Set(const char* name, std::optional<std::string> value) {
    const char* old = std::getenv(name);
    // The old value is copied into a string before the change, because setenv or unsetenv may
    // invalidate the pointer that getenv returned. A nullopt records that the variable was not
    // set.
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    // Undone newest first, so a name set twice ends at its first value. With RS_CALLER_DIR set to
    // a path and then removed, the walk puts back the path and then the original; the other way
    // round the path would stay behind.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else ::unsetenv(it->first.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A content folder for one test, deleted with the object. The process id keeps parallel test
// processes apart, and the counter keeps folders within one process apart.
class TempFolder {
 public:
  TempFolder() {
    static int counter = 0;
    path_ = fs::temp_directory_path() / ("rs_runner_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    fs::create_directories(path_ / "scenes");
  }
  ~TempFolder() { fs::remove_all(path_); }
  // The temporary stream closes at the end of the statement, so the text is on disk before a run
  // reads it. Only the scenes subfolder is created, so a relative path has to name a file there or
  // at the top.
  void Write(const std::string& relative, const std::string& text) const { std::ofstream(path_ / relative) << text; }
  std::string Path() const { return path_.string(); }

 private:
  fs::path path_;
};

TEST(RunnerCommandLine, SlipsOfTheShellAreUsageErrors) {
  const std::vector<std::vector<std::string>> bad = {
      {"--seconds", ""},
      {"--seconds", "inf"},
      {"--seconds", "1e999"},
      {"--screenshot", ""},
      {"--log", ""},
      {"--content", ""},
      {"--scene", ""},
      {"--frames", "10", "--screenshot-at", "11:a.png"},
      {"--screenshot-at", "11:a.png", "--frames", "10"},
      {"--window", ""},
      {"--window", "640"},
      {"--window", "640x"},
      {"--window", "x480"},
      {"--window", "12x34"},
      {"--window", "9000x480"},
      {"--window", "640x480x2"},
  };
  for (auto& args : bad) {
    RunOptions o;
    std::string error;
    EXPECT_FALSE(ParseRunOptions(args, o, error)) << args[0] << " " << args[1];
    EXPECT_FALSE(error.empty());
  }
  RunOptions o;
  std::string error;
  EXPECT_TRUE(ParseRunOptions({"--frames", "10", "--screenshot-at", "10:a.png"}, o, error)) << error;
  ASSERT_TRUE(ParseRunOptions({"--window", "1280x720", "--verbose"}, o, error)) << error;
  EXPECT_EQ(o.windowWidth, 1280);
  EXPECT_EQ(o.windowHeight, 720);
  EXPECT_TRUE(o.verbose);
  EXPECT_FALSE(ParseRunOptions({"--help"}, o, error));
  EXPECT_EQ(error, "help");
}

TEST(RunnerCommandLine, HelpDescribesEveryOptionAndUsageNamesTheProgram) {
  std::string help = HelpText("./play");
  EXPECT_EQ(help.rfind("usage: ./play ", 0), 0u) << help;
  for (const char* option : {"--headless", "--paced", "--frames", "--seconds", "--seed", "--content", "--scene", "--log",
                             "--screenshot ", "--screenshot-at", "--window", "--verbose", "--help"}) {
    size_t line = help.find(std::string("\n  ") + option);
    ASSERT_NE(line, std::string::npos) << option << " has no line of its own";
    std::string text = help.substr(line + 1, help.find('\n', line + 1) - line - 1);
    EXPECT_GT(text.size(), 30u) << option << " is not described: " << text;
  }
}

TEST(RunnerCommandLine, RelativePathsAreTakenFromTheCallersFolder) {
  ScopedEnv env;
  env.Set("RS_CALLER_DIR", "/home/player/shots");
  RunOptions o;
  std::string error;
  ASSERT_TRUE(ParseRunOptions({"--screenshot", "a.png", "--log", "../run.log", "--content", "mine",
                               "--screenshot-at", "3:b.png", "--screenshot-at", "4:/abs/c.png"},
                              o, error))
      << error;
  EXPECT_EQ(o.finalScreenshot, "/home/player/shots/a.png");
  // The parent step is folded away: /home/player/shots plus ../run.log gives /home/player/run.log.
  EXPECT_EQ(o.logFile, "/home/player/run.log");
  EXPECT_EQ(o.contentRoot, "/home/player/shots/mine");
  EXPECT_EQ(o.screenshots[0].second, "/home/player/shots/b.png");
  EXPECT_EQ(o.screenshots[1].second, "/abs/c.png") << "absolute paths stay";

  env.Set("RS_CALLER_DIR", std::nullopt);
  ASSERT_TRUE(ParseRunOptions({"--log", "x.log"}, o, error));
  EXPECT_EQ(o.logFile, "x.log") << "without the variable the current folder is the caller's";
}

TEST(RunnerRun, AMissingContentFolderSaysSo) {
  LogCapture log;
  RunOptions o;
  o.headless = true;
  // One frame keeps the test short even if the folder were accepted.
  o.frames = 1;
  o.contentRoot = "/no/such/folder/anywhere";
  EXPECT_NE(RunApplication(o), 0);
  EXPECT_TRUE(log.Contains("no such folder: /no/such/folder/anywhere"));
}

TEST(RunnerRun, OffscreenAndDummyDriversAreNoDisplayUnlessAskedFor) {
  ScopedEnv env;
  // The three variables are removed first because the machine running the tests may have them set;
  // each driver name is then tried alone.
  env.Set("DISPLAY", std::nullopt);
  env.Set("WAYLAND_DISPLAY", std::nullopt);
  env.Set("SDL_VIDEODRIVER", std::nullopt);
  EXPECT_FALSE(Display::Available());
  env.Set("SDL_VIDEODRIVER", "offscreen");
  EXPECT_TRUE(Display::Available());
  env.Set("SDL_VIDEODRIVER", "dummy");
  EXPECT_TRUE(Display::Available());
}

// In a fresh process (video may already be up in this one), with stderr in
// a file: probing for a display without a runtime folder prints nothing.
TEST(RunnerRunDeathTest, ProbingForADisplayWithoutARuntimeFolderPrintsNothing) {
  // This style starts the test program again for the child, so video set up by earlier tests is
  // not inherited. The child's exit code tells the outcomes apart: 0 for no display and no output,
  // 1 for output on stderr, 2 for a display reported, 3 when stderr could not be redirected.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string errFile = (fs::temp_directory_path() / ("rs_probe_" + std::to_string(::getpid()) + ".txt")).string();
  EXPECT_EXIT(
      {
        ::unsetenv("SDL_VIDEODRIVER");
        ::unsetenv("XDG_RUNTIME_DIR");
        ::unsetenv("DISPLAY");
        ::setenv("WAYLAND_DISPLAY", "wayland-0", 1);
        if (!std::freopen(errFile.c_str(), "w", stderr)) std::exit(3);
        bool available = Display::Available();
        std::fflush(stderr);
        std::ifstream in(errFile);
        std::string printed((std::istreambuf_iterator<char>(in)), {});
        std::exit(available ? 2 : printed.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  fs::remove(errFile);
}

// A window larger than the display it opens on is scaled down to fit it,
// keeping its aspect; one that fits keeps its size.
TEST(RunnerWindow, AWindowFitsTheDisplayKeepingItsAspect) {
  struct Row {
    int w, h, availW, availH, wantW, wantH;
  };
  const Row rows[] = {
      {540, 960, 1920, 1016, 540, 960},    // fits
      {540, 960, 1280, 656, 369, 656},     // a 720-pixel screen less its title bar
      {1280, 720, 1024, 700, 1024, 576},   // too wide
      {540, 960, 300, 300, 168, 300},      // both too big: the tighter side rules
      {540, 960, 0, 0, 540, 960},          // unknown area
      {10, 10, 1, 1, 1, 1},                // never below one pixel
  };
  for (const Row& r : rows) {
    const WindowSize got = FitWindow(r.w, r.h, r.availW, r.availH);
    EXPECT_EQ(got.width, r.wantW) << r.w << "x" << r.h << " on " << r.availW << "x" << r.availH;
    EXPECT_EQ(got.height, r.wantH) << r.w << "x" << r.h << " on " << r.availW << "x" << r.availH;
    EXPECT_LE(got.width, std::max(r.availW, r.w));
  }
}

// A display is set but no window can open on it: one error line that says
// so, and a failing exit, not a silent headless run.
TEST(RunnerRun, ADisplaySetButUnreachableIsOneErrorAndAFailingExit) {
  TempFolder content;
  content.Write("project.json", R"({"scenes": {"loading": "Start"}})");
  content.Write("scenes/Start.json", R"({"objects": [{"name": "A"}]})");
  ScopedEnv env;
  env.Set("DISPLAY", ":4093");
  env.Set("WAYLAND_DISPLAY", std::nullopt);
  env.Set("SDL_VIDEODRIVER", std::nullopt);
  LogCapture log;
  RunOptions o;
  o.contentRoot = content.Path();
  o.frames = 3;
  EXPECT_EQ(RunApplication(o), 1);
  EXPECT_EQ(log.Count(LogKind::Error), 1);
  EXPECT_TRUE(log.Contains("DISPLAY=:4093")) << "names the display";
  EXPECT_TRUE(log.Contains("--headless")) << "says how to run without one";
  EXPECT_FALSE(log.Contains("stopped after")) << "no frames were played";
}

// Two runs of the content in `dir`, quiet and with --verbose, each with
// stderr in a file; 0 when only the verbose one put information lines on
// the terminal and both put them in their log files, else a mask of faults.
int QuietAndVerboseRuns(const std::string& dir) {
  auto read = [](const std::string& f) {
    std::ifstream in(f);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  auto run = [&](bool verbose, const std::string& err, const std::string& logFile, int& status) {
    if (!std::freopen(err.c_str(), "w", stderr)) std::exit(64);
    RunOptions o;
    o.headless = true;
    o.frames = 3;
    o.contentRoot = dir;
    o.logFile = logFile;
    o.verbose = verbose;
    status = RunApplication(o);
    Log::Warning("a warning after the run");
    std::fflush(stderr);
    return read(err);
  };
  int quietStatus = -1, loudStatus = -1;
  const std::string quiet = run(false, dir + "/err1.txt", dir + "/log1.txt", quietStatus);
  const std::string loud = run(true, dir + "/err2.txt", dir + "/log2.txt", loudStatus);
  int code = 0;
  if (quietStatus != 0 || loudStatus != 0) code |= 1;
  if (quiet.find("[info]") != std::string::npos) code |= 2;
  if (read(dir + "/log1.txt").find("[info] stopped after 3 frames") == std::string::npos) code |= 4;
  if (loud.find("[info] stopped after 3 frames") == std::string::npos) code |= 8;
  if (quiet.find("[warning] a warning after the run") == std::string::npos) code |= 16;
  return code;
}

// The terminal shows warnings and errors; information lines go to the log
// file, and to the terminal as well with --verbose. (In a fresh process.)
TEST(RunnerRunDeathTest, InformationLinesStayOffTheTerminalUnlessVerbose) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempFolder content;
  content.Write("project.json", R"({"scenes": {"loading": "Start"}})");
  content.Write("scenes/Start.json", R"({"objects": [{"name": "A"}]})");
  const std::string dir = content.Path();
  EXPECT_EXIT(std::exit(QuietAndVerboseRuns(dir)), ::testing::ExitedWithCode(0), "");
}

TEST(RunnerRun, PlainRunWithNoDisplayGoesHeadlessAndStopsAt600Frames) {
  TempFolder content;
  content.Write("project.json", R"({"scenes": {"loading": "Start"}})");
  content.Write("scenes/Start.json", R"({"objects": [{"name": "A"}]})");
  ScopedEnv env;
  env.Set("DISPLAY", std::nullopt);
  env.Set("WAYLAND_DISPLAY", std::nullopt);
  env.Set("SDL_VIDEODRIVER", std::nullopt);
  LogCapture log;
  RunOptions o;
  o.contentRoot = content.Path();
  EXPECT_EQ(RunApplication(o), 0);
  EXPECT_TRUE(log.Contains("stopped after 600 frames"));
  // One warning says why no window came, and how to get one.
  int said = 0;
  for (const LogEntry& e : log.Entries()) {
    if (e.message.find("no display found") != std::string::npos) {
      ++said;
      EXPECT_EQ(e.kind, LogKind::Warning);
      EXPECT_NE(e.message.find("--screenshot"), std::string::npos);
    }
  }
  EXPECT_EQ(said, 1);

  // Asked for, a headless run needs no explanation.
  log.Clear();
  o.headless = true;
  o.frames = 2;
  EXPECT_EQ(RunApplication(o), 0);
  EXPECT_FALSE(log.Contains("no display found"));
}

// Paced, a headless run takes a sixtieth of a second a frame at least (a
// window's pace), and plays its frames as an unpaced run does.
TEST(RunnerRun, APacedHeadlessRunPlaysOneFramePerSixtiethOfASecond) {
  TempFolder content;
  content.Write("project.json", R"({"scenes": {"loading": "Start"}})");
  content.Write("scenes/Start.json", R"({"objects": [{"name": "A"}]})");
  RunOptions o;
  std::string error;
  ASSERT_TRUE(ParseRunOptions({"--headless", "--paced", "--frames", "12"}, o, error)) << error;
  EXPECT_TRUE(o.paced);
  o.contentRoot = content.Path();
  LogCapture log;
  // The steady clock is not moved by changes to the system time, which could otherwise falsify the
  // measured length.
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(RunApplication(o), 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  // Twelve frames at 60 a second take 0.2 s, and 5 ms of slack lowers the bound to 0.195 s. There
  // is no upper bound, since a busy machine may take longer.
  EXPECT_GE(seconds, 12.0 / 60.0 - 0.005);
  EXPECT_TRUE(log.Contains("stopped after 12 frames"));
}

TEST(RunnerRun, APlaySceneThatCannotLoadEndsAHeadlessRunWithAnError) {
  TempFolder content;
  content.Write("project.json", R"({"scenes": {"loading": "Start"}})");
  // Start itself loads; its component then asks for Play, so the failure comes in the middle of
  // the run and not at its opening.
  content.Write("scenes/Start.json",
                R"({"objects": [{"name": "Loader", "components": [{"class": "SceneOpener", "fields": {"scene": "Play"}}]}]})");
  // The second text is valid JSON, but 1e39 is above the largest float, about 3.4e38, so the
  // position cannot be stored.
  for (const char* play : {"", R"({"objects": [{"name": "P", "position": [1e39, 0, 0]}]})"}) {
    if (*play) content.Write("scenes/Play.json", play);  // first round: no play scene at all
    LogCapture log;
    RunOptions o;
    o.headless = true;
    o.contentRoot = content.Path();
    EXPECT_EQ(RunApplication(o), 1) << (*play ? "broken" : "missing") << " play scene";
    EXPECT_TRUE(log.Contains("stopping: a scene failed to load"));
    // Without this check, a run that logged the failure but carried on to the frame cap could go
    // unnoticed.
    EXPECT_FALSE(log.Contains("stopped after 600 frames"));
  }
}

TEST(RunnerRun, AScreenshotFrameThatNeverComesIsAnError) {
  TempFolder content;
  content.Write("project.json", R"({"scenes": {"loading": "Start"}})");
  content.Write("scenes/Start.json", R"({"objects": [{"name": "A"}]})");
  LogCapture log;
  RunOptions o;
  o.headless = true;
  o.seconds = 0.05;  // three frames
  o.contentRoot = content.Path();
  // Added straight to the options, without the parser. Frame 50 lies far beyond the three frames
  // that 0.05 s allows.
  o.screenshots.emplace_back(50, content.Path() + "/late.png");
  EXPECT_EQ(RunApplication(o), 1);
  // The message is checked in two pieces, which leaves the number of frames actually played open.
  EXPECT_TRUE(log.Contains("--screenshot-at 50:"));
  EXPECT_TRUE(log.Contains("frames; not written"));
  EXPECT_FALSE(fs::exists(content.Path() + "/late.png"));
}

}  // namespace
