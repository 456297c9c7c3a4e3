// How many drawing-buffer pixels the browser display gives each CSS pixel:
// the device's ratio up to a cap (a phone at three device pixels per CSS
// pixel costs nine times the pixels of one at one, for a picture that
// looks hardly sharper), lowered step by step while frames come too late
// and raised again when they have come on time for a while. A level that
// was too slow once is tried again only after a longer wait, so the ratio
// does not swing between two levels. Plain values in, a ratio out, so it
// builds and is tested on the desktop too (web_display.cpp uses it).
#pragma once

namespace platform {

struct RenderScaleSettings {
  double maxRatio = 2.0;    // the cap on the device's own ratio
  double minRatio = 1.0;    // never fewer pixels than CSS pixels
  double step = 0.85;       // a lowering multiplies the ratio by this
  double slowMs = 22.0;     // a frame interval above this is late (under ~45 fps)
  double onTimeMs = 18.5;   // below this it is on time (a 60 Hz screen's frame and some)
  int window = 30;          // frames judged together
  double raiseAfterS = 4.0; // on time for this long: try one step up
};

class RenderScale {
 public:
  RenderScale(double deviceRatio, RenderScaleSettings settings = {});

  // The ratio to draw at now.
  double Ratio() const { return ratio_; }
  // One frame's interval (ms since the previous one); true when the ratio
  // changed. Intervals over a second (a hidden page, a debugger) are not
  // judged.
  bool Frame(double intervalMs);
  // The device's ratio changed (a window moved to another screen).
  void SetDeviceRatio(double deviceRatio);

 private:
  double Top() const;
  RenderScaleSettings s_;
  double device_ = 1;
  double ratio_ = 1;
  int frames_ = 0;
  double sumMs_ = 0;
  double onTimeS_ = 0;
  double tooSlowAt_ = 0;  // the lowest ratio found too slow (0: none); raising stops below it for a while
  double waitS_ = 0;      // how long to stay below it
  double raisedTo_ = 0;   // the level of the last raise, while it lasts
};

}  // namespace platform
