// Input: phases of touches over scripted frames, mouse and key edges, and the
// translation of SDL events into raw input events.
#include "platform/input/input.h"

#include <iterator>
#include <memory>

#include <gtest/gtest.h>

#include "platform/backend/sdl_input.h"
#include "platform/render/display.h"

using platform::Input;
using platform::InputEvent;
using platform::InputEventType;
using platform::Key;
using platform::ScriptedInput;
using platform::Touch;
using platform::TouchPhase;

namespace {

// Input::Current() hands out an object that outlives the fixture, so SetUp resets it before each
// test; without that, keys, touches or the frame count of one test would show in the next. The
// script needs no reset, since gtest builds a new fixture for each test. Reset keeps the screen
// size, so a test that depends on the size has to set it itself.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override { input.Reset(); }
  // Runs one frame of the script.
  void Step() { input.BeginFrame(script); }

  Input& input = Input::Current();
  ScriptedInput script;
};

// What one touch must look like after a frame. The position is where the finger ended up in that
// frame, and the delta is measured from where it stood at the end of the frame before.
struct Expected {
  int id;
  TouchPhase phase;
  glm::vec2 position;
  glm::vec2 delta;
};

// Compares by index, so the order of the touches is checked as well as their values. Positions and
// deltas are compared exactly, which works because the tests use numbers that floats hold without
// rounding.
void ExpectTouches(const Input& input, const std::vector<Expected>& expected) {
  // The count comes first so that a missing touch stops the helper before GetTouch is called past
  // the end. The ASSERT leaves only this helper; the calling test goes on to its next step.
  ASSERT_EQ(input.TouchCount(), static_cast<int>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "touch " << i);
    const Touch& t = input.GetTouch(static_cast<int>(i));
    EXPECT_EQ(t.fingerId, expected[i].id);
    EXPECT_EQ(t.phase, expected[i].phase);
    EXPECT_EQ(t.position, expected[i].position);
    EXPECT_EQ(t.deltaPosition, expected[i].delta);
  }
}

}  // namespace

TEST_F(InputTest, HelloWorld) {
  script.PushNextFrame({ScriptedInput::TouchDown(0, {100, 200})});
  Step();
  ASSERT_EQ(input.TouchCount(), 1);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(input.GetTouch(0).position, glm::vec2(100, 200));
}

// Follows finger 1 through two full lives, one ended by an up and one by a cancel. Each row pairs
// the events fed to a frame with the touches that must be visible after it, so the rows depend on
// each other and can't be reordered.
TEST_F(InputTest, SingleFingerPhasesFrameByFrame) {
  const TouchPhase B = TouchPhase::Began, M = TouchPhase::Moved, S = TouchPhase::Stationary,
                   E = TouchPhase::Ended, C = TouchPhase::Canceled;
  struct Frame {
    std::vector<InputEvent> events;
    std::vector<Expected> touches;
  };
  // Deltas span whole frames, not single events: the third row goes from {12, 10} through {15, 14}
  // to {20, 30} and reports {8, 20}. The last event of a touch counts too: the up at {25, 30}
  // gives {5, 0}, and the cancel at {6, 5} after a down at {5, 5} gives {1, 0}.
  const std::vector<Frame> frames = {
      {{ScriptedInput::TouchDown(1, {10, 10}), ScriptedInput::TouchMove(1, {12, 10})},
       {{1, B, {12, 10}, {0, 0}}}},  // moved on its first frame: still Began, no change
      {{}, {{1, S, {12, 10}, {0, 0}}}},
      {{ScriptedInput::TouchMove(1, {15, 14}), ScriptedInput::TouchMove(1, {20, 30})},
       {{1, M, {20, 30}, {8, 20}}}},  // moves within a frame add up
      {{ScriptedInput::TouchMove(1, {20, 30})}, {{1, S, {20, 30}, {0, 0}}}},  // no real change
      {{ScriptedInput::TouchUp(1, {25, 30})}, {{1, E, {25, 30}, {5, 0}}}},
      {{}, {}},  // Ended shows once
      {{ScriptedInput::TouchMove(1, {0, 0}), ScriptedInput::TouchUp(1, {0, 0})}, {}},  // stray
      {{ScriptedInput::TouchDown(1, {5, 5})}, {{1, B, {5, 5}, {0, 0}}}},
      {{InputEvent::FingerCancel(1, {6, 5})}, {{1, C, {6, 5}, {1, 0}}}},
      {{}, {}},
  };
  // The whole table is queued before the first step. An empty row still takes up a frame, which
  // keeps the row index equal to the script's frame number.
  for (const Frame& f : frames) script.PushNextFrame(f.events);
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "frame " << i);
    Step();
    ExpectTouches(input, frames[i].touches);
  }
  // One poll per row must use up the script exactly; a leftover frame would mean that a step
  // polled nothing.
  EXPECT_TRUE(script.Finished());
}

