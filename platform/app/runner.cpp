// The runner: start-up, the outer loop around Engine::Frame, shutdown.
//
// Start-up order: options, log file, random seed, engine (project settings,
// assets), display (when windowed or a screenshot is asked), renderer hook,
// first scene. Shutdown: engine (scenes, systems, assets), display, audio.
#include "platform/app/runner.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/audio/audio.h"
#include "platform/render/display.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/base/log.h"
#include "platform/base/preference_store.h"
#include "platform/base/random.h"
#include "platform/render/canvas.h"
#include "platform/render/rect_transform.h"
#include "platform/render/render_system.h"
#include "platform/render/ui_image.h"
#include "platform/render/ui_text.h"
#include "platform/object/scene_object.h"
#include "platform/core/content_watcher.h"
#if RS_INSPECTOR
#include "platform/inspector/inspector_overlay.h"
#endif

namespace platform {
namespace {

bool ParseLong(const std::string& s, long& out) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(s.c_str(), &end, 10);
  if (errno || end == s.c_str() || *end) return false;
  out = v;
  return true;
}

// Feeds the display's events to the engine's input stage.
class DisplayInput : public InputSource {
 public:
  explicit DisplayInput(Display& d) : display_(d) {}
  void Poll(std::vector<InputEvent>& out) override { display_.PumpEvents(out, quit); }
  bool quit = false;

 private:
  Display& display_;
};

std::vector<RunExtension*>& Extensions() {
  static std::vector<RunExtension*> all;
  return all;
}

#ifndef __EMSCRIPTEN__  // the page shows load errors itself
// A full-screen canvas with the error text, above everything else.
void ShowErrorOnScreen(Engine& engine, const std::string& message) {
  SceneObject* root = engine.CreateObject("LoadError");
  auto* canvas = root->AddComponent<Canvas>();
  canvas->referenceResolution = {540, 960};
  canvas->sortingOrder = 32767;
  SceneObject* back = engine.CreateObject("Background", &root->GetTransform());
  auto* backRect = back->AddComponent<RectTransform>();
  backRect->anchorMin = {0, 0};
  backRect->anchorMax = {1, 1};
  backRect->sizeDelta = {0, 0};
  back->AddComponent<UIImage>()->color = Color(0.1f, 0.02f, 0.02f, 0.92f);
  SceneObject* label = engine.CreateObject("Message", &root->GetTransform());
  auto* rect = label->AddComponent<RectTransform>();
  rect->anchorMin = {0, 0};
  rect->anchorMax = {1, 1};
  rect->sizeDelta = {-40, -80};
  auto* text = label->AddComponent<UIText>();
  text->text = "The game could not load a scene:\n\n" + message;
  text->fontSize = 22;
  text->alignment = TextAnchor::MiddleCenter;
  text->color = Color(1, 0.85f, 0.8f, 1);
}

// One line at the top of the screen naming the content file that does not
// read, while live reload keeps the last good data; gone once it reads.
class ContentProblemLine {
 public:
  void Show(Engine& engine, const std::string& problem) {
    UIText* text = text_.Get();
    if (problem.empty()) {
      if (SceneObject* root = root_.Get()) engine.Destroy(root);
      root_.Reset();
      text_.Reset();
      return;
    }
    if (!text) {  // none yet, or gone with the scene it was in
      SceneObject* root = engine.CreateObject("ContentProblem");
      root_.Reset(root);
      auto* canvas = root->AddComponent<Canvas>();
      canvas->referenceResolution = {540, 960};
      canvas->sortingOrder = 32766;
      SceneObject* back = engine.CreateObject("Background", &root->GetTransform());
      auto* backRect = back->AddComponent<RectTransform>();
      backRect->anchorMin = {0, 1};
      backRect->anchorMax = {1, 1};
      backRect->pivot = {0.5f, 1};
      backRect->sizeDelta = {0, 34};
      back->AddComponent<UIImage>()->color = Color(0.35f, 0.02f, 0.02f, 0.9f);
      SceneObject* label = engine.CreateObject("Message", &back->GetTransform());
      auto* rect = label->AddComponent<RectTransform>();
      rect->anchorMin = {0, 0};
      rect->anchorMax = {1, 1};
      rect->sizeDelta = {-12, 0};
      text = label->AddComponent<UIText>();
      text->fontSize = 13;
      text->alignment = TextAnchor::MiddleLeft;
      text->color = Color(1, 0.9f, 0.85f, 1);
      text_.Reset(text);
    }
    text->text = problem;
  }

