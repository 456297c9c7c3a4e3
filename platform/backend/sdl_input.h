// Translation of SDL2 events into the engine's raw input events. Called by
// the window's event pump for every event it takes; the collected events go
// to Input::BeginFrame once per frame.
//
// Positions become window pixels with the origin at the bottom-left (finger
// coordinates arrive normalised, mouse coordinates top-left). Mouse events
// that SDL synthesises from touches, and touches it synthesises from the
// mouse, are dropped, so each physical action arrives once, in its own kind.
// Mouse buttons: left = 0, right = 1, middle = 2. Keys by their meaning on
// the current layout (the key labelled R is Key::R). Key repeats are dropped.
// Losing focus or going to the background ends all touches and releases.
#pragma once
#include <SDL2/SDL.h>  // backend header: SDL types are its interface

#include <vector>

#include "platform/input/input.h"

namespace platform {

// Appends the events `e` stands for to `out`; true when `e` is an input
// event (even when it yields nothing, such as a key repeat), false when it is
// none of input's business.
bool TranslateSdlEvent(const SDL_Event& e, int windowWidth, int windowHeight,
                       std::vector<InputEvent>& out);

// The engine key of an SDL key code; Key::Unknown for keys not in the set.
Key KeyFromSdl(SDL_Keycode code);
// The SDL key code TranslateSdlEvent turns into `key`; SDLK_UNKNOWN for Unknown.
SDL_Keycode SdlFromKey(Key key);

// The SDL event a window system would deliver for `e` (window pixels,
// bottom-left origin, as TranslateSdlEvent gives them), so that the event
// translates back to `e`: the inverse of TranslateSdlEvent for touches
// (down, move, up), mouse buttons and moves, and keys. False for the other
// kinds (a cancelled touch, resize, focus), which only the window system
// makes.
bool MakeSdlEvent(const InputEvent& e, int windowWidth, int windowHeight, uint32_t windowId, SDL_Event& out);

}  // namespace platform
