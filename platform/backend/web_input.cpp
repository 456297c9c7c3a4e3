// Pointer and key translation for the browser display. Stateless: phases,
// held buttons and carried events are Input's work.
#include "platform/backend/web_input.h"

#include <algorithm>
#include <cctype>

namespace platform {

// The position becomes a fraction of the canvas first, so 100 on a canvas 400 CSS pixels wide and
// 800 drawable pixels wide is 0.25, then 200. The top edge (y = 0) gives the full height, and a
// canvas with no CSS size reads as fraction 0 instead of dividing by zero.
glm::vec2 WebFingerPixel(const WebSurface& s, double x, double y) {
  const double nx = s.cssWidth > 0 ? x / s.cssWidth : 0, ny = s.cssHeight > 0 ? y / s.cssHeight : 0;
  return {static_cast<float>(nx * s.width), static_cast<float>((1.0 - ny) * s.height)};
}

glm::vec2 WebMousePixel(const WebSurface& s, double x, double y) {
  // Without a CSS size the scale falls back to 1. Truncation comes before the flip: with 300 CSS
  // rows over 600 drawable ones, y = 10.4 becomes 20.8, then 20, then row 579.
  const double sx = s.cssWidth > 0 ? s.width / s.cssWidth : 1, sy = s.cssHeight > 0 ? s.height / s.cssHeight : 1;
  // Whole pixels, as a desktop window reports them.
  const int px = static_cast<int>(x * sx), py = static_cast<int>(y * sy);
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
    // The character functions are undefined for negative values, which a plain char may hold.
    const unsigned char c = static_cast<unsigned char>(key[0]);
    // Needs the letter keys to be consecutive in Key: "c" and "C" both land on A + 2.
    if (std::isalpha(c)) return static_cast<Key>(static_cast<int>(Key::A) + (std::tolower(c) - 'a'));
    if (std::isdigit(c)) return static_cast<Key>(static_cast<int>(Key::Num0) + (c - '0'));
    if (c == ' ') return Key::Space;
    return Key::Unknown;
  }
  // Takes "F1" to "F12"; "Fn", "F0" and "F13" end as Unknown.
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
    int n = 0;
    for (char c : key.substr(1)) {
      if (c < '0' || c > '9') return Key::Unknown;
      n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= 12 ? static_cast<Key>(static_cast<int>(Key::F1) + n - 1) : Key::Unknown;
  }
  // The length test keeps the subtraction from wrapping on a short or empty code.
  const bool right = code.size() > 5 && code.substr(code.size() - 5) == "Right";
  if (key == "Shift") return right ? Key::RightShift : Key::LeftShift;
  if (key == "Control") return right ? Key::RightCtrl : Key::LeftCtrl;
  // AltGraph counts as the right Alt whatever the code says.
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

}  // namespace platform
