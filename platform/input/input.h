// Input state that game code reads each frame: touches, mouse buttons and
// position, keys and the screen size.
//
// Flow: once per frame the frame loop gathers raw InputEvents (from the
// window's event pump through TranslateSdlEvent, or from a ScriptedInput in
// tests and bots) and hands them to Input::BeginFrame, which turns them into
// this frame's state. Everything read afterwards in the frame is stable.
//
// Coordinates: pixels of the window, origin at the bottom-left corner, y up
// (the screen space of a camera). Touch and mouse positions use the same
// space.
//
// Touch phases follow the rules of phone systems:
//   - Began on the frame the finger goes down; position change (0, 0).
//   - Moved on a frame in which its position changed, Stationary otherwise.
//   - Ended / Canceled on the frame it lifts (or the system takes it), with
//     the position change since the last frame; shown for exactly that one
//     frame, gone the frame after.
//   - A finger that goes down and up within one frame shows Began on that
//     frame and Ended on the next, so no press is lost. Generally an event
//     that cannot be shown this frame without losing an earlier phase
//     (up after down, down after up of the same finger) and every later
//     event of that finger move to the next frame.
//   - Touches are listed in the order their fingers went down.
// Mouse buttons and keys follow the same rule: down and up within one frame
// read as down (and held) this frame, up the next.
//
// Main thread only. Depends on glm.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

namespace platform {

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
  int fingerId = 0;
  glm::vec2 position{0.0f};       // pixels, bottom-left origin
  glm::vec2 deltaPosition{0.0f};  // change since the previous frame
  TouchPhase phase = TouchPhase::Began;
};

// Keyboard keys the game may ask for. Names (KeyName / ParseKey) are lower
// case: "a".."z", "0".."9", "space", "return", "escape", "backspace", "tab",
// "left", "right", "up", "down", "left shift", "right shift", "left ctrl",
// "right ctrl", "left alt", "right alt", "f1".."f12".
enum class Key : uint8_t {
  Unknown,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  Space, Return, Escape, Backspace, Tab,
  Left, Right, Up, Down,
  LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt, RightAlt,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Count
};

const char* KeyName(Key key);  // "" for Unknown
// Case-insensitive; false (and `out` unchanged) for a name not listed above.
// Callers that read names from data report the error with their context.
bool ParseKey(std::string_view name, Key& out);

// Mouse buttons: 0 = left (primary), 1 = right (secondary), 2 = middle.
constexpr int kMouseButtons = 3;

enum class InputEventType {
  FingerDown, FingerMove, FingerUp, FingerCancel,  // id = finger, position
  MouseDown, MouseUp,                              // id = button, position
  MouseMove,                                       // position
  KeyDown, KeyUp,                                  // key
  Resize,                                          // size = new screen size
  FocusLost,  // releases every key and button and cancels every touch
};

struct InputEvent {
  InputEventType type = InputEventType::MouseMove;
  int id = 0;
  glm::vec2 position{0.0f};  // pixels, bottom-left origin
  Key key = Key::Unknown;
  glm::ivec2 size{0};

  static InputEvent FingerDown(int finger, glm::vec2 pos) { return {InputEventType::FingerDown, finger, pos}; }
  static InputEvent FingerMove(int finger, glm::vec2 pos) { return {InputEventType::FingerMove, finger, pos}; }
  static InputEvent FingerUp(int finger, glm::vec2 pos) { return {InputEventType::FingerUp, finger, pos}; }
  static InputEvent FingerCancel(int finger, glm::vec2 pos) { return {InputEventType::FingerCancel, finger, pos}; }
  static InputEvent MouseDown(int button, glm::vec2 pos) { return {InputEventType::MouseDown, button, pos}; }
  static InputEvent MouseUp(int button, glm::vec2 pos) { return {InputEventType::MouseUp, button, pos}; }
  static InputEvent MouseMove(glm::vec2 pos) { return {InputEventType::MouseMove, 0, pos}; }
  static InputEvent KeyDown(Key k) { return {InputEventType::KeyDown, 0, {}, k}; }
  static InputEvent KeyUp(Key k) { return {InputEventType::KeyUp, 0, {}, k}; }
  static InputEvent Resize(int width, int height) { return {InputEventType::Resize, 0, {}, Key::Unknown, {width, height}}; }
  static InputEvent FocusLost() { return {InputEventType::FocusLost}; }
};

// Something that yields the raw events of one frame per call.
class InputSource {
 public:
  virtual ~InputSource() = default;
  // Appends this frame's events to `out`.
  virtual void Poll(std::vector<InputEvent>& out) = 0;
};

