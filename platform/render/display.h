// The window and its GL ES 3 context (or a hidden/offscreen one for
// screenshots), behind the engine's own interface. The SDL implementation
// lives in platform/backend; a web or phone backend implements the same.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct InputEvent;

struct DisplayOptions {
  int width = 540;  // portrait, a phone's aspect ratio
  int height = 960;
  std::string title = "Roll & Smash";
  bool visible = true;   // false: no window on screen (offscreen rendering)
  bool resizable = true;
  bool highDpi = true;
  bool vsync = true;
  // false: a failure to open is not logged; the caller reports it
  // (Display::LastFailure() says why).
  bool reportFailure = true;
};

// The size a window of `width` x `height` gets on a display whose usable
// area is `availableWidth` x `availableHeight`: the same when it fits,
// otherwise scaled down to fit, keeping its aspect (at least 1 x 1). An
// unknown area (0 or less) leaves the size alone.
struct WindowSize {
  int width, height;
};
WindowSize FitWindow(int width, int height, int availableWidth, int availableHeight);

class Display {
 public:
  virtual ~Display() = default;

  // Opens the window and its context; null (with a logged error) when no
  // display or GL ES 3 context can be had.
  static std::unique_ptr<Display> Open(const DisplayOptions& options);
  // True when a window can be opened (a display server or a video driver is
  // configured).
  static bool Available();
  // Why the last Available() or Open() failed ("" when it did not).
  static std::string LastFailure();

  // Collects this frame's input events; sets quit when the user closed the window.
  virtual void PumpEvents(std::vector<InputEvent>& out, bool& quit) = 0;
  // Shows the frame just rendered.
  virtual void Present() = 0;
  // Drawable size in pixels.
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // Writes the last rendered frame as a PNG; false (logged) on failure.
  virtual bool SaveScreenshot(const std::string& path) = 0;
  // Puts a touch, mouse or key event (drawable pixels, bottom-left origin)
  // into the window system's queue, as a user's would arrive: the next
  // PumpEvents delivers it through the same translation. For tests that
  // play in a real window. False when the event cannot be posted (its kind,
  // or a backend without such a queue).
  virtual bool PostEvent(const InputEvent& e) { (void)e; return false; }
  // A filter that sees each of the window system's events (the backend's
  // own event type) before they become input events, for an overlay drawn
  // over the game; true keeps the event from the engine. None by default;
  // an empty function removes it. Backends without such events ignore it.
  using NativeEventFilter = std::function<bool(const void* nativeEvent)>;
  virtual void SetNativeEventFilter(NativeEventFilter filter) { (void)filter; }

  // The share of the drawable's resolution, per side, that the 3D scene is
  // drawn at: 1 by default; lower to spend fewer pixels on the scene (the
  // page lowers it while frames come late). The interface is drawn at the
  // full drawable size whatever this is, so its text and edges stay sharp.
  // Kept within [1/8, 1]; anything not a number gives 1.
  double WorldScale() const { return worldScale_; }
  void SetWorldScale(double scale);

 private:
  double worldScale_ = 1;
};

}  // namespace platform
