// SDL2 event translation for input. Stateless: everything that needs memory
// across events (phases, held buttons) is done by Input.
#include "platform/backend/sdl_input.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// For mouse events only: SDL gives whole pixels counted from the top, so the flip maps row 0 of a
// 600-high window to 599 and row 599 to 0. MakeSdlEvent undoes it with the same subtraction.
glm::vec2 MousePixel(int x, int y, int height) {
  // Pixel rows counted from the bottom: the top row is height - 1.
  return {static_cast<float>(x), static_cast<float>(height - 1 - y)};
}

// Unlike mouse rows, touch positions are continuous fractions, so there is no minus one: in an 800
// by 600 window (0.25, 0.25) becomes (200, 450). A touch at the very top edge, ny = 0, gives 600,
// one above the highest mouse row.
glm::vec2 FingerPixel(float nx, float ny, int width, int height) {
  return {nx * static_cast<float>(width), (1.0f - ny) * static_cast<float>(height)};
}

}  // namespace

Key KeyFromSdl(SDL_Keycode code) {
  // The three range mappings keep the offset from the first code, so SDLK_c becomes Key::A + 2.
  // They need the letters, digits and function keys in Key to stay consecutive and in SDL's order.
  if (code >= SDLK_a && code <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
  if (code >= SDLK_0 && code <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (code - SDLK_0));
  if (code >= SDLK_F1 && code <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDLK_F1));
  // Two SDL codes share one key in two places here, so SdlFromKey can only give back one of each
  // pair: Return for the keypad's Enter, Escape for the back button.
  switch (code) {
    case SDLK_SPACE: return Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Return;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return Key::Escape;  // a phone's back button
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_LSHIFT: return Key::LeftShift;
    case SDLK_RSHIFT: return Key::RightShift;
    case SDLK_LCTRL: return Key::LeftCtrl;
    case SDLK_RCTRL: return Key::RightCtrl;
    case SDLK_LALT: return Key::LeftAlt;
    case SDLK_RALT: return Key::RightAlt;
    default: return Key::Unknown;
  }
}

// Must mirror KeyFromSdl: a key added to only one of the two tables either cannot be posted or
// does not come back as itself.
SDL_Keycode SdlFromKey(Key key) {
  const int k = static_cast<int>(key);
  if (key >= Key::A && key <= Key::Z) return SDLK_a + (k - static_cast<int>(Key::A));
  if (key >= Key::Num0 && key <= Key::Num9) return SDLK_0 + (k - static_cast<int>(Key::Num0));
  if (key >= Key::F1 && key <= Key::F12) return SDLK_F1 + (k - static_cast<int>(Key::F1));
  switch (key) {
    case Key::Space: return SDLK_SPACE;
    case Key::Return: return SDLK_RETURN;
    case Key::Escape: return SDLK_ESCAPE;
    case Key::Backspace: return SDLK_BACKSPACE;
    case Key::Tab: return SDLK_TAB;
    case Key::Left: return SDLK_LEFT;
    case Key::Right: return SDLK_RIGHT;
    case Key::Up: return SDLK_UP;
    case Key::Down: return SDLK_DOWN;
    case Key::LeftShift: return SDLK_LSHIFT;
    case Key::RightShift: return SDLK_RSHIFT;
    case Key::LeftCtrl: return SDLK_LCTRL;
    case Key::RightCtrl: return SDLK_RCTRL;
    case Key::LeftAlt: return SDLK_LALT;
    case Key::RightAlt: return SDLK_RALT;
    default: return SDLK_UNKNOWN;
  }
}

