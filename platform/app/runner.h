// The application runner: parses the command line, makes the engine, runs
// the loading scene named in content/project.json and the frame loop, in a
// window when a display is available and headless otherwise.
//
//   --headless            no window (chosen by itself when no display exists)
//   --frames N            stop after N frames
//   --seconds S           stop after S seconds of real (headless: simulated) time
//   --seed N              seed of the shared random generator (reproducible runs)
//   --content DIR         content folder (default: content next to the sources)
//   --scene NAME          start with this scene instead of the loading scene
//   --log FILE            also write the log to FILE
//   --screenshot FILE     write a PNG of the last frame (with --frames N: frame N)
//   --screenshot-at N:FILE  write a PNG of frame N (may be repeated)
//   --window WxH          the window's size (fitted to the display)
//   --verbose             information lines on the terminal too
//   --inspector           open the inspector overlay at the start (desktop builds)
//
// Headless runs use a fixed frame step of 1/60 s and are deterministic: the
// same command gives the same log. Without --frames or --seconds a headless
// run stops after 600 frames.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class Engine;
class Display;
class InputSource;

struct RunOptions {
  bool headless = false;
  // Headless: one frame per 1/60 s of the clock, as a window or a page
  // plays them (the game still steps 1/60 s a frame, so it plays the same).
  bool paced = false;
  long frames = -1;
  double seconds = -1;
  bool seeded = false;
  uint32_t seed = 0;
  std::string contentRoot;
  std::string scene;
  std::string logFile;
  std::vector<std::pair<long, std::string>> screenshots;  // frame (1-based) -> file
  std::string finalScreenshot;
  // The window's size (or a headless picture's), before it is fitted to the
  // display; a phone's portrait by default.
  int windowWidth = 540;
  int windowHeight = 960;
  // Information lines on the terminal too (otherwise only in the log file).
  bool verbose = false;
  // An extension draws pictures of its own (a level's map): a headless run
  // then gets a hidden GL context, as a screenshot does.
  bool wantsPictures = false;
  // The inspector overlay open from the first frame (F1 opens it later).
  bool inspector = false;
};

// A plug-in of the runner, registered by the executable before the run
// (record and replay, the bot, the state digest): extra options and hooks
// around the frame loop. Extensions are asked in registration order.
class RunExtension {
 public:
  virtual ~RunExtension() = default;
  // Takes args[i] (and its values, moving i past them) when it is this
  // extension's option: 1 taken, 0 not this extension's, -1 bad (error set).
  virtual int ParseOption(const std::vector<std::string>& args, size_t& i, std::string& error) = 0;
  virtual std::string Usage() const { return ""; }
  // Lines describing its options for --help, in the runner's layout.
  virtual std::string Help() const { return ""; }
  // Before the engine exists; may adjust the options (a replay's seed).
  virtual bool Prepare(RunOptions& options, std::string& error) { (void)options, (void)error; return true; }
  // After the engine and display exist, before the first scene. `source` is
  // the input source so far (the window's, or null); an extension may
  // replace it with its own (which may wrap it).
  virtual bool Begin(Engine& engine, InputSource*& source, std::string& error) {
    (void)engine, (void)source, (void)error;
    return true;
  }
  // Before each frame: may change the frame's step (a replay's recorded step).
  virtual void BeforeFrame(Engine& engine, long frame, float& dt) { (void)engine, (void)frame, (void)dt; }
  // After each frame; may ask the engine to quit.
  virtual void AfterFrame(Engine& engine, long frame) { (void)engine, (void)frame; }
  // After the loop, with the engine alive; a non-zero result becomes the exit status.
  virtual int End(Engine& engine) { (void)engine; return 0; }
};
// The runner does not own extensions; they must outlive every run.
void AddRunExtension(RunExtension* extension);
void ClearRunExtensions();
// The registered extensions, in order (the browser's runner calls them too).
const std::vector<RunExtension*>& RunExtensions();

// Parses arguments; false with `error` set on a bad command line ("help" for
// --help). When RS_CALLER_DIR is set (the play script sets it to the folder
// it was run from), relative paths are made absolute against it.
bool ParseRunOptions(const std::vector<std::string>& args, RunOptions& out, std::string& error);

// A path the user gave on the command line, made absolute against
// RS_CALLER_DIR when that is set and the path is relative (as the runner does
// for its own paths); extensions call it for theirs.
void ResolveUserPath(std::string& path);

// The one-line usage and the full help (every option with what it does),
// naming the program as the user called it.
std::string UsageText(const std::string& program);
std::string HelpText(const std::string& program);

// Runs the application; returns the process exit status.
int RunApplication(const RunOptions& options);
int RunApplication(int argc, char** argv);

}  // namespace platform