 private:
  Ref<SceneObject> root_;
  Ref<UIText> text_;
};
#endif

}  // namespace

const char* const kHelpText =
    "  --headless              run with no window (chosen by itself when no display exists)\n"
    "  --paced                 headless: one frame per 1/60 s of the clock, as a window plays them\n"
    "  --frames N              stop after N frames (headless runs default to 600)\n"
    "  --seconds S             stop after S seconds (headless: simulated time, 1/60 s a frame)\n"
    "  --seed N                seed of the random generator, 0 to 4294967295 (reproducible runs)\n"
    "  --content DIR           content folder to run (default: content/ of the sources)\n"
    "  --scene NAME            start in this scene instead of the loading scene\n"
    "  --log FILE              write the log to FILE (default: last-run.log beside the saved progress)\n"
    "  --screenshot FILE       write a PNG of the last frame to FILE\n"
    "  --screenshot-at N:FILE  write a PNG of frame N to FILE (may be repeated)\n"
    "  --window WxH            the window's size in pixels (default 540x960, a phone's portrait; a\n"
    "                          window larger than the screen is scaled down to fit, keeping its shape)\n"
    "  --verbose               information lines on the terminal too (they always go to the log file;\n"
    "                          warnings and errors always show)\n"
#if RS_INSPECTOR
    "  --inspector             open the inspector over the game from the first frame (F1 opens and\n"
    "                          closes it in a window; so does the debug menu's INSPECTOR button)\n"
#endif
    "  --help, -h              show this help\n";

std::string UsageText(const std::string& program) {
  return "usage: " + program +
         " [--headless [--paced]] [--frames N] [--seconds S] [--seed N] [--content DIR] [--scene NAME]\n"
         "          [--log FILE] [--screenshot FILE] [--screenshot-at N:FILE]... [--window WxH] [--verbose]\n";
}

std::string HelpText(const std::string& program) {
  std::string text = UsageText(program);
  for (RunExtension* x : Extensions())
    if (!x->Usage().empty()) text += x->Usage() + "\n";
  text += "\noptions:\n";
  text += kHelpText;
  for (RunExtension* x : Extensions()) text += x->Help();
  text += "Relative paths are taken from the folder ./play was run in.\n";
  return text;
}

namespace {
// The play script changes folder before it builds, and passes the folder
// the user ran it from in RS_CALLER_DIR; relative paths are the user's, so
// they are taken from there. Without it they stay relative to the current
// folder, which is then the user's own.
void ResolveAgainstCaller(std::string& path) { ResolveUserPath(path); }
}  // namespace

void ResolveUserPath(std::string& path) {
  const char* caller = std::getenv("RS_CALLER_DIR");
  if (!caller || caller[0] != '/' || path.empty() || std::filesystem::path(path).is_absolute()) return;
  path = (std::filesystem::path(caller) / path).lexically_normal().string();
}

#ifndef __EMSCRIPTEN__
namespace {
// The display the environment names for a window ("" when none is set).
std::string DisplaySet() {
  for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY"})
    if (const char* v = std::getenv(name); v && *v) return std::string(name) + "=" + v;
  return {};
}

// Without --log the information lines of the run go to last-run.log beside
// the saved progress (emptied at each start), where a bug report finds them.
bool KeepLogBeside(const std::string& prefsPath) {
  if (prefsPath.empty()) return false;
  const std::filesystem::path folder = std::filesystem::path(prefsPath).parent_path();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return false;
  Log::SetFile((folder / "last-run.log").string(), false);
  return true;
}

// The log as the run set it up is put back as it was when the run ends
// (a test process runs the application more than once).
struct RunLog {
  bool fileOpened = false;
  ~RunLog() {
    if (fileOpened) Log::SetFile("");
    Log::SetConsoleMinimumKind(LogKind::Info);
  }
};
}  // namespace
#endif

void AddRunExtension(RunExtension* extension) { Extensions().push_back(extension); }
void ClearRunExtensions() { Extensions().clear(); }

