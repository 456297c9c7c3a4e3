// The runner in the browser: the same start-up as the desktop runner, then
// one Engine::Frame per animation frame of the page instead of a loop (a
// page must return to the browser between frames). The engine, the display
// and the input live on the heap until the run ends: at the frame limit, or
// when the game quits, whereupon the canvas keeps the last frame.
//
// The page (scripts/web/shell.html) turns its address's query into the command line
// (?seed=7&scene=Play) and learns of each frame and of the active scene
// through Module.onEngineFrame (with the time Engine::Frame took: logic,
// physics and the GL calls, as the page's clock sees it), which is how it
// hides its loading bar and times start-up; Module.onEngineError hears of a
// scene that failed to load once the frames run. With Module.traceInput set, every touch and button edge
// the engine's input shows is logged, so a test can see its taps arrive.
// With Module.fixedStep set, every frame advances the game by 1/60 s
// whatever the time between animation frames, as a headless desktop run
// does: a bot run then plays the same game however fast the page draws.
//
// Saves: the data folder is /persist, which the page mounts on the
// browser's persistent storage (scripts/web/pre.js) before the program starts.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include <glm/common.hpp>

#include "platform/audio/audio.h"
#include "platform/render/display.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/base/log.h"
#include "platform/base/preference_store.h"
#include "platform/base/random.h"
#include "platform/render/render_system.h"
#include "platform/app/runner.h"
#include "platform/object/scene_object.h"
#include "platform/object/transform.h"
#include "platform/render/rect_transform.h"
#include "platform/render/ui_graphic.h"

// clang-format off
EM_JS(void, rs_page_frame, (int frame, const char* scene, double frameMs), {
  if (Module.onEngineFrame) Module.onEngineFrame(frame, UTF8ToString(scene), frameMs);
});
EM_JS(void, rs_page_stopped, (int status), {
  if (Module.onEngineStopped) Module.onEngineStopped(status);
});
EM_JS(void, rs_page_started, (), { Module.engineStarted = true; });
EM_JS(void, rs_page_error, (const char* message), {
  if (Module.onEngineError) Module.onEngineError(UTF8ToString(message));
});
EM_JS(int, rs_page_traces_input, (), { return Module.traceInput ? 1 : 0; });
EM_JS(int, rs_page_fixed_step, (), { return Module.fixedStep ? 1 : 0; });
// Whether the page cannot be seen or played now, and why (Module.pausedFor,
// "" when it can): a lost context, the page's own answer (the "turn your
// phone" note, see scripts/web/shell.html), or a hidden tab.
EM_JS(int, rs_page_unseen, (int contextLost), {
  var why = contextLost ? 'context lost' : (Module.unseenReason && Module.unseenReason()) ||
                                            (document.hidden ? 'hidden' : '');
  if (why !== (Module.pausedFor || '')) {
    Module.pausedFor = why;
    if (Module.onEnginePause) Module.onEnginePause(why);
  }
  return why ? 1 : 0;
});
// clang-format on

namespace platform {
namespace {

class PageInput : public InputSource {
 public:
  explicit PageInput(Display& d) : display_(d) {}
  void Poll(std::vector<InputEvent>& out) override {
    bool quit = false;
    display_.PumpEvents(out, quit);
  }