// A touch shows one phase per frame, so three events arriving together are spread over three
// frames. The up waits a frame behind its down, and the second down of the same finger waits until
// Ended has been seen. The steps after the first get no new events from the script and only work
// off what was held back.
TEST_F(InputTest, TapWithinOneFrameShowsBeganThenEnded) {
  script.PushNextFrame({ScriptedInput::TouchDown(3, {50, 60}), ScriptedInput::TouchUp(3, {52, 60}),
                        ScriptedInput::TouchDown(3, {70, 80})});  // and a second tap at once
  Step();
  ExpectTouches(input, {{3, TouchPhase::Began, {50, 60}, {0, 0}}});
  Step();
  // The up keeps its own position while it waits, so the delta is 52 - 50 = 2 in x. The second tap
  // at {70, 80} must not leak into this frame.
  ExpectTouches(input, {{3, TouchPhase::Ended, {52, 60}, {2, 0}}});
  Step();
  ExpectTouches(input, {{3, TouchPhase::Began, {70, 80}, {0, 0}}});
  Step();
  ExpectTouches(input, {{3, TouchPhase::Stationary, {70, 80}, {0, 0}}});
}

// Touches are listed in the order the fingers went down, not by ID: 7 stays ahead of 2. Code that
// reads touches by index must therefore expect a finger's index to change, while its ID stays the
// same.
TEST_F(InputTest, TwoFingersKeepDownOrderAndOwnPhases) {
  script.PushNextFrame({ScriptedInput::TouchDown(7, {1, 1})});
  script.PushNextFrame({ScriptedInput::TouchDown(2, {9, 9}), ScriptedInput::TouchMove(7, {2, 1})});
  script.PushNextFrame({ScriptedInput::TouchUp(7, {2, 1})});
  script.PushNextFrame({ScriptedInput::TouchMove(2, {9, 5})});
  Step();
  ExpectTouches(input, {{7, TouchPhase::Began, {1, 1}, {0, 0}}});
  Step();
  // Events for different fingers in one frame don't hold each other up: 7 reports its move while 2
  // begins, even though the script lists the down of 2 first.
  ExpectTouches(input, {{7, TouchPhase::Moved, {2, 1}, {1, 0}}, {2, TouchPhase::Began, {9, 9}, {0, 0}}});
  Step();
  ExpectTouches(input, {{7, TouchPhase::Ended, {2, 1}, {0, 0}}, {2, TouchPhase::Stationary, {9, 9}, {0, 0}}});
  Step();
  // Finger 7 is dropped after its Ended frame, so finger 2 moves from index 1 to index 0. Its y
  // goes from 9 to 5, a delta of -4.
  ExpectTouches(input, {{2, TouchPhase::Moved, {9, 5}, {0, -4}}});
}