bool ParseRunOptions(const std::vector<std::string>& args, RunOptions& o, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Every option value must be non-empty: an empty one is a slip of the
    // shell (an unset variable), never a meaningful choice.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      if (out.empty()) {
        error = a + " needs a value, not an empty one";
        return false;
      }
      return true;
    };
    std::string v;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--paced") {
      o.paced = true;
    } else if (a == "--frames") {
      if (!value(v)) return false;
      if (!ParseLong(v, o.frames) || o.frames < 0) return error = "--frames needs a count of at least 0", false;
    } else if (a == "--seconds") {
      if (!value(v)) return false;
      char* end = nullptr;
      o.seconds = std::strtod(v.c_str(), &end);
      if (*end || !std::isfinite(o.seconds) || !(o.seconds >= 0))
        return error = "--seconds needs a finite number of at least 0", false;
    } else if (a == "--seed") {
      if (!value(v)) return false;
      long s;
      if (!ParseLong(v, s) || s < 0 || s > 0xffffffffl) return error = "--seed needs a number from 0 to 4294967295", false;
      o.seeded = true;
      o.seed = static_cast<uint32_t>(s);
    } else if (a == "--content") {
      if (!value(o.contentRoot)) return false;
    } else if (a == "--scene") {
      if (!value(o.scene)) return false;
    } else if (a == "--log") {
      if (!value(o.logFile)) return false;
    } else if (a == "--screenshot") {
      if (!value(o.finalScreenshot)) return false;
    } else if (a == "--screenshot-at") {
      if (!value(v)) return false;
      size_t colon = v.find(':');
      long frame;
      if (colon == std::string::npos || !ParseLong(v.substr(0, colon), frame) || frame < 1 || colon + 1 >= v.size())
        return error = "--screenshot-at needs FRAME:FILE with FRAME at least 1", false;
      o.screenshots.emplace_back(frame, v.substr(colon + 1));
    } else if (a == "--window") {
      if (!value(v)) return false;
      const size_t x = v.find('x');
      long w = 0, h = 0;
      if (x == std::string::npos || !ParseLong(v.substr(0, x), w) || !ParseLong(v.substr(x + 1), h) || w < 64 ||
          h < 64 || w > 8192 || h > 8192)
        return error = "--window needs WIDTHxHEIGHT, each from 64 to 8192 pixels", false;
      o.windowWidth = static_cast<int>(w);
      o.windowHeight = static_cast<int>(h);
    } else if (a == "--verbose") {
      o.verbose = true;
    } else if (a == "--inspector") {
#if RS_INSPECTOR
      o.inspector = true;
#else
      return error = "--inspector: this build has no inspector (it is in the desktop build)", false;
#endif
    } else if (a == "--help" || a == "-h") {
      error = "help";
      return false;
    } else {
      int taken = 0;
      for (RunExtension* x : Extensions())
        if ((taken = x->ParseOption(args, i, error)) != 0) break;
      if (taken < 0) return false;
      if (taken == 0) return error = "unknown option " + a, false;
    }
  }
  if (o.frames >= 0)
    for (auto& [frame, file] : o.screenshots)
      if (frame > o.frames) {
        error = "--screenshot-at " + std::to_string(frame) + ":" + file + " is past the last frame (--frames " +
                std::to_string(o.frames) + ")";
        return false;
      }
  ResolveAgainstCaller(o.contentRoot);
  ResolveAgainstCaller(o.logFile);
  ResolveAgainstCaller(o.finalScreenshot);
  for (auto& shot : o.screenshots) ResolveAgainstCaller(shot.second);
  return true;
}

int RunApplication(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const char* named = std::getenv("RS_PROGRAM");
  std::string program = named && *named ? named : argc > 0 ? argv[0] : "rollsmash";
  RunOptions options;
  std::string error;
  if (!ParseRunOptions(args, options, error)) {
    if (error == "help") {
      std::fputs(HelpText(program).c_str(), stdout);
      return 0;
    }
    std::fprintf(stderr, "%s\n%s", error.c_str(), UsageText(program).c_str());
    for (RunExtension* x : Extensions())
      if (!x->Usage().empty()) std::fprintf(stderr, "%s\n", x->Usage().c_str());
    std::fprintf(stderr, "(%s --help describes each option)\n", program.c_str());
    return 2;
  }
  return RunApplication(options);
}

const std::vector<RunExtension*>& RunExtensions() { return Extensions(); }