 private:
  Display& display_;
};

const char* PhaseName(TouchPhase p) {
  switch (p) {
    case TouchPhase::Began: return "Began";
    case TouchPhase::Moved: return "Moved";
    case TouchPhase::Stationary: return "Stationary";
    case TouchPhase::Ended: return "Ended";
    case TouchPhase::Canceled: return "Canceled";
  }
  return "?";
}

// Logs what the engine's input shows this frame: touches that are not
// stationary and mouse button edges.
void TraceInput(const Input& in) {
  char line[160];
  for (const Touch& t : in.Touches()) {
    if (t.phase == TouchPhase::Stationary) continue;
    std::snprintf(line, sizeof line, "input: frame %d touch %d %s at %.0f %.0f", in.FrameCount(), t.fingerId,
                  PhaseName(t.phase), t.position.x, t.position.y);
    Log::Info(line);
  }
  for (int b = 0; b < kMouseButtons; ++b) {
    const bool down = in.GetMouseButtonDown(b), up = in.GetMouseButtonUp(b);
    if (!down && !up) continue;
    std::snprintf(line, sizeof line, "input: frame %d mouse %d %s at %.0f %.0f", in.FrameCount(), b,
                  down ? "Down" : "Up", in.MousePosition().x, in.MousePosition().y);
    Log::Info(line);
  }
}

struct PageRun {
  RunOptions options;
  std::unique_ptr<Display> display;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<PageInput> input;
  int failedAtStart = 0;  // scene loads that had failed when the frames began
  bool errorShown = false;
  long frameLimit = -1;
  long frame = 0;
  double elapsed = 0;
  double lastTime = -1;
  bool traceInput = false;
  bool fixedStep = false;
  int status = 0;
};

PageRun* g_run = nullptr;

void Stop(PageRun* run) {
  for (RunExtension* x : RunExtensions())
    if (int s = x->End(*run->engine); s != 0 && run->status == 0) run->status = s;
  Log::Info("stopped after " + std::to_string(run->frame) + " frames");
  run->engine->SetInputSource(nullptr);
  run->engine.reset();  // lets go of the display's GPU objects first
  run->display.reset();
  Audio::Shutdown();
  const int status = run->status;
  delete run;
  g_run = nullptr;
  rs_page_stopped(status);
}

// True while nobody can see or play the game: behind the sideways note, in
// a hidden tab, or while the browser has taken the WebGL context away.
// The game then stands still (no frame runs, so the ball and the clocks
// stay where they were) and goes on from there with a frame of one step.
bool Unseen() {
  const int lost = emscripten_is_webgl_context_lost(emscripten_webgl_get_current_context()) != 0;
  return rs_page_unseen(lost) != 0;
}

EM_BOOL OnAnimationFrame(double now, void* user) {
  auto* run = static_cast<PageRun*>(user);
  Engine& engine = *run->engine;
  if (Unseen()) {
    run->lastTime = -1;
    return EM_TRUE;
  }
  // The first frame has no previous one to measure from; a page that was
  // hidden comes back with a long gap, which the engine's clock clamps.
  constexpr double kStep = 1.0 / 60.0;
  float dt = static_cast<float>(run->lastTime < 0 || run->fixedStep ? kStep : (now - run->lastTime) / 1000.0);
  run->lastTime = now;
  for (RunExtension* x : RunExtensions()) x->BeforeFrame(engine, run->frame, dt);
  const double started = emscripten_get_now();
  engine.Frame(dt);
  const double frameMs = emscripten_get_now() - started;
  run->elapsed += dt;
  for (RunExtension* x : RunExtensions()) x->AfterFrame(engine, run->frame);
  ++run->frame;
  if (run->traceInput) TraceInput(Input::Current());
  for (auto& [at, file] : run->options.screenshots)
    if (at == run->frame && !run->display->SaveScreenshot(file)) run->status = 1;
  // A scene that cannot load (the play scene opened by the loading scene,
  // say) would leave the last screen up for ever: the page says why.
  if (engine.Scenes().FailedLoadCount() > run->failedAtStart && !run->errorShown) {
    run->status = 1;
    run->errorShown = true;
    rs_page_error(("The game could not load a scene: " + engine.Scenes().LastLoadError()).c_str());
  }
  const Scene* scene = engine.Scenes().ActiveScene();
  rs_page_frame(static_cast<int>(run->frame), scene ? scene->Name().c_str() : "", frameMs);
  const bool done = engine.QuitRequested() || (run->frameLimit >= 0 && run->frame >= run->frameLimit) ||
                    (run->options.seconds >= 0 && run->elapsed >= run->options.seconds);
  if (!done) return EM_TRUE;
  if (!run->options.finalScreenshot.empty() && !run->display->SaveScreenshot(run->options.finalScreenshot))
    run->status = 1;
  Stop(run);
  return EM_FALSE;
}

}  // namespace

int RunApplication(const RunOptions& given) {
  if (g_run) {
    Log::Error("the page already runs the game");
    return 1;
  }
  RunOptions options = given;
  for (RunExtension* x : RunExtensions()) {
    std::string error;
    if (!x->Prepare(options, error)) {
      Log::Error(error);
      return 1;
    }
  }
  if (!options.logFile.empty()) Log::SetFile(options.logFile);
  Random::Global().Seed(options.seeded ? options.seed : static_cast<uint32_t>(std::random_device{}()));
  setenv("XDG_DATA_HOME", "/persist", 0);

  auto run = std::make_unique<PageRun>();
  run->options = options;
  run->frameLimit = options.frames;
  run->traceInput = rs_page_traces_input() != 0;
  run->fixedStep = rs_page_fixed_step() != 0;

  EngineConfig config;
  config.contentRoot = options.contentRoot.empty() ? "/content" : options.contentRoot;
  config.headless = false;
  config.seed = options.seed;
  run->engine = std::make_unique<Engine>(config);
  Engine& engine = *run->engine;
  if (!engine.ContentOk()) {
    Log::Error("content failed to load from " + config.contentRoot);
    return 1;
  }
  run->display = Display::Open(DisplayOptions{});
  if (!run->display) {
    Log::Error("the game needs WebGL 2, and the page could not get it");
    return 1;
  }
  Input::Current().SetScreenSize(run->display->Width(), run->display->Height());
  // A phone's page speaks of touches from the first screen, before any finger.
  Input::Current().SetTouchScreen(EM_ASM_INT({ return (navigator.maxTouchPoints || 0) > 0 ? 1 : 0; }) != 0);
  engine.System<RenderSystem>().AttachDisplay(run->display.get());
  run->input = std::make_unique<PageInput>(*run->display);
  InputSource* source = run->input.get();
  for (RunExtension* x : RunExtensions()) {
    std::string error;
    if (!x->Begin(engine, source, error)) {
      Log::Error(error);
      return 1;
    }
  }
  engine.SetInputSource(source);

  const std::string first = options.scene.empty() ? engine.Settings().loadingScene : options.scene;
  if (first.empty()) {
    Log::Error("no scene to run: set scenes.loading in " + config.contentRoot + "/project.json or pass ?scene=");
    return 1;
  }
  if (!engine.Scenes().LoadSceneNow(first)) return 1;
  run->failedAtStart = engine.Scenes().FailedLoadCount();

  g_run = run.release();
  rs_page_started();
  emscripten_request_animation_frame_loop(OnAnimationFrame, g_run);
  return 0;  // the page keeps the program alive; frames come from the browser
}

}  // namespace platform

