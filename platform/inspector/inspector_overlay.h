// The inspector's overlay on the desktop build: Dear ImGui windows over the
// running game (scene tree, search, the selected object's components and
// fields, assets, shared variables and triggers, pause, step, time scale,
// undo, redo, save), all acting through InspectorSession.
//
// The runner owns one when the build has it (RS_INSPECTOR) and a display is
// open: F1, the debug menu's button (RequestInspectorToggle) or --inspector
// opens it. Closed, it starts no ImGui frame and lets every event through,
// so the game draws and costs as without it. Drawing goes through an
// OverlayBackend (platform/backend/imgui_backend.cpp: SDL events, GL ES 3
// into the renderer's frame, so screenshots show it too); without one the
// overlay builds its frames and draws nothing (benchmarks).
#pragma once
#include <memory>
#include <string>

#include <glm/vec4.hpp>

#include "platform/inspector/inspector_session.h"

namespace platform {

class Display;
class Engine;

class OverlayBackend {
 public:
  virtual ~OverlayBackend() = default;
  // While on, the window's events reach the overlay first, and those it
  // takes (a click on its windows, typing into a field; every click in
  // the view when `allMouse`) do not reach the game.
  virtual void SetCapturing(bool on, bool allMouse) = 0;
  // Starts an ImGui frame (window size, input) in the current context.
  virtual void NewFrame() = 0;
  // Draws the frame's ImGui data over the rendered frame.
  virtual void Draw() = 0;
};
// The SDL and GL ES 3 backend for `display`'s window; null when it cannot
// start (logged).
std::unique_ptr<OverlayBackend> CreateOverlayBackend(Display& display);

class InspectorOverlay {
 public:
  // `width` x `height`: the screen in pixels, for a backend-less overlay.
  InspectorOverlay(Engine& engine, std::unique_ptr<OverlayBackend> backend, int width = 540, int height = 960);
  ~InspectorOverlay();
  InspectorOverlay(const InspectorOverlay&) = delete;
  InspectorOverlay& operator=(const InspectorOverlay&) = delete;

  bool IsOpen() const { return open_; }
  void SetOpen(bool open);
  // The step the engine's next frame takes (the inspector's pause, single
  // step and time scale applied to the real step).
  float FrameStep(float realStep) { return session_.FrameStep(realStep); }
  // After the engine's frame, before it is shown: takes F1 and toggle
  // requests; while open, builds the overlay's frame and draws it.
  void AfterFrame();
  InspectorSession& Session() { return session_; }
  // Where the last frame drew a control ("Pause", "Step", "Undo", "Redo",
  // "Save", "Pick") or an object's row of the scene tree: drawable pixels,
  // bottom-left origin, as input events carry them (min x, min y, max x,
  // max y); false when it was not drawn. For tests and bots that press what
  // a designer sees.
  bool ControlRect(const std::string& name, glm::vec4& rect) const;
  bool RowRect(const EngineObject& object, glm::vec4& rect) const;
  // The overlay of the running program (null when none).
  static InspectorOverlay* Running();

  // Brings a tab of the overlay to the front at its next frame.
  enum class Tab { Scene, Assets, Watch };
  void ShowTab(Tab tab);
  // ImGui frames built since construction (0 while it stayed closed).
  long FramesBuilt() const { return framesBuilt_; }
  // Vertices of the last frame built.
  long LastVertexCount() const { return lastVertices_; }

 private:
  struct Ui;
  void Build();
  Engine& engine_;
  std::unique_ptr<OverlayBackend> backend_;
  InspectorSession session_;
  std::unique_ptr<Ui> ui_;
  bool open_ = false;
  long framesBuilt_ = 0;
  long lastVertices_ = 0;
  int width_, height_;
};

}  // namespace platform