bool MakeSdlEvent(const InputEvent& e, int windowWidth, int windowHeight, uint32_t windowId, SDL_Event& out) {
  // Fields not set below stay zero, among them the key's repeat flag; a nonzero one would make
  // TranslateSdlEvent drop the press.
  SDL_zero(out);
  // A window size of zero or less counts as 1, which keeps the finger divisions below defined.
  const float w = static_cast<float>(std::max(1, windowWidth)), h = static_cast<float>(std::max(1, windowHeight));
  // The inverses of MousePixel and FingerPixel.
  const int mx = static_cast<int>(std::lround(e.position.x));
  // SDL mouse positions are whole numbers, so fractions are lost. With two pixels per point and a
  // 600-point window, PostEvent turns pixel row 451 into 225.5; this gives 373.5, rounded to 374,
  // and the event comes back as row 225, or pixel 450.
  const int my = static_cast<int>(std::lround(h - 1 - e.position.y));
  switch (e.type) {
    case InputEventType::FingerDown:
    case InputEventType::FingerMove:
    case InputEventType::FingerUp:
      out.type = e.type == InputEventType::FingerDown   ? SDL_FINGERDOWN
                 : e.type == InputEventType::FingerMove ? SDL_FINGERMOTION
                                                        : SDL_FINGERUP;
      out.tfinger.touchId = 1;  // a touch screen of its own, not the mouse's
      out.tfinger.fingerId = e.id;
      // Fingers keep their fractions, since SDL takes them as floats: x = 200 in an 800-wide
      // window is sent as 0.25.
      out.tfinger.x = e.position.x / w;
      out.tfinger.y = 1.f - e.position.y / h;
      out.tfinger.pressure = 1.f;
      out.tfinger.windowID = windowId;
      return true;
    case InputEventType::MouseDown:
    case InputEventType::MouseUp: {
      static constexpr Uint8 kButtons[kMouseButtons] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE};
      // The id indexes kButtons, whose order must match the numbers TranslateSdlEvent assigns to
      // the buttons.
      if (e.id < 0 || e.id >= kMouseButtons) return false;
      const bool down = e.type == InputEventType::MouseDown;
      out.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      out.button.windowID = windowId;
      // Any value but SDL_TOUCH_MOUSEID will do; with that one the event would be taken for a
      // touch's echo and dropped.
      out.button.which = 0;
      out.button.button = kButtons[e.id];
      out.button.state = down ? SDL_PRESSED : SDL_RELEASED;
      out.button.clicks = 1;
      out.button.x = mx;
      out.button.y = my;
      return true;
    }
    case InputEventType::MouseMove:
      out.type = SDL_MOUSEMOTION;
      out.motion.windowID = windowId;
      out.motion.which = 0;
      out.motion.x = mx;
      out.motion.y = my;
      return true;
    case InputEventType::KeyDown:
    case InputEventType::KeyUp: {
      const SDL_Keycode code = SdlFromKey(e.key);
      if (code == SDLK_UNKNOWN) return false;
      const bool down = e.type == InputEventType::KeyDown;
      out.type = down ? SDL_KEYDOWN : SDL_KEYUP;
      out.key.windowID = windowId;
      out.key.state = down ? SDL_PRESSED : SDL_RELEASED;
      out.key.keysym.sym = code;
      // Translating back reads only the key code; the scancode is filled in for other readers of
      // the event, such as a native event filter.
      out.key.keysym.scancode = SDL_GetScancodeFromKey(code);
      return true;
    }
    default:
      return false;
  }
}

// Works in window points; PumpEvents scales the positions of the appended events to drawable
// pixels afterwards.
bool TranslateSdlEvent(const SDL_Event& e, int windowWidth, int windowHeight,
                       std::vector<InputEvent>& out) {
  switch (e.type) {
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return true;
      // SDL's finger id is 64 bits wide. Down, move and up narrow it alike, so one finger keeps
      // one id throughout.
      const int id = static_cast<int>(e.tfinger.fingerId);
      const glm::vec2 pos = FingerPixel(e.tfinger.x, e.tfinger.y, windowWidth, windowHeight);
      if (e.type == SDL_FINGERDOWN) out.push_back(InputEvent::FingerDown(id, pos));
      else if (e.type == SDL_FINGERMOTION) out.push_back(InputEvent::FingerMove(id, pos));
      else out.push_back(InputEvent::FingerUp(id, pos));
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return true;
      int button = -1;
      if (e.button.button == SDL_BUTTON_LEFT) button = 0;
      else if (e.button.button == SDL_BUTTON_RIGHT) button = 1;
      else if (e.button.button == SDL_BUTTON_MIDDLE) button = 2;
      // Extra buttons, such as the side ones, are consumed without an event.
      if (button < 0) return true;
      const glm::vec2 pos = MousePixel(e.button.x, e.button.y, windowHeight);
      out.push_back(e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::MouseDown(button, pos)
                                                  : InputEvent::MouseUp(button, pos));
      return true;
    }
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
      out.push_back(InputEvent::MouseMove(MousePixel(e.motion.x, e.motion.y, windowHeight)));
      return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (e.key.repeat) return true;
      const Key key = KeyFromSdl(e.key.keysym.sym);
      if (key == Key::Unknown) return true;
      out.push_back(e.type == SDL_KEYDOWN ? InputEvent::KeyDown(key) : InputEvent::KeyUp(key));
      return true;
    }
    case SDL_WINDOWEVENT:
      // SDL sends this for every size change, whether made by the user or by the program. The
      // sizes are window points, which PumpEvents replaces with the drawable size.
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        out.push_back(InputEvent::Resize(e.window.data1, e.window.data2));
        return true;
      }
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        out.push_back(InputEvent::FocusLost());
        return true;
      }
      return false;
    // Going to the background is reported as a loss of focus, so Input has a single case to handle
    // for both.
    case SDL_APP_WILLENTERBACKGROUND:
      out.push_back(InputEvent::FocusLost());
      return true;
    default:
      return false;
  }
}

}  // namespace platform
