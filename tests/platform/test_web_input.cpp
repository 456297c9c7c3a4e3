// Translation of the page's pointer and key events (the browser display's
// input) into the engine's raw events.
#include "platform/backend/web_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <glm/common.hpp>

using namespace platform;

namespace {

// A canvas of 270 x 480 CSS pixels at a device pixel ratio of 2.
constexpr WebSurface kRetina{270, 480, 540, 960};

void ExpectNear(glm::vec2 actual, glm::vec2 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f);
  EXPECT_NEAR(actual.y, expected.y, 1e-3f);
}

TEST(WebInput, PositionsBecomeDrawablePixelsFromTheBottomLeft) {
  // Both results scale by 2 and flip y. A finger keeps the exact point, so its y is 960 - 2y; the
  // mouse takes whole pixels counted from 0, so its y is 959 - floor(2y). For (10.25, 0.5) that
  // gives (20.5, 959) for the finger and (20, 958) for the mouse.
  struct Case {
    double x, y;
    glm::vec2 finger, mouse;
  } cases[] = {
      {0, 0, {0, 960}, {0, 959}},            // top-left corner
      {135, 240, {270, 480}, {270, 479}},    // the centre
      {269.75, 479.75, {539.5f, 0.5f}, {539, 0}},  // the last CSS pixel
      {10.25, 0.5, {20.5f, 959}, {20, 958}}, // fractions: fingers keep them, the mouse counts whole pixels
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    ExpectNear(WebFingerPixel(kRetina, c.x, c.y), c.finger);
    ExpectNear(WebMousePixel(kRetina, c.x, c.y), c.mouse);
  }
}

TEST(WebInput, OnlyTheFingersAnEventIsAboutYieldEvents) {
  // A touch event lists fingers that did not change as well; the last field marks those it is
  // about. Here 9 and 12 must yield events, in list order, and 7 none.
  const std::vector<WebTouchPoint> points = {
      {7, 10, 20, false},  // still down, not part of this event
      {9, 100, 200, true},
      {12, 50, 60, true},
  };
  struct Case {
    WebTouchKind kind;
    InputEventType type;
  } cases[] = {
      {WebTouchKind::Start, InputEventType::FingerDown},
      {WebTouchKind::Move, InputEventType::FingerMove},
      {WebTouchKind::End, InputEventType::FingerUp},
      {WebTouchKind::Cancel, InputEventType::FingerCancel},
  };
  for (const Case& c : cases) {
    // The key event occupies index 0, so the two translated fingers are found at 1 and 2.
    std::vector<InputEvent> out = {InputEvent::KeyDown(Key::A)};  // appended to, not replaced
    TranslateWebTouches(c.kind, points, kRetina, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1].type, c.type);
    EXPECT_EQ(out[1].id, 9);
    // CSS (100, 200) doubles to (200, 400), and the flip makes y 960 - 400 = 560.
    ExpectNear(out[1].position, {200, 560});
    EXPECT_EQ(out[2].type, c.type);
    EXPECT_EQ(out[2].id, 12);
  }
}

TEST(WebInput, TouchesFeedInputWithPhases) {
  Input in;
  std::vector<InputEvent> events;
  TranslateWebTouches(WebTouchKind::Start, {{1, 100, 100, true}}, kRetina, events);
  in.BeginFrame(events);
  ASSERT_EQ(in.TouchCount(), 1);
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Began);

  // BeginFrame takes one frame's batch; without the clear, the first finger's start would be fed
  // in a second time.
  events.clear();
  // Two page events land in one frame. Finger 1 already shows its new position in the Start event
  // but is unmarked there, so its move comes from the Move event alone.
  TranslateWebTouches(WebTouchKind::Start, {{1, 110, 100, false}, {2, 10, 10, true}}, kRetina, events);
  TranslateWebTouches(WebTouchKind::Move, {{1, 110, 100, true}, {2, 10, 10, false}}, kRetina, events);
  in.BeginFrame(events);
  ASSERT_EQ(in.TouchCount(), 2);
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Moved);
  // Ten CSS pixels to the right are 20 drawable pixels.
  ExpectNear(in.GetTouch(0).deltaPosition, {20, 0});
  // Finger 2 is unmarked in the Move event, so it stays in the phase its start gave it.
  EXPECT_EQ(in.GetTouch(1).phase, TouchPhase::Began);
}

TEST(WebInput, MouseButtons) {
  // The DOM numbers the middle button 1 and the right one 2, the engine the other way round.
  // Buttons past the third and the DOM's -1 for "no button" give -1.
  const std::pair<int, int> cases[] = {{0, 0}, {1, 2}, {2, 1}, {3, -1}, {4, -1}, {-1, -1}};
  for (auto [dom, engine] : cases) EXPECT_EQ(WebMouseButton(dom), engine) << "DOM button " << dom;
}