// Hooks for the page (and its tests) on the engine's preference store: the
// same store, path and save the game uses. Keys and values are plain
// strings from the page; nothing here runs them.
extern "C" {

EMSCRIPTEN_KEEPALIVE int rs_pref_get_int(const char* key, int fallback) {
  if (!platform::g_run || !key) return fallback;
  return platform::g_run->engine->Preferences().GetInt(key, fallback);
}

// Every interface element drawn now (an image or a text, not fully
// transparent) with its rectangle on the drawing buffer, for the tests'
// layout checks: a JSON list of {"path", "x0", "y0", "x1", "y1"}, pixels
// from the lower left. Valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* rs_ui_rects() {
  static std::string json;
  json = "[";
  if (platform::g_run)
    for (platform::UIGraphic* g : platform::g_run->engine->FindObjectsOfType<platform::UIGraphic>()) {
      if (!g->IsActiveAndEnabled() || g->color.a < 0.01f) continue;
      glm::vec2 c[4];
      g->Rect().GetScreenCorners(c);
      const glm::vec2 lo = glm::min(glm::min(c[0], c[1]), glm::min(c[2], c[3]));
      const glm::vec2 hi = glm::max(glm::max(c[0], c[1]), glm::max(c[2], c[3]));
      std::string path;
      for (const platform::Transform* t = &g->GetTransform(); t; t = t->Parent())
        path = t->Object().Name() + (path.empty() ? "" : "/" + path);
      char line[96];
      std::snprintf(line, sizeof line, "\",\"x0\":%.1f,\"y0\":%.1f,\"x1\":%.1f,\"y1\":%.1f}", lo.x, lo.y, hi.x, hi.y);
      if (json.size() > 1) json += ",";
      // Object names are the content's: quotes and backslashes dropped.
      std::string clean;
      for (char ch : path)
        if (ch != '"' && ch != '\\' && static_cast<unsigned char>(ch) >= 0x20) clean += ch;
      json += "{\"path\":\"" + clean + line;
    }
  json += "]";
  return json.c_str();
}

EMSCRIPTEN_KEEPALIVE int rs_pref_set_int(const char* key, int value) {
  if (!platform::g_run || !key) return 0;
  platform::PreferenceStore& prefs = platform::g_run->engine->Preferences();
  prefs.SetInt(key, value);
  return prefs.Save() ? 1 : 0;
}

}  // extern "C"
