// Pointer and key translation for the browser display. Stateless: phases,
// held buttons and carried events are Input's work.
#include "platform/backend/web_input.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace platform {

// Takes the position as a fraction of the canvas, so the device ratio cancels out, and flips y.
// With a 400x800 CSS canvas drawn at 800x1600, (100, 200) is a quarter across and down and gives
// (200, 1200). Nothing is rounded, and the top edge gives the full height, not height - 1. A zero
// CSS size gives fraction 0 instead of a division by zero.
glm::vec2 WebFingerPixel(const WebSurface& s, double x, double y) {
  const double nx = s.cssWidth > 0 ? x / s.cssWidth : 0, ny = s.cssHeight > 0 ? y / s.cssHeight : 0;
  return {static_cast<float>(nx * s.width), static_cast<float>((1.0 - ny) * s.height)};
}

glm::vec2 WebMousePixel(const WebSurface& s, double x, double y) {
  const double sx = s.cssWidth > 0 ? s.width / s.cssWidth : 1, sy = s.cssHeight > 0 ? s.height / s.cssHeight : 1;
  // Whole pixels, as a desktop window reports them.
  const int px = static_cast<int>(x * sx), py = static_cast<int>(y * sy);
  // Rows are counted from 0, hence the - 1: with a height of 200 at ratio 2, CSS y 10 is row 20
  // from the top and becomes 179.
  return {static_cast<float>(px), static_cast<float>(s.height - 1 - py)};
}

void TranslateWebTouches(WebTouchKind kind, const std::vector<WebTouchPoint>& points, const WebSurface& s,
                         std::vector<InputEvent>& out) {
  for (const WebTouchPoint& p : points) {
    if (!p.changed) continue;
    const int id = static_cast<int>(p.identifier);
    const glm::vec2 pos = WebFingerPixel(s, p.x, p.y);
    switch (kind) {
      case WebTouchKind::Start: out.push_back(InputEvent::FingerDown(id, pos)); break;
      case WebTouchKind::Move: out.push_back(InputEvent::FingerMove(id, pos)); break;
      case WebTouchKind::End: out.push_back(InputEvent::FingerUp(id, pos)); break;
      case WebTouchKind::Cancel: out.push_back(InputEvent::FingerCancel(id, pos)); break;
    }
  }
}

// Swaps 1 and 2, so WebDomButton holds the same table; the two must change together for posted
// clicks to come back as the same button.
int WebMouseButton(int domButton) {
  switch (domButton) {
    case 0: return 0;
    case 1: return 2;
    case 2: return 1;
    default: return -1;
  }
}

Key KeyFromWebKey(std::string_view key, std::string_view code) {
  if (key.size() == 1) {
    // The character tests are undefined for negative values, which a plain char may hold.
    const unsigned char c = static_cast<unsigned char>(key[0]);
    // Counts on Key::A to Key::Z being consecutive. Case is dropped, so a letter pressed with
    // Shift and released without it is the same key.
    if (std::isalpha(c)) return static_cast<Key>(static_cast<int>(Key::A) + (std::tolower(c) - 'a'));
    if (std::isdigit(c)) return static_cast<Key>(static_cast<int>(Key::Num0) + (c - '0'));
    if (c == ' ') return Key::Space;
    return Key::Unknown;
  }
  // A lone "F" was already taken as a letter above. The length limit keeps n at 99 or less.
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
    int n = 0;
    for (char c : key.substr(1)) {
      // Turns away names such as "Fn".
      if (c < '0' || c > '9') return Key::Unknown;
      n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= 12 ? static_cast<Key>(static_cast<int>(Key::F1) + n - 1) : Key::Unknown;
  }
  // Without a usable code the left key is chosen.
  const bool right = code.size() > 5 && code.substr(code.size() - 5) == "Right";
  if (key == "Shift") return right ? Key::RightShift : Key::LeftShift;
  if (key == "Control") return right ? Key::RightCtrl : Key::LeftCtrl;
  // AltGraph is the right key whatever its code says.
  if (key == "Alt" || key == "AltGraph") return right || key == "AltGraph" ? Key::RightAlt : Key::LeftAlt;
  struct Named {
    std::string_view name;
    Key key;
  };
  static constexpr Named kNamed[] = {
      {"Enter", Key::Return},       {"Escape", Key::Escape}, {"Backspace", Key::Backspace},
      {"Tab", Key::Tab},            {"ArrowLeft", Key::Left}, {"ArrowRight", Key::Right},
      {"ArrowUp", Key::Up},         {"ArrowDown", Key::Down}, {"GoBack", Key::Escape},  // a phone's back button
  };
  for (const Named& n : kNamed)
    if (n.name == key) return n.key;
  return Key::Unknown;
}

