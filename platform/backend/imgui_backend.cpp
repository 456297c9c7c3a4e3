// The inspector overlay's backend on the desktop: Dear ImGui's own SDL2
// platform backend (from libimgui-dev's library) for events, clipboard and
// cursors, and its OpenGL 3 renderer compiled for GL ES 3 (from the
// package's backend sources), drawing into the GL device's frame target so
// that the overlay is in screenshots as on screen. It owns the ImGui
// context, which must exist before either backend starts.
#include <SDL.h>

#include <imgui.h>
#include <imgui_internal.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include "platform/base/log.h"
#include "platform/inspector/inspector_overlay.h"
#include "platform/render/detail/render_device.h"
#include "platform/render/display.h"

namespace platform {
namespace {

class ImGuiBackend final : public OverlayBackend {
 public:
  explicit ImGuiBackend(Display& display) : display_(display) {}
  ~ImGuiBackend() override {
    display_.SetNativeEventFilter({});
    if (gl_) ImGui_ImplOpenGL3_Shutdown();
    if (sdl_) ImGui_ImplSDL2_Shutdown();
    if (context_) ImGui::DestroyContext(context_);
  }

  bool Start() {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    SDL_GLContext gl = SDL_GL_GetCurrentContext();
    if (!window || !gl) {
      Log::Error("Inspector: no GL window to draw the overlay in");
      return false;
    }
    context_ = ImGui::CreateContext();
    sdl_ = ImGui_ImplSDL2_InitForOpenGL(window, gl);
    gl_ = sdl_ && ImGui_ImplOpenGL3_Init("#version 300 es");
    if (!gl_) {
      Log::Error("Inspector: the overlay's renderer did not start");
      return false;
    }
    display_.SetNativeEventFilter([this](const void* event) { return Filter(*static_cast<const SDL_Event*>(event)); });
    return true;
  }

  void SetCapturing(bool on, bool allMouse) override {
    capturing_ = on;
    allMouse_ = allMouse;
  }

  void NewFrame() override {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // ImGui's SDL backend reads the pointer from SDL's own mouse state,
    // which only the system's events move; the overlay takes it from the
    // events it saw, so that events posted into the queue (tests, a bot)
    // point and click as a hand does.
    ImGuiIO& io = ImGui::GetIO();
    if (sawMouse_) io.MousePos = mouse_;
    for (int b = 0; b < 3; ++b) {
      io.MouseDown[b] = io.MouseDown[b] || down_[b] || pressed_[b];
      pressed_[b] = false;
    }
  }

  void Draw() override {
    gpu::RenderDevice* device = gpu::ActiveDevice();
    int w = 0, h = 0;
    if (!device || !device->BindFrameTarget(w, h)) return;
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    device->EndFrame();
  }

 private:
  // Closed, the overlay sees nothing; open, it sees every event and keeps
  // those meant for its windows. F1 always reaches the engine, which is how
  // the overlay closes.
  bool Filter(const SDL_Event& e) {
    if (!capturing_) return false;
    ImGui_ImplSDL2_ProcessEvent(&e);
    const ImGuiIO& io = ImGui::GetIO();
    if (e.type == SDL_MOUSEMOTION) {
      mouse_ = ImVec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      sawMouse_ = true;
    } else if ((e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) && e.button.which != SDL_TOUCH_MOUSEID) {
      mouse_ = ImVec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      sawMouse_ = true;
      const int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
      down_[b] = e.type == SDL_MOUSEBUTTONDOWN;
      if (down_[b]) {
        pressed_[b] = true;  // a click shorter than a frame still counts
        heldByOverlay_[b] = io.WantCaptureMouse || allMouse_ || OverWindow(mouse_);
      }
      // A press is the overlay's or the game's from its start to its release.
      const bool ours = heldByOverlay_[b];
      if (!down_[b]) heldByOverlay_[b] = false;
      return ours;
    }
    switch (e.type) {
      case SDL_MOUSEMOTION:
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
      case SDL_MOUSEWHEEL:
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_FINGERMOTION:
        return io.WantCaptureMouse || allMouse_;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        return e.key.keysym.sym != SDLK_F1 && io.WantCaptureKeyboard;
      case SDL_TEXTINPUT:
      case SDL_TEXTEDITING:
        return io.WantCaptureKeyboard;
      default:
        return false;
    }
  }

  Display& display_;
  ImGuiContext* context_ = nullptr;
  bool sdl_ = false, gl_ = false;
  // ImGui's WantCaptureMouse follows the pointer of its last frame, so a
  // press that lands on a window at once (a tap, an event posted by a bot)
  // would reach the game; the windows as last drawn are asked instead.
  static bool OverWindow(ImVec2 p) {
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
      if (w->WasActive && !w->Hidden && w->Rect().Contains(p)) return true;
    return false;
  }

  bool capturing_ = false, allMouse_ = false;
  bool heldByOverlay_[3] = {false, false, false};
  ImVec2 mouse_;
  bool sawMouse_ = false;
  bool down_[3] = {}, pressed_[3] = {};
};

}  // namespace

std::unique_ptr<OverlayBackend> CreateOverlayBackend(Display& display) {
  auto b = std::make_unique<ImGuiBackend>(display);
  if (!b->Start()) return nullptr;
  return b;
}

}  // namespace platform