// Down and up are true for a single frame each, while held covers the frames from the press until
// the one before the release shows. A click inside one frame is split like a quick tap, with the
// release showing a frame later.
TEST_F(InputTest, MouseButtonEdgesPerFrame) {
  struct Row { bool down, held, up; };
  script.PushNextFrame({InputEvent::MouseDown(0, {5, 6})});
  script.PushNextFrame({InputEvent::MouseMove({7, 8})});
  script.PushNextFrame({InputEvent::MouseUp(0, {9, 9})});
  script.PushNextFrame({});
  script.PushNextFrame(ScriptedInput::Click({40, 41}));  // press and release in one frame
  script.PushNextFrame({});
  script.PushNextFrame({});
  // One row per scripted frame, as down, held, up. Row 4 is the click: it reads down and held
  // although the release came in the same frame, and row 5 reports the release although its own
  // frame has no events.
  const Row rows[] = {{true, true, false}, {false, true, false}, {false, false, true},
                      {false, false, false}, {true, true, false}, {false, false, true},
                      {false, false, false}};
  // The position stays where the last mouse event left it, through frames without events: {9, 9}
  // lasts until the click, and {40, 41} to the end.
  const glm::vec2 positions[] = {{5, 6}, {7, 8}, {9, 9}, {9, 9}, {40, 41}, {40, 41}, {40, 41}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(testing::Message() << "frame " << i);
    Step();
    EXPECT_EQ(input.GetMouseButtonDown(0), rows[i].down);
    EXPECT_EQ(input.GetMouseButton(0), rows[i].held);
    EXPECT_EQ(input.GetMouseButtonUp(0), rows[i].up);
    EXPECT_EQ(input.MousePosition(), positions[i]);
    EXPECT_FALSE(input.GetMouseButton(1));
  }
  // Other buttons are independent; ones out of range never read pressed.
  script.PushNextFrame({InputEvent::MouseDown(1, {0, 0}), InputEvent::MouseDown(5, {0, 0})});
  Step();
  EXPECT_TRUE(input.GetMouseButtonDown(1));
  // Button 0 was released by the click, and the press of button 1 must not bring it back. An index
  // of 5 or -1 is answered with false instead of reading outside the button state.
  EXPECT_FALSE(input.GetMouseButton(0));
  EXPECT_FALSE(input.GetMouseButton(5));
  EXPECT_FALSE(input.GetMouseButtonDown(-1));
  EXPECT_EQ(input.TouchCount(), 0);  // the mouse makes no touches here
}

// Keys follow the same edge rules as mouse buttons. The script is queued first, and each Step
// below moves to the next of its five frames.
TEST_F(InputTest, KeysDownHeldUp) {
  script.PushNextFrame({InputEvent::KeyDown(Key::Space), InputEvent::KeyDown(Key::R)});
  script.PushNextFrame({InputEvent::KeyDown(Key::Space)});  // repeat while held: nothing new
  script.PushNextFrame({InputEvent::KeyUp(Key::Space), InputEvent::KeyUp(Key::Escape)});
  script.PushNextFrame({InputEvent::KeyDown(Key::A), InputEvent::KeyUp(Key::A)});
  script.PushNextFrame({});
  Step();
  EXPECT_TRUE(input.GetKeyDown(Key::Space) && input.GetKey(Key::Space) && input.GetKeyDown(Key::R));
  Step();
  EXPECT_FALSE(input.GetKeyDown(Key::Space));
  EXPECT_TRUE(input.GetKey(Key::Space));
  Step();
  EXPECT_TRUE(input.GetKeyUp(Key::Space));
  EXPECT_FALSE(input.GetKey(Key::Space));
  EXPECT_FALSE(input.GetKeyUp(Key::Escape));  // was never down
  // Nothing releases R, so it stays held across frames while other keys change.
  EXPECT_TRUE(input.GetKey(Key::R));
  Step();
  EXPECT_TRUE(input.GetKeyDown(Key::A));
  // A went down and up in this frame, but only the press may show; the release is reported by the
  // next Step, from a frame with no events of its own.
  EXPECT_FALSE(input.GetKeyUp(Key::A));
  Step();
  EXPECT_TRUE(input.GetKeyUp(Key::A));
  EXPECT_FALSE(input.GetKey(Key::Unknown));
}

