// The SDL2 display: a window (hidden when offscreen) with an OpenGL ES 3.0
// context, its event pump and screenshots of the last rendered frame. Input
// positions are turned into drawable pixels (high-DPI windows have more
// pixels than window points), the space cameras and the canvas use.
#include <SDL.h>


#include "platform/backend/sdl_input.h"
#include "platform/render/display.h"
#include "platform/input/input.h"
#include "platform/base/log.h"
#include "platform/backend/frame_screenshot.h"
#include "platform/render/detail/render_device.h"

namespace platform {

namespace {

// SDL's offscreen and dummy drivers always start, so they say nothing about
// a screen being there: they count only when SDL_VIDEODRIVER names them.
bool IsScreenlessDriver(const char* name) {
  return name && (SDL_strcasecmp(name, "offscreen") == 0 || SDL_strcasecmp(name, "dummy") == 0);
}

bool DriverChosenByUser() {
  const char* env = SDL_getenv("SDL_VIDEODRIVER");
  return env && *env;
}

// The drivers to try when the user has not chosen one. Wayland is tried only
// with a runtime folder: without one its probe prints an error of its own
// ("XDG_RUNTIME_DIR is invalid or not set") on every run, and cannot connect
// anyway. A hidden window for screenshots may fall back to offscreen.
void ChooseDriverOrder(bool visible) {
  if (DriverChosenByUser()) return;  // SDL reads the variable itself
  const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
  std::string order;
  if (runtime && *runtime) order = "wayland,";
  order += "x11";
  if (!visible) order += ",offscreen";
  SDL_SetHint(SDL_HINT_VIDEODRIVER, order.c_str());
}

std::string& Failure() {
  static std::string failure;
  return failure;
}

bool StartVideo(bool visible) {
  ChooseDriverOrder(visible);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  Failure() = std::string("cannot start video: ") + SDL_GetError();
  return false;
}

// Room the window manager's title bar and borders take above the drawable
// area, which SDL cannot tell before the window exists.
constexpr int kDecorationRoom = 64;

class SdlDisplay final : public Display {
 public:
  ~SdlDisplay() override {
    gpu::NotifyContextLost();
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    // Video stays initialised for the process: shutting it down unloads the
    // GL driver, whose few start-up allocations then show as leaks that
    // cannot be attributed (and so not suppressed) by the leak checker.
  }

  bool Open(const DisplayOptions& o) {
    Failure().clear();
    if (!StartVideo(o.visible)) return false;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    // One extra, never released load of the GL library: SDL unloads it with
    // the last GL window otherwise, and the driver's start-up allocations
    // then show as leaks in unnamed modules that no suppression can match.
    static bool glLibraryHeld = SDL_GL_LoadLibrary(nullptr) == 0;
    (void)glLibraryHeld;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | (o.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (o.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    // A window on screen fits the display it opens on, keeping its aspect:
    // one taller than the screen opens partly above it, its title bar out of
    // reach. A hidden one keeps the size asked for (screenshots).
    WindowSize size{std::max(1, o.width), std::max(1, o.height)};
    SDL_Rect usable{};
    if (o.visible && SDL_GetDisplayUsableBounds(0, &usable) == 0)
      size = FitWindow(size.width, size.height, usable.w, usable.h - kDecorationRoom);
    window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                               size.height, flags);
    if (!window_) {
      Failure() = std::string("cannot open a window: ") + SDL_GetError();
      return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
      Failure() = std::string("no OpenGL ES 3 context: ") + SDL_GetError();
      return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    SDL_GL_SetSwapInterval(o.vsync && o.visible ? 1 : 0);
    if (o.visible) Input::Current().SetTouchScreen(SDL_GetNumTouchDevices() > 0);
    return true;
  }

  void PumpEvents(std::vector<InputEvent>& out, bool& quit) override {
    int ww = 1, wh = 1, dw = 1, dh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    float sx = ww > 0 ? static_cast<float>(dw) / ww : 1.f, sy = wh > 0 ? static_cast<float>(dh) / wh : 1.f;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) {
        quit = true;
        continue;
      }
      if (filter_ && filter_(&e)) continue;
      size_t first = out.size();
      TranslateSdlEvent(e, ww, wh, out);
      for (size_t i = first; i < out.size(); ++i) {
        InputEvent& ev = out[i];
        ev.position.x *= sx;
        ev.position.y *= sy;
        if (ev.type == InputEventType::Resize) {
          SDL_GL_GetDrawableSize(window_, &dw, &dh);
          ev.size = {dw, dh};
        }
      }
    }
  }

  bool PostEvent(const InputEvent& e) override {
    int ww = 1, wh = 1, dw = 1, dh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    // Drawable pixels back to window points, the space SDL's events use.
    InputEvent inWindow = e;
    if (dw > 0 && dh > 0) {
      inWindow.position.x *= static_cast<float>(ww) / dw;
      inWindow.position.y *= static_cast<float>(wh) / dh;
    }
    SDL_Event event;
    if (!MakeSdlEvent(inWindow, ww, wh, SDL_GetWindowID(window_), event)) return false;
    return SDL_PushEvent(&event) == 1;
  }

  void SetNativeEventFilter(NativeEventFilter filter) override { filter_ = std::move(filter); }

  void Present() override { SDL_GL_SwapWindow(window_); }

  int Width() const override {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
  }
  int Height() const override {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
  }

  bool SaveScreenshot(const std::string& path) override { return SaveFrameScreenshot(path); }

 private:
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  NativeEventFilter filter_;
};

}  // namespace

std::unique_ptr<Display> Display::Open(const DisplayOptions& options) {
  auto d = std::make_unique<SdlDisplay>();
  if (!d->Open(options)) {
    if (options.reportFailure) Log::Error("Display: " + Failure());
    return nullptr;
  }
  return d;
}

std::string Display::LastFailure() { return Failure(); }

bool Display::Available() {
  // Video may already be up (a display open elsewhere in the process), and
  // then its driver is the one to judge.
  bool wasUp = SDL_WasInit(SDL_INIT_VIDEO) != 0;
  Failure().clear();
  if (!wasUp && !StartVideo(true)) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  bool ok = driver && SDL_GetNumVideoDisplays() > 0 && (!IsScreenlessDriver(driver) || DriverChosenByUser());
  if (!ok) Failure() = std::string("no screen: the video driver ") + (driver ? driver : "(none)") + " has none";
  if (!wasUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return ok;
}

}  // namespace platform