// Events scripted per frame, for tests and bots. Frame 0 is the first Poll.
class ScriptedInput : public InputSource {
 public:
  void Push(int frame, const InputEvent& event);
  // Adds a frame after the last scripted one (or the next one to be polled,
  // whichever is later); an empty list scripts a frame without events.
  void PushNextFrame(const std::vector<InputEvent>& events);
  void Poll(std::vector<InputEvent>& out) override;

  int NextFrame() const { return polled_; }  // frame the next Poll returns
  bool Finished() const { return polled_ > lastFrame_; }  // every scripted frame polled

  static InputEvent TouchDown(int finger, glm::vec2 pos) { return InputEvent::FingerDown(finger, pos); }
  static InputEvent TouchMove(int finger, glm::vec2 pos) { return InputEvent::FingerMove(finger, pos); }
  static InputEvent TouchUp(int finger, glm::vec2 pos) { return InputEvent::FingerUp(finger, pos); }
  // A left click at `pos` as one frame's events: move, press, release (the
  // release shows on the following frame).
  static std::vector<InputEvent> Click(glm::vec2 pos);

 private:
  std::vector<std::vector<InputEvent>> frames_;
  int polled_ = 0;
  int lastFrame_ = -1;
};

class Input {
 public:
  static Input& Current();  // the process's input

  // Forgets everything: no touches, buttons or keys, frame count 0. Keeps
  // the screen size.
  void Reset();
  // Turns this frame's raw events into this frame's state.
  void BeginFrame(const std::vector<InputEvent>& events);
  // Polls `source` and begins the frame with its events.
  void BeginFrame(InputSource& source);
  int FrameCount() const { return frames_; }

  const std::vector<Touch>& Touches() const { return touches_; }
  int TouchCount() const { return static_cast<int>(touches_.size()); }
  const Touch& GetTouch(int index) const { return touches_.at(static_cast<size_t>(index)); }

  // Buttons outside 0..2 read as never pressed.
  bool GetMouseButtonDown(int button) const;  // went down this frame
  bool GetMouseButton(int button) const;      // is held
  bool GetMouseButtonUp(int button) const;    // went up this frame
  glm::vec2 MousePosition() const { return mousePosition_; }

  bool GetKeyDown(Key key) const;
  bool GetKey(Key key) const;
  bool GetKeyUp(Key key) const;

  glm::ivec2 ScreenSize() const { return screenSize_; }
  int ScreenWidth() const { return screenSize_.x; }
  int ScreenHeight() const { return screenSize_.y; }
  void SetScreenSize(int width, int height) { screenSize_ = {width, height}; }
  // Pixels along each edge of the screen that a notch, rounded corners or
  // a home indicator may cover (a phone's safe-area insets; zero
  // elsewhere). The display sets them; interface layout keeps controls
  // and read-outs inside (platform/render/safe_area.h).
  struct Insets {
    float left = 0, top = 0, right = 0, bottom = 0;
  };
  Insets SafeAreaInsets() const { return safeArea_; }
  void SetSafeAreaInsets(Insets insets) { safeArea_ = insets; }

  // Whether the player has a touch screen: the display says so when it
  // opens (SetTouchScreen), and any finger on the screen shows it. Texts
  // that name a control use it to speak of touches or of keys. Kept by
  // Reset, like the screen size.
  bool TouchScreen() const { return touchScreen_ || fingerSeen_; }
  void SetTouchScreen(bool on) { touchScreen_ = on; }

 private:
  struct Finger {
    int id = 0;
    glm::vec2 position{0.0f};
    glm::vec2 lastFramePosition{0.0f};
    bool began = false;     // went down this frame
    bool ended = false;     // lifted this frame
    bool canceled = false;  // taken away this frame
    bool deferred = false;  // has events waiting for the next frame
  };
  struct ButtonState {
    bool held = false, down = false, up = false, deferred = false;
  };

  // Applies one event; false when it must wait for the next frame.
  bool Apply(const InputEvent& e);
  static bool ApplyButton(ButtonState& b, bool press);
  Finger* FindFinger(int id);

  std::vector<Finger> fingers_;  // in the order they went down
  std::vector<Touch> touches_;
  std::array<ButtonState, kMouseButtons> mouse_{};
  std::array<ButtonState, static_cast<size_t>(Key::Count)> keys_{};
  std::vector<InputEvent> carried_;  // events moved to the next frame
  glm::vec2 mousePosition_{0.0f};
  glm::ivec2 screenSize_{0};
  bool touchScreen_ = false;
  bool fingerSeen_ = false;
  Insets safeArea_;
  int frames_ = 0;
};

}  // namespace platform