// Undoes WebFingerPixel: at 800x1600 over 400x800 CSS pixels, (200, 1200) goes back to (100, 200).
glm::ivec2 WebCssOfFinger(const WebSurface& s, glm::vec2 pos) {
  const double nx = s.width > 0 ? pos.x / s.width : 0, ny = s.height > 0 ? 1.0 - pos.y / s.height : 0;
  return {static_cast<int>(std::lround(nx * s.cssWidth)), static_cast<int>(std::lround(ny * s.cssHeight))};
}

glm::ivec2 WebCssOfMouse(const WebSurface& s, glm::vec2 pos) {
  const double sx = s.cssWidth > 0 ? s.width / s.cssWidth : 1, sy = s.cssHeight > 0 ? s.height / s.cssHeight : 1;
  // The middle of the drawable pixel, back in CSS pixels, then the whole
  // CSS pixel nearest to it (WebMousePixel cuts towards the top-left).
  const double row = s.height - 1 - static_cast<double>(pos.y);
  // At ratio 2, drawable x 41 gives 41.5 / 2 - 0.5 = 20.25, so CSS pixel 20, which WebMousePixel
  // reads as 40, the closest it can reach.
  return {static_cast<int>(std::lround((pos.x + 0.5) / sx - 0.5)), static_cast<int>(std::lround((row + 0.5) / sy - 0.5))};
}

int WebDomButton(int button) {
  switch (button) {
    case 0: return 0;
    case 1: return 2;
    case 2: return 1;
    default: return -1;
  }
}

// Each pair must read back through KeyFromWebKey as the same key, so a key added here needs its
// match there.
WebKeyNames WebKeyOf(Key key) {
  const int k = static_cast<int>(key);
  if (key >= Key::A && key <= Key::Z) {
    const char c = static_cast<char>('a' + (k - static_cast<int>(Key::A)));
    return {std::string(1, c), std::string("Key") + static_cast<char>(c - 'a' + 'A')};
  }
  if (key >= Key::Num0 && key <= Key::Num9) {
    const char c = static_cast<char>('0' + (k - static_cast<int>(Key::Num0)));
    return {std::string(1, c), std::string("Digit") + c};
  }
  if (key >= Key::F1 && key <= Key::F12) {
    const std::string name = "F" + std::to_string(k - static_cast<int>(Key::F1) + 1);
    return {name, name};
  }
  switch (key) {
    case Key::Space: return {" ", "Space"};
    case Key::Return: return {"Enter", "Enter"};
    case Key::Escape: return {"Escape", "Escape"};
    case Key::Backspace: return {"Backspace", "Backspace"};
    case Key::Tab: return {"Tab", "Tab"};
    case Key::Left: return {"ArrowLeft", "ArrowLeft"};
    case Key::Right: return {"ArrowRight", "ArrowRight"};
    case Key::Up: return {"ArrowUp", "ArrowUp"};
    case Key::Down: return {"ArrowDown", "ArrowDown"};
    // Both sides share one key name; only the code's ending keeps them apart on the way back.
    case Key::LeftShift: return {"Shift", "ShiftLeft"};
    case Key::RightShift: return {"Shift", "ShiftRight"};
    case Key::LeftCtrl: return {"Control", "ControlLeft"};
    case Key::RightCtrl: return {"Control", "ControlRight"};
    case Key::LeftAlt: return {"Alt", "AltLeft"};
    case Key::RightAlt: return {"Alt", "AltRight"};
    // PostEvent takes the empty key as a refusal and returns false.
    default: return {};
  }
}

}  // namespace platform
