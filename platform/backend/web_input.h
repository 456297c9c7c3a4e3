// Translation of the page's pointer and key events into the engine's raw
// input events, for the browser display (web_display.cpp). Plain values in,
// InputEvents out, so it builds and is tested on the desktop too.
//
// The page reports positions in CSS pixels from the top-left of the canvas;
// the engine wants drawable pixels from the bottom-left. `Surface` holds the
// canvas's size in both units (they differ by the device pixel ratio).
// Touches follow the desktop backend: a finger's position is its fraction
// of the surface times the drawable size, a mouse position counts rows from
// the bottom (the top row is height - 1).
//
// Touch events name every finger still down and flag the ones this event is
// about; only flagged fingers yield events, so a move of one finger does not
// report the others again.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input.h"

namespace platform {

struct WebSurface {
  double cssWidth = 1, cssHeight = 1;  // canvas size in CSS pixels
  int width = 1, height = 1;           // drawable size in pixels
};

enum class WebTouchKind { Start, Move, End, Cancel };

struct WebTouchPoint {
  long identifier = 0;
  double x = 0, y = 0;   // CSS pixels from the canvas's top-left
  bool changed = false;  // this event is about this finger
};

glm::vec2 WebFingerPixel(const WebSurface& s, double x, double y);
glm::vec2 WebMousePixel(const WebSurface& s, double x, double y);

// Appends one event per changed finger.
void TranslateWebTouches(WebTouchKind kind, const std::vector<WebTouchPoint>& points, const WebSurface& s,
                         std::vector<InputEvent>& out);

// DOM button numbers (0 main, 1 middle, 2 secondary) to the engine's (0
// left, 1 right, 2 middle); -1 for the others (back, forward).
int WebMouseButton(int domButton);

// The engine key for a DOM `key` value (its meaning on the current layout:
// "a", "A", "ArrowLeft", " ", "Enter") and, for the keys whose side only
// `code` tells ("ShiftLeft" / "ShiftRight"), its `code`. Unknown for keys
// outside the engine's set.
Key KeyFromWebKey(std::string_view key, std::string_view code);

// The other way, for events put into the page as a user's would arrive
// (WebDisplay::PostEvent): the CSS pixel from the canvas's top-left whose
// event the translation above turns into `pos` (or the nearest one, since
// the page's events carry whole CSS pixels).
glm::ivec2 WebCssOfFinger(const WebSurface& s, glm::vec2 pos);
glm::ivec2 WebCssOfMouse(const WebSurface& s, glm::vec2 pos);
// The DOM button number of the engine's button; -1 for none.
int WebDomButton(int button);
// A DOM `key` and `code` that KeyFromWebKey reads as `key`; empty for
// Unknown.
struct WebKeyNames {
  std::string key, code;
};
WebKeyNames WebKeyOf(Key key);

}  // namespace platform