// Once focus is lost, the real releases may never arrive, so the one event has to let go of every
// held key, button and finger. Keys and buttons report a normal up edge, while the touch ends as
// Canceled so that it can't be taken for a finished tap.
TEST_F(InputTest, FocusLossEndsEverything) {
  script.PushNextFrame({InputEvent::KeyDown(Key::Left), InputEvent::MouseDown(0, {1, 1}),
                        ScriptedInput::TouchDown(4, {3, 3})});
  script.PushNextFrame({InputEvent::FocusLost()});
  script.PushNextFrame({});
  Step();
  Step();
  EXPECT_TRUE(input.GetKeyUp(Key::Left));
  EXPECT_TRUE(input.GetMouseButtonUp(0));
  // A focus event carries no finger position, so the touch is cancelled where it last stood, with
  // no movement.
  ExpectTouches(input, {{4, TouchPhase::Canceled, {3, 3}, {0, 0}}});
  Step();
  EXPECT_FALSE(input.GetKey(Key::Left));
  EXPECT_EQ(input.TouchCount(), 0);
}

// A Resize event replaces the size set by hand. Reset then clears touches, keys and the frame
// counter but keeps 1080 by 1920, because the window has not changed.
TEST_F(InputTest, ScreenSizeAndReset) {
  input.SetScreenSize(800, 600);
  script.PushNextFrame({InputEvent::Resize(1080, 1920), ScriptedInput::TouchDown(1, {1, 1}),
                        InputEvent::KeyDown(Key::Q)});
  Step();
  EXPECT_EQ(input.ScreenSize(), glm::ivec2(1080, 1920));
  EXPECT_EQ(input.FrameCount(), 1);
  input.Reset();
  EXPECT_EQ(input.TouchCount(), 0);
  EXPECT_FALSE(input.GetKey(Key::Q));
  EXPECT_EQ(input.FrameCount(), 0);
  EXPECT_EQ(input.ScreenWidth(), 1080);
}

// Push takes a frame number and accepts frames in any order; PushNextFrame appends after the last
// scripted frame. The frames here are 0, 2 and 3, so four polls return 1, 0, 1 and 1 events, and
// the gap at frame 1 is an empty poll, not the end.
TEST(ScriptedInput, DeliversEventsAtTheirFrames) {
  ScriptedInput script;
  script.Push(2, InputEvent::KeyDown(Key::B));
  script.Push(0, InputEvent::KeyDown(Key::A));
  script.PushNextFrame({InputEvent::KeyDown(Key::C)});  // after the last scripted: frame 3
  std::vector<InputEvent> out;
  std::vector<size_t> counts;
  while (!script.Finished()) {
    // Cleared before each poll so that the size counts one frame. After the loop it still holds
    // the last frame, which the check on Key::C reads.
    out.clear();
    script.Poll(out);
    counts.push_back(out.size());
  }
  EXPECT_EQ(counts, (std::vector<size_t>{1, 0, 1, 1}));
  EXPECT_EQ(out[0].key, Key::C);
  // Frames already polled go to the next one.
  script.Push(0, InputEvent::KeyDown(Key::D));
  out.clear();
  script.Poll(out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].key, Key::D);
  out.clear();
  script.Poll(out);  // past the end: nothing, no failure
  EXPECT_TRUE(out.empty());
}

// Each key's name must parse back to that key, up to Count, so a key added to the enum without a
// usable name fails here.
TEST(Keys, NamesRoundTrip) {
  for (int k = 1; k < static_cast<int>(Key::Count); ++k) {
    Key parsed = Key::Unknown;
    ASSERT_TRUE(platform::ParseKey(platform::KeyName(static_cast<Key>(k)), parsed)) << k;
    EXPECT_EQ(parsed, static_cast<Key>(k));
  }
  Key key = Key::Unknown;
  // Parsing ignores case, and a key can have more than one accepted name: "Enter" gives Return,
  // although only one name can come back from KeyName.
  EXPECT_TRUE(platform::ParseKey("SPACE", key));
  EXPECT_EQ(key, Key::Space);
  EXPECT_TRUE(platform::ParseKey("Enter", key));
  EXPECT_EQ(key, Key::Return);
  EXPECT_FALSE(platform::ParseKey("f13", key));
  EXPECT_FALSE(platform::ParseKey("", key));
  // Both failed parses above must leave the output alone, so the key still holds the last good
  // result.
  EXPECT_EQ(key, Key::Return);
}