// In the browser the page's animation frames drive the engine instead of
// this loop: platform/backend/web_runner.cpp.
#ifndef __EMSCRIPTEN__
int RunApplication(const RunOptions& given) {
  RunOptions options = given;
  for (RunExtension* x : Extensions()) {
    std::string error;
    if (!x->Prepare(options, error)) {
      Log::Error(error);
      return 1;
    }
  }
  RunLog runLog;
  if (!options.logFile.empty()) {
    Log::SetFile(options.logFile);
    runLog.fileOpened = true;
  }
  Log::SetConsoleMinimumKind(options.verbose ? LogKind::Info : LogKind::Warning);
  Random::Global().Seed(options.seeded ? options.seed : static_cast<uint32_t>(std::random_device{}()));

  EngineConfig config;
  config.contentRoot = options.contentRoot.empty() ? std::string(RS_SOURCE_DIR) + "/content" : options.contentRoot;
  if (!options.contentRoot.empty()) {
    std::error_code ec;
    if (!std::filesystem::is_directory(config.contentRoot, ec)) {
      Log::Error("--content: no such folder: " + config.contentRoot);
      return 2;
    }
  }
  bool wantPicture = !options.finalScreenshot.empty() || !options.screenshots.empty() || options.wantsPictures;
  bool headless = options.headless || !Display::Available();
  // A display that is set but cannot be reached is the user's to know about:
  // running on without a window would look like a game that never opens.
  if (!options.headless && headless && !DisplaySet().empty()) {
    Log::Error("cannot open a window on the display set (" + DisplaySet() + "): " + Display::LastFailure() +
               "; --headless runs without one");
    return 1;
  }
  if (!options.headless && headless && DisplaySet().empty()) {
    // A player who ran ./play on a machine with no screen would otherwise
    // wait for a window that never comes.
    Log::Warning(
        "no display found: running headless (600 frames unless --frames or --seconds says otherwise); "
        "a window needs DISPLAY or WAYLAND_DISPLAY, a picture --screenshot FILE");
  }
  config.headless = headless;
  config.seed = options.seed;

  int status = 0;
  {
    // The display outlives the engine: the renderer lets go of it when the
    // engine shuts down.
    std::unique_ptr<Display> display;
    Engine engine(config);
    if (!engine.ContentOk()) {
      Log::Error("content failed to load from " + config.contentRoot);
      return 1;
    }
    if (options.logFile.empty()) runLog.fileOpened = KeepLogBeside(engine.Preferences().Path());
    if (!headless || wantPicture) {
      DisplayOptions d;
      d.visible = !headless;
      d.width = options.windowWidth;
      d.height = options.windowHeight;
      d.reportFailure = false;
      display = Display::Open(d);
      if (!display && !headless) {
        Log::Error("cannot open a window: " + Display::LastFailure() + "; --headless runs without one");
        return 1;
      }
      if (!display && wantPicture) {
        Log::Error("screenshots need a GL context, and none could be made: " + Display::LastFailure());
        return 1;
      }
    }
    if (display)
      Input::Current().SetScreenSize(display->Width(), display->Height());
    else
      Input::Current().SetScreenSize(options.windowWidth, options.windowHeight);
    engine.System<RenderSystem>().AttachDisplay(display.get());

    std::unique_ptr<DisplayInput> displayInput;
    if (display && !headless) {
      displayInput = std::make_unique<DisplayInput>(*display);
      engine.SetInputSource(displayInput.get());
    }
    InputSource* source = engine.GetInputSource();
    for (RunExtension* x : Extensions()) {
      std::string error;
      if (!x->Begin(engine, source, error)) {
        Log::Error(error);
        engine.SetInputSource(nullptr);
        return 1;
      }
    }
    engine.SetInputSource(source);

    std::string first = options.scene.empty() ? engine.Settings().loadingScene : options.scene;
    if (first.empty()) {
      Log::Error("no scene to run: set scenes.loading in " + config.contentRoot + "/project.json or pass --scene");
      return 1;
    }
    if (!engine.Scenes().LoadSceneNow(first)) return 1;
    int failedSeen = engine.Scenes().FailedLoadCount();
    bool errorShown = false;
    // Live reload in a window: designers save content files while it runs.
    std::unique_ptr<ContentWatcher> watcher;
    if (!headless) watcher = std::make_unique<ContentWatcher>(engine);
    ContentProblemLine problemLine;
    const auto started = std::chrono::steady_clock::now();
#if RS_INSPECTOR
    // The designers' inspector, over a window (F1) or a screenshot's frame.
    std::unique_ptr<InspectorOverlay> inspector;
    if (display && (!headless || options.inspector)) {
      inspector = std::make_unique<InspectorOverlay>(engine, CreateOverlayBackend(*display), display->Width(),
                                                     display->Height());
      inspector->SetOpen(options.inspector);
    } else if (options.inspector) {
      Log::Warning("--inspector: a headless run draws nothing to show it over (add --screenshot FILE)");
    }
#endif

    long frameLimit = options.frames;
    if (headless && frameLimit < 0 && options.seconds < 0) frameLimit = 600;
    if (frameLimit < 0 && !options.finalScreenshot.empty() && options.seconds < 0 && !headless) frameLimit = 600;
    const float headlessStep = 1.f / 60.f;
    auto clock = std::chrono::steady_clock::now();
    double elapsed = 0;
    long frame = 0;
    while (!engine.QuitRequested()) {
      if (frameLimit >= 0 && frame >= frameLimit) break;
      if (options.seconds >= 0 && elapsed >= options.seconds) break;
      const auto frameBegan = std::chrono::steady_clock::now();
      float dt = headlessStep;
      if (!headless) {
        dt = frame == 0 ? headlessStep : std::chrono::duration<float>(frameBegan - clock).count();
        clock = frameBegan;
      }
      for (RunExtension* x : Extensions()) x->BeforeFrame(engine, frame, dt);
#if RS_INSPECTOR
      // After the extensions: a designer's pause holds whatever sets the step.
      if (inspector) dt = inspector->FrameStep(dt);
#endif
      engine.Frame(dt);
      for (RunExtension* x : Extensions()) x->AfterFrame(engine, frame);
#if RS_INSPECTOR
      if (inspector) inspector->AfterFrame();
#endif
      elapsed += dt;
      ++frame;
      if (display && !headless) display->Present();
      for (auto& [at, file] : options.screenshots)
        if (at == frame && display && !display->SaveScreenshot(file)) status = 1;
      if (displayInput && displayInput->quit) break;
      // A scene that cannot load (the play scene opened by the loading
      // scene, say) would leave the last screen up for ever: a headless run
      // ends with an error, a window shows it until closed.
      if (engine.Scenes().FailedLoadCount() > failedSeen && !errorShown) {
        failedSeen = engine.Scenes().FailedLoadCount();
        status = 1;
        if (headless) {
          Log::Error("stopping: a scene failed to load");
          break;
        }
        ShowErrorOnScreen(engine, engine.Scenes().LastLoadError());
        errorShown = true;
      }
      if (watcher) {
        watcher->Poll(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        // The scene that could not load is loaded again once its file reads.
        for (const std::string& scene : watcher->TakeChangedScenes())
          if (errorShown && scene == engine.Scenes().LastFailedScene() && engine.Scenes().LoadScene(scene)) {
            Log::Info("scenes/" + scene + ".json reads again: loading it");
            errorShown = false;  // the error screen goes with the scenes the load replaces
          }
        problemLine.Show(engine, watcher->Problem());
      }
      // A window waits out its target frame rate; a paced headless run
      // idles the same way, a frame per 1/60 s, so that a frame's work meets
      // the caches and the processor as a played game's does, not as a
      // loop's that never rests.
      const int fps = engine.GetTime().TargetFrameRate();
      const double budget = !headless ? (fps > 0 ? 1.0 / fps : 0.0) : (options.paced ? headlessStep : 0.0);
      if (budget > 0) {
        auto spent = std::chrono::steady_clock::now() - frameBegan;
        if (spent < std::chrono::duration<double>(budget))
          std::this_thread::sleep_for(std::chrono::duration<double>(budget) - spent);
      }
    }
    if (!options.finalScreenshot.empty() && display && !display->SaveScreenshot(options.finalScreenshot)) status = 1;
    for (auto& [at, file] : options.screenshots)
      if (at > frame) {
        Log::Error("--screenshot-at " + std::to_string(at) + ":" + file + ": the run stopped after " +
                   std::to_string(frame) + " frames; not written");
        status = 1;
      }
    Log::Info("stopped after " + std::to_string(frame) + " frames");
    for (RunExtension* x : Extensions())
      if (int s = x->End(engine); s != 0 && status == 0) status = s;
    engine.SetInputSource(nullptr);
  }
  Audio::Shutdown();
  return status;
}
#endif  // __EMSCRIPTEN__

}  // namespace platform
