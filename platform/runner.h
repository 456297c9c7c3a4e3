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

struct RunOptions {
  bool headless = false;
  long frames = -1;
  double seconds = -1;
  bool seeded = false;
  uint32_t seed = 0;
  std::string contentRoot;
  std::string scene;
  std::string logFile;
  std::vector<std::pair<long, std::string>> screenshots;  // frame (1-based) -> file
  std::string finalScreenshot;
};

// Parses arguments; false with `error` set on a bad command line ("help" for
// --help). When RS_CALLER_DIR is set (the play script sets it to the folder
// it was run from), relative paths are made absolute against it.
bool ParseRunOptions(const std::vector<std::string>& args, RunOptions& out, std::string& error);

// The one-line usage and the full help (every option with what it does),
// naming the program as the user called it.
std::string UsageText(const std::string& program);
std::string HelpText(const std::string& program);

// Runs the application; returns the process exit status.
int RunApplication(const RunOptions& options);
int RunApplication(int argc, char** argv);

}  // namespace platform
