// Input state from raw events. The only subtle part is keeping every phase
// visible for at least one frame: an event that would overwrite a phase the
// game has not seen yet (a lift on the frame of the press, a new press on
// the frame of the lift) waits for the next frame, together with every
// later event of the same finger, button or key so their order holds.
#include "platform/input/input.h"

#include <algorithm>
#include <cctype>
#include <string>

#include <glm/common.hpp>

namespace platform {
namespace {

// Turns raw events into the state the game reads during a frame. BeginFrame clears the one-frame
// flags, replays the events carried over from last frame ahead of the new ones through Apply, and
// rebuilds the touch list from the fingers. Apply returns false for an event that must wait, and
// BeginFrame then stores it in carried_. ScriptedInput supplies events from a list indexed by
// frame number, and the key table serves name lookups in both directions.
constexpr const char* kKeyNames[] = {
    "",
    "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
    "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "space", "return", "escape", "backspace", "tab",
    "left", "right", "up", "down",
    "left shift", "right shift", "left ctrl", "right ctrl", "left alt", "right alt",
    "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12",
};
// The table is indexed by the value of Key, so its order must follow the enum. This check catches
// a missing or extra name, but not two that are swapped.
static_assert(std::size(kKeyNames) == static_cast<size_t>(Key::Count), "one name per key");

size_t KeyIndex(Key key) { return static_cast<size_t>(key); }
bool ValidKey(Key key) { return key != Key::Unknown && KeyIndex(key) < KeyIndex(Key::Count); }

}  // namespace

const char* KeyName(Key key) {
  return KeyIndex(key) < KeyIndex(Key::Count) ? kKeyNames[KeyIndex(key)] : "";
}

bool ParseKey(std::string_view name, Key& out) {
  std::string folded;
  // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned char
  // first.
  for (char c : name) folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (folded == "enter") folded = "return";
  // Starting at 1 means Unknown is never a parse result.
  for (size_t i = 1; i < KeyIndex(Key::Count); ++i) {
    if (folded == kKeyNames[i]) {
      out = static_cast<Key>(i);
      return true;
    }
  }
  return false;
}

// --- ScriptedInput ------------------------------------------------------------

void ScriptedInput::Push(int frame, const InputEvent& event) {
  // A frame already polled can no longer be delivered; the next one is the
  // closest to what was meant.
  frame = std::max(frame, polled_);
  if (static_cast<size_t>(frame) >= frames_.size()) frames_.resize(static_cast<size_t>(frame) + 1);
  frames_[static_cast<size_t>(frame)].push_back(event);
  lastFrame_ = std::max(lastFrame_, frame);
}

void ScriptedInput::PushNextFrame(const std::vector<InputEvent>& events) {
  // With lastFrame_ 4 and polled_ 2 the events go to frame 5; with lastFrame_ 2 and polled_ 5 they
  // also go to frame 5, since frames 3 and 4 have already been polled.
  const int frame = std::max(lastFrame_ + 1, polled_);
  if (static_cast<size_t>(frame) >= frames_.size()) frames_.resize(static_cast<size_t>(frame) + 1);
  auto& slot = frames_[static_cast<size_t>(frame)];
  slot.insert(slot.end(), events.begin(), events.end());
  // Set for an empty list too, so Finished stays false until that quiet frame has been polled.
  lastFrame_ = frame;
}

void ScriptedInput::Poll(std::vector<InputEvent>& out) {
  if (static_cast<size_t>(polled_) < frames_.size()) {
    auto& slot = frames_[static_cast<size_t>(polled_)];
    out.insert(out.end(), slot.begin(), slot.end());
    // Only the contents are released; the slot itself stays, because frames are found by index.
    slot.clear();
    slot.shrink_to_fit();
  }
  // Counts on past the end of the script, so a later Push for an old frame lands on the next poll.
  ++polled_;
}

std::vector<InputEvent> ScriptedInput::Click(glm::vec2 pos) {
  return {InputEvent::MouseMove(pos), InputEvent::MouseDown(0, pos), InputEvent::MouseUp(0, pos)};
}

// --- Input --------------------------------------------------------------------

Input& Input::Current() {
  static Input input;
  return input;
}

void Input::Reset() {
  // Assigning a fresh Input keeps the object's address, so references from Current stay valid. The
  // values the display set are saved around it; fingerSeen_ is not and starts again as false.
  const glm::ivec2 size = screenSize_;
  const bool touch = touchScreen_;
  const Insets safe = safeArea_;
  *this = Input();
  screenSize_ = size;
  touchScreen_ = touch;
  safeArea_ = safe;
}

void Input::BeginFrame(InputSource& source) {
  std::vector<InputEvent> events;
  source.Poll(events);
  BeginFrame(events);
}

// The pointer leads into fingers_ and is good only until a finger is added or erased.
Input::Finger* Input::FindFinger(int id) {
  for (Finger& f : fingers_)
    if (f.id == id) return &f;
  return nullptr;
}

bool Input::ApplyButton(ButtonState& b, bool press) {
  // Once one event of this button waits, later ones must wait too, or a release could overtake its
  // press. BeginFrame clears the flag.
  if (b.deferred) return false;
  if (press) {
    if (b.held) return true;  // a repeat, or a lost release: already down
    if (b.up) {
      b.deferred = true;
      return false;
    }
    b.held = b.down = true;
  } else {
    if (!b.held) return true;  // never pressed (or released already)
    // Down and up in one frame: the press sets held and down, the release is carried, and the next
    // frame clears held and sets up.
    if (b.down) {
      b.deferred = true;
      return false;
    }
    b.held = false;
    b.up = true;
  }
  return true;
}

bool Input::Apply(const InputEvent& e) {
  switch (e.type) {
    case InputEventType::FingerDown: {
      fingerSeen_ = true;
      Finger* f = FindFinger(e.id);
      if (!f) {
        fingers_.push_back(Finger{e.id, e.position, e.position, true, false, false, false});
        return true;
      }
      if (f->deferred) return false;
      // The lifted finger keeps its entry until the next BeginFrame erases it. The carried press
      // then finds no entry and adds a new finger at the end of the list.
      if (f->ended || f->canceled) {
        f->deferred = true;
        return false;
      }
      f->position = e.position;  // its lift was lost; carry on as a move
      return true;
    }
    case InputEventType::FingerMove: {
      Finger* f = FindFinger(e.id);
      // A finger that is not tracked, for instance one already cancelled by a focus loss, is
      // ignored; true means the event is used up, not that it changed anything.
      if (!f) return true;
      if (f->deferred) return false;
      if (!f->ended && !f->canceled) f->position = e.position;
      return true;
    }
    case InputEventType::FingerUp:
    case InputEventType::FingerCancel: {
      Finger* f = FindFinger(e.id);
      if (!f) return true;
      if (f->deferred) return false;
      if (f->ended || f->canceled) return true;
      // A lift or cancel in the frame of the press waits, so began and ended are never both set.
      if (f->began) {
        f->deferred = true;
        return false;
      }
      f->position = e.position;
      (e.type == InputEventType::FingerUp ? f->ended : f->canceled) = true;
      return true;
    }
    case InputEventType::MouseDown:
    case InputEventType::MouseUp: {
      // Checked before the id is used as an index into mouse_; an unknown button is dropped and
      // leaves the pointer where it was.
      if (e.id < 0 || e.id >= kMouseButtons) return true;
      if (!ApplyButton(mouse_[static_cast<size_t>(e.id)], e.type == InputEventType::MouseDown))
        return false;
      mousePosition_ = e.position;
      return true;
    }
    case InputEventType::MouseMove:
      mousePosition_ = e.position;
      return true;
    case InputEventType::KeyDown:
    case InputEventType::KeyUp:
      if (!ValidKey(e.key)) return true;
      return ApplyButton(keys_[KeyIndex(e.key)], e.type == InputEventType::KeyDown);
    case InputEventType::Resize:
      screenSize_ = glm::max(e.size, glm::ivec2(0));
      return true;
    case InputEventType::FocusLost:
      return true;  // expanded by BeginFrame
  }
  return true;
}

void Input::BeginFrame(const std::vector<InputEvent>& events) {
  ++frames_;
  // Last frame's lifted fingers have been seen once; they go now.
  fingers_.erase(std::remove_if(fingers_.begin(), fingers_.end(),
                                [](const Finger& f) { return f.ended || f.canceled; }),
                 fingers_.end());
  // The positions are recorded before any event is applied, so the change reported later covers
  // the whole frame, however many moves arrive. ended and canceled need no reset, as fingers with
  // either were just erased.
  for (Finger& f : fingers_) {
    f.began = f.deferred = false;
    f.lastFramePosition = f.position;
  }
  for (ButtonState& b : mouse_) b.down = b.up = b.deferred = false;
  for (ButtonState& b : keys_) b.down = b.up = b.deferred = false;

  std::vector<InputEvent> pending;
  // The swap empties carried_, so events deferred again can be added to it while pending is being
  // read. Old events go first to keep their order.
  pending.swap(carried_);
  pending.insert(pending.end(), events.begin(), events.end());
  auto applyOrCarry = [this](const InputEvent& e) {
    if (!Apply(e)) carried_.push_back(e);
  };
  for (const InputEvent& e : pending) {
    if (e.type != InputEventType::FocusLost) {
      applyOrCarry(e);
      continue;
    }
    // Losing focus means no further lifts or releases will arrive: end
    // everything now, each through the usual rules.
    std::vector<InputEvent> releases;
    // The releases are listed before any is applied, since applying them changes the flags tested
    // here. If a lift is already waiting, the cancel queues behind it and is ignored next frame,
    // because the finger has ended by then.
    for (const Finger& f : fingers_)
      if (!f.ended && !f.canceled) releases.push_back(InputEvent::FingerCancel(f.id, f.position));
    for (int b = 0; b < kMouseButtons; ++b)
      if (mouse_[static_cast<size_t>(b)].held) releases.push_back(InputEvent::MouseUp(b, mousePosition_));
    for (size_t k = 1; k < keys_.size(); ++k)
      if (keys_[k].held) releases.push_back(InputEvent::KeyUp(static_cast<Key>(k)));
    for (const InputEvent& r : releases) applyOrCarry(r);
  }

  touches_.clear();
  for (const Finger& f : fingers_) {
    Touch t;
    t.fingerId = f.id;
    t.position = f.position;
    // A finger going from (100, 50) to (104, 50) gives (4, 0) and Moved; one that returns to its
    // starting point within the frame reads Stationary.
    t.deltaPosition = f.began ? glm::vec2(0.0f) : f.position - f.lastFramePosition;
    if (f.began) t.phase = TouchPhase::Began;
    else if (f.canceled) t.phase = TouchPhase::Canceled;
    else if (f.ended) t.phase = TouchPhase::Ended;
    else if (t.deltaPosition != glm::vec2(0.0f)) t.phase = TouchPhase::Moved;
    else t.phase = TouchPhase::Stationary;
    touches_.push_back(t);
  }
}

// The range test comes first, so a bad button number gives false instead of reading outside
// mouse_.
bool Input::GetMouseButtonDown(int button) const {
  return button >= 0 && button < kMouseButtons && mouse_[static_cast<size_t>(button)].down;
}
bool Input::GetMouseButton(int button) const {
  return button >= 0 && button < kMouseButtons && mouse_[static_cast<size_t>(button)].held;
}
bool Input::GetMouseButtonUp(int button) const {
  return button >= 0 && button < kMouseButtons && mouse_[static_cast<size_t>(button)].up;
}
// ValidKey keeps Unknown and values from Count upwards from reaching the array.
bool Input::GetKeyDown(Key key) const { return ValidKey(key) && keys_[KeyIndex(key)].down; }
bool Input::GetKey(Key key) const { return ValidKey(key) && keys_[KeyIndex(key)].held; }
bool Input::GetKeyUp(Key key) const { return ValidKey(key) && keys_[KeyIndex(key)].up; }

}  // namespace platform
