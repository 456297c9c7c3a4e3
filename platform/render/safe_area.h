// Fits an interface element's rectangle to the part of the screen a phone
// leaves clear (Input::SafeAreaInsets: the notch, the status bar, rounded
// corners, the home indicator), or, below such an element, back to the
// whole screen (a backdrop that should reach under the notch while the
// controls on it stay clear).
//
// Only the element's anchors are set, before the frame's layout: `Inside`
// anchors it to its parent's rectangle less the insets (for an element
// whose parent spans the screen), `WholeScreen` to its parent's rectangle
// plus the insets (for an element below an `Inside` one). Its sizeDelta and
// anchoredPosition stay as they are, so a parent or the element itself
// may still be moved (the debug panel slides the interface aside), and
// every child anchored to its edges keeps clear of the insets. On a screen
// without insets both fill the parent. `InsideSides` sets only the
// horizontal anchors, as `Inside` would: for a strip across a full-screen
// card (a title) that keeps its own vertical place and stays clear of a
// notch at the side.
#pragma once
#include "platform/object/component.h"
#include "platform/object/fields.h"

namespace platform {

enum class SafeAreaFit { Inside = 0, WholeScreen = 1, InsideSides = 2 };

class SafeArea : public Component {
  RS_OBJECT(SafeArea, Component)

 public:
  SafeAreaFit fit = SafeAreaFit::Inside;

  void VisitFields(FieldVisitor& v) override;
  void OnEnable() override { Apply(); }
  void Update() override { Apply(); }
  void LateUpdate() override { Apply(); }
  // Sets the anchors for the current screen and insets.
  void Apply();
};

}  // namespace platform

RS_ENUM_NAMES(platform::SafeAreaFit, {"Inside", 0}, {"WholeScreen", 1}, {"InsideSides", 2});