TEST(WebInput, KeysByTheirMeaning) {
  // `key`, the produced character or name, decides the result; `code`, the physical position,
  // tells left from right for the modifiers. An é on the Digit2 key therefore stays Unknown and
  // does not become Num2. F0, F13 and Fn guard the edges of the F1 to F12 range, where a check on
  // the leading F would let them through.
  struct Case {
    const char* key;
    const char* code;
    Key expected;
  } cases[] = {
      {"a", "KeyA", Key::A},
      {"Z", "KeyZ", Key::Z},               // with shift held
      {"q", "KeyA", Key::Q},               // the key labelled Q on a French layout
      {"7", "Digit7", Key::Num7},
      {" ", "Space", Key::Space},
      {"Enter", "NumpadEnter", Key::Return},
      {"Escape", "Escape", Key::Escape},
      {"GoBack", "", Key::Escape},
      {"Backspace", "Backspace", Key::Backspace},
      {"Tab", "Tab", Key::Tab},
      {"ArrowLeft", "ArrowLeft", Key::Left},
      {"ArrowDown", "ArrowDown", Key::Down},
      {"F1", "F1", Key::F1},
      {"F12", "F12", Key::F12},
      {"Shift", "ShiftLeft", Key::LeftShift},
      {"Shift", "ShiftRight", Key::RightShift},
      {"Control", "ControlRight", Key::RightCtrl},
      {"Alt", "AltLeft", Key::LeftAlt},
      {"AltGraph", "AltRight", Key::RightAlt},
      // Outside the engine's set:
      {"F13", "F13", Key::Unknown},
      {"F0", "", Key::Unknown},
      {"Fn", "Fn", Key::Unknown},
      {"\xc3\xa9", "Digit2", Key::Unknown},  // é
      {"-", "Minus", Key::Unknown},
      {"Dead", "BracketLeft", Key::Unknown},
      {"", "", Key::Unknown},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyFromWebKey(c.key, c.code), c.expected) << c.key << " / " << c.code;
}

}  // namespace

// Events the page is given as a user's (the display's PostEvent) come back
// through the translation above at the pixel they were meant for: exactly
// where the page's whole CSS pixels allow it, else the nearest of them.
TEST(WebInput, PostedPositionsComeBackThroughTheTranslation) {
  constexpr WebSurface kPlain{360, 640, 360, 640};
  struct Case {
    WebSurface surface;
    glm::vec2 pos;
    float slack;  // a drawable pixel between two CSS pixels lands on one of them
  } cases[] = {
      {kPlain, {0, 640}, 0}, {kPlain, {180, 320}, 0}, {kPlain, {359, 1}, 0}, {kPlain, {17, 600}, 0},
      {kPlain, {17.4f, 600.4f}, 0.5f},  // the bot's fingers are not on whole pixels
      {kRetina, {270, 480}, 1.f}, {kRetina, {20, 958}, 1.f}, {kRetina, {539, 0}, 1.f}, {kRetina, {21, 957}, 1.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pos.x) + ", " + std::to_string(c.pos.y) + " on " + std::to_string(c.surface.width));
    const glm::ivec2 finger = WebCssOfFinger(c.surface, c.pos);
    const glm::vec2 back = WebFingerPixel(c.surface, finger.x, finger.y);
    EXPECT_NEAR(back.x, c.pos.x, c.slack + 1e-3f);
    EXPECT_NEAR(back.y, c.pos.y, c.slack + 1e-3f);
    const glm::ivec2 mouse = WebCssOfMouse(c.surface, glm::floor(c.pos));
    const glm::vec2 clicked = WebMousePixel(c.surface, mouse.x, mouse.y);
    EXPECT_NEAR(clicked.x, std::floor(c.pos.x), c.slack);
    EXPECT_NEAR(clicked.y, std::floor(c.pos.y), c.slack);
  }
}

TEST(WebInput, PostedButtonsAndKeysComeBackAsThemselves) {
  for (int b = 0; b < kMouseButtons; ++b) EXPECT_EQ(WebMouseButton(WebDomButton(b)), b) << "button " << b;
  EXPECT_EQ(WebDomButton(3), -1);
  for (int k = 1; k < static_cast<int>(Key::Count); ++k) {
    const Key key = static_cast<Key>(k);
    const WebKeyNames names = WebKeyOf(key);
    EXPECT_EQ(KeyFromWebKey(names.key, names.code), key) << KeyName(key) << " as \"" << names.key << "\"";
  }
  EXPECT_TRUE(WebKeyOf(Key::Unknown).key.empty());
}