// --- SDL translation ------------------------------------------------------------

namespace {

// SDL gives finger positions as fractions of the window, from 0 to 1 with y growing downwards, not
// as pixels. The touch ID defaults to an ordinary device; passing SDL_MOUSE_TOUCHID makes a finger
// that SDL derived from the mouse.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID touch = 1) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = touch;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

// Unlike fingers, mouse positions are whole window pixels. Passing SDL_TOUCH_MOUSEID as which
// marks a button event that SDL derived from a touch.
SDL_Event MouseButton(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  e.button.which = which;
  return e;
}

SDL_Event KeyEvent(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.repeat = repeat;
  return e;
}

// SDL packs many window changes into one event type and tells them apart by this inner code. The
// two data fields hold width and height for a size change.
SDL_Event Window(Uint8 event, int w = 0, int h = 0) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = event;
  e.window.data1 = w;
  e.window.data2 = h;
  return e;
}

}  // namespace

// SDL puts y = 0 at the top and the engine at the bottom, so both fingers and mouse are flipped,
// but by different formulas, because one is a fraction and the other a pixel index.
TEST(SdlInput, TranslatesEachKindWithFlippedY) {
  struct Case {
    const char* name;
    SDL_Event event;
    InputEventType type;
    int id;
    glm::vec2 position;
  };
  const int w = 400, h = 800;
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 10;
  motion.motion.y = 0;
  // For a finger, y is (1 - y) * h: 0.25 gives 0.75 * 800 = 600, and the top edge gives 800. For
  // the mouse it is h - 1 - y: row 799 gives 0 and row 0 gives 799. Buttons are renumbered as
  // well: left, right and middle become 0, 1 and 2.
  const Case cases[] = {
      {"finger down", Finger(SDL_FINGERDOWN, 5, 0.25f, 0.25f), InputEventType::FingerDown, 5, {100, 600}},
      {"finger move", Finger(SDL_FINGERMOTION, 5, 0.5f, 1.0f), InputEventType::FingerMove, 5, {200, 0}},
      {"finger up", Finger(SDL_FINGERUP, 5, 1.0f, 0.0f), InputEventType::FingerUp, 5, {400, 800}},
      {"left down", MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 3, 799), InputEventType::MouseDown, 0, {3, 0}},
      {"right up", MouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 3, 0), InputEventType::MouseUp, 1, {3, 799}},
      {"middle down", MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 0, 400), InputEventType::MouseDown, 2, {0, 399}},
      {"mouse move", motion, InputEventType::MouseMove, 0, {10, 799}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<InputEvent> out;
    ASSERT_TRUE(platform::TranslateSdlEvent(c.event, w, h, out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type, c.type);
    EXPECT_EQ(out[0].id, c.id);
    EXPECT_EQ(out[0].position, c.position);
  }
}

// The return value says whether the event was of an input kind, not whether it produced something.
// Nine calls return true, yet only four events are appended to the shared vector.
TEST(SdlInput, KeysWindowAndDroppedEvents) {
  std::vector<InputEvent> out;
  ASSERT_TRUE(platform::TranslateSdlEvent(KeyEvent(SDL_KEYDOWN, SDLK_r), 1, 1, out));
  ASSERT_TRUE(platform::TranslateSdlEvent(KeyEvent(SDL_KEYUP, SDLK_ESCAPE), 1, 1, out));
  ASSERT_TRUE(platform::TranslateSdlEvent(KeyEvent(SDL_KEYDOWN, SDLK_r, 1), 1, 1, out));  // repeat
  ASSERT_TRUE(platform::TranslateSdlEvent(KeyEvent(SDL_KEYDOWN, SDLK_PRINTSCREEN), 1, 1, out));
  ASSERT_TRUE(platform::TranslateSdlEvent(Window(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 360), 1, 1, out));
  ASSERT_TRUE(platform::TranslateSdlEvent(Window(SDL_WINDOWEVENT_FOCUS_LOST), 1, 1, out));
  // Synthesised duplicates and unmapped buttons are input, but yield nothing.
  ASSERT_TRUE(platform::TranslateSdlEvent(
      MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1, SDL_TOUCH_MOUSEID), 10, 10, out));
  // The mirror case, a finger made from the mouse. Letting either duplicate through would report
  // one press twice, as a touch and as a click.
  ASSERT_TRUE(platform::TranslateSdlEvent(Finger(SDL_FINGERDOWN, 1, 0, 0, SDL_MOUSE_TOUCHID), 10, 10, out));
  ASSERT_TRUE(platform::TranslateSdlEvent(MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 1, 1), 10, 10, out));
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].type, InputEventType::KeyDown);
  EXPECT_EQ(out[0].key, Key::R);
  EXPECT_EQ(out[1].type, InputEventType::KeyUp);
  EXPECT_EQ(out[1].key, Key::Escape);
  EXPECT_EQ(out[2].type, InputEventType::Resize);
  EXPECT_EQ(out[2].size, glm::ivec2(640, 360));
  EXPECT_EQ(out[3].type, InputEventType::FocusLost);

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  // False leaves the event to the caller, and the vector must not grow.
  EXPECT_FALSE(platform::TranslateSdlEvent(quit, 1, 1, out));
  EXPECT_FALSE(platform::TranslateSdlEvent(Window(SDL_WINDOWEVENT_EXPOSED), 1, 1, out));
  EXPECT_EQ(out.size(), 4u);
}

// Several SDL codes may share one key: keypad Enter counts as Return, and the Android back button
// as Escape. A code without a key gives Unknown.
TEST(SdlInput, KeyCodesMapToKeys) {
  const std::pair<SDL_Keycode, Key> cases[] = {
      {SDLK_a, Key::A},         {SDLK_z, Key::Z},          {SDLK_0, Key::Num0},
      {SDLK_9, Key::Num9},      {SDLK_F1, Key::F1},        {SDLK_F12, Key::F12},
      {SDLK_SPACE, Key::Space}, {SDLK_KP_ENTER, Key::Return}, {SDLK_LEFT, Key::Left},
      {SDLK_RCTRL, Key::RightCtrl}, {SDLK_AC_BACK, Key::Escape}, {SDLK_F13, Key::Unknown},
  };
  for (const auto& [code, key] : cases) EXPECT_EQ(platform::KeyFromSdl(code), key) << code;
}

TEST_F(InputTest, SdlTouchSequenceReachesInput) {
  // Down, motion and up of one SDL finger, one per frame, through the whole path.
  const SDL_Event sdl[] = {Finger(SDL_FINGERDOWN, 9, 0.5f, 0.5f), Finger(SDL_FINGERMOTION, 9, 0.75f, 0.5f),
                           Finger(SDL_FINGERUP, 9, 0.75f, 0.5f)};
  const TouchPhase phases[] = {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended};
  for (size_t i = 0; i < 3; ++i) {
    std::vector<InputEvent> events;
    // In a 200 by 100 window the finger starts at {100, 50} and moves to {150, 50}. The up comes
    // at the same place, so the last position is still {150, 50}.
    platform::TranslateSdlEvent(sdl[i], 200, 100, events);
    input.BeginFrame(events);
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, phases[i]);
  }
  EXPECT_EQ(input.GetTouch(0).position, glm::vec2(150, 50));
}

// Events posted into a real (offscreen) window's queue come back out of its
// pump as the same events: a test that plays through the window reaches the
// game exactly as a user's finger, mouse and keys would.
TEST(SdlInput, EventsPostedToTheWindowComeBackFromItsPump) {
  platform::DisplayOptions o;
  o.visible = false;
  o.width = 360;
  o.height = 640;
  std::unique_ptr<platform::Display> display = platform::Display::Open(o);
  if (!display) GTEST_SKIP() << "no window can be opened here";
  // Opening a window can queue events of its own, so the queue is emptied first; otherwise they
  // would mix with the posted ones.
  std::vector<InputEvent> drain;
  bool quit = false;
  display->PumpEvents(drain, quit);
  // Positions are built from the size the window really got, which may differ from the one asked
  // for.
  const float w = static_cast<float>(display->Width()), h = static_cast<float>(display->Height());
  const InputEvent posted[] = {
      InputEvent::FingerDown(0, {w * 0.5f, h * 0.25f}),
      InputEvent::FingerMove(0, {w * 0.75f, h * 0.25f}),
      InputEvent::FingerUp(0, {w * 0.75f, h * 0.3f}),
      InputEvent::FingerDown(3, {1, h - 1}),
      InputEvent::MouseMove({w * 0.2f, h * 0.9f}),
      InputEvent::MouseDown(0, {w * 0.2f, h * 0.9f}),
      InputEvent::MouseUp(0, {w * 0.2f, h * 0.9f}),
      InputEvent::MouseDown(1, {0, 0}),
      InputEvent::MouseUp(2, {w - 1, h - 1}),
      InputEvent::KeyDown(Key::Space),
      InputEvent::KeyUp(Key::Space),
      InputEvent::KeyDown(Key::Return),
      InputEvent::KeyDown(Key::Q),
      InputEvent::KeyUp(Key::F7),
  };
  for (const InputEvent& e : posted) ASSERT_TRUE(display->PostEvent(e)) << static_cast<int>(e.type);
  // Kinds only the window system makes are refused.
  EXPECT_FALSE(display->PostEvent(InputEvent::Resize(10, 10)));
  EXPECT_FALSE(display->PostEvent(InputEvent::FocusLost()));
  EXPECT_FALSE(display->PostEvent(InputEvent::FingerCancel(0, {1, 1})));
  EXPECT_FALSE(display->PostEvent(InputEvent::KeyDown(Key::Unknown)));

  std::vector<InputEvent> out;
  display->PumpEvents(out, quit);
  EXPECT_FALSE(quit);
  std::vector<InputEvent> got;  // the window may add events of its own (focus, size)
  for (const InputEvent& e : out)
    if (e.type != InputEventType::Resize && e.type != InputEventType::FocusLost) got.push_back(e);
  ASSERT_EQ(got.size(), std::size(posted));
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].type, posted[i].type);
    EXPECT_EQ(got[i].id, posted[i].id);
    EXPECT_EQ(got[i].key, posted[i].key);
    // A pixel of slack, because fingers pass through SDL as fractions of the window and mouse
    // positions as whole pixels, so a position can come back slightly rounded.
    EXPECT_NEAR(got[i].position.x, posted[i].position.x, 1.f);
    EXPECT_NEAR(got[i].position.y, posted[i].position.y, 1.f);
  }
}

// The round trip holds only from key to code and back. The other way it can't, as two codes may
// map to one key, so SdlFromKey has to pick one that KeyFromSdl knows.
TEST(SdlInput, EveryKeyMakesTheSdlCodeThatTranslatesBackToIt) {
  for (int k = static_cast<int>(Key::Unknown) + 1; k < static_cast<int>(Key::Count); ++k) {
    const Key key = static_cast<Key>(k);
    const SDL_Keycode code = platform::SdlFromKey(key);
    EXPECT_NE(code, SDLK_UNKNOWN) << platform::KeyName(key);
    EXPECT_EQ(platform::KeyFromSdl(code), key) << platform::KeyName(key);
  }
  EXPECT_EQ(platform::SdlFromKey(Key::Unknown), SDLK_UNKNOWN);
}
