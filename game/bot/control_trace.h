// ControlTrace (--trace-controls): one line on standard output each time an
// on-screen control of the flow shows or goes, with where a player would
// press it, and one each time a ball starts rolling:
//
//   control: PLAY shown at 270 705
//   control: PLAY gone
//   rolling: level 1, try 0
//
// Controls are PLAY, TRY AGAIN (the lose screen's), TRY AGAIN IN PLAY and
// CONTINUE; the point is the centre of the button's face in screen pixels
// from the top-left corner (in a page, canvas pixels: CSS pixels times the
// device pixel ratio). For testers and for tests that press controls from
// outside the game (a browser's touch events), as a player does.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/app/runner.h"

namespace game {

class ControlTrace : public platform::RunExtension {
 public:
  int ParseOption(const std::vector<std::string>& args, size_t& i, std::string& error) override;
  std::string Usage() const override { return "          [--trace-controls]"; }
  std::string Help() const override;
  void AfterFrame(platform::Engine& engine, long frame) override;

  bool enabled = false;

 private:
  std::array<bool, 4> shown_{};
  uint64_t ball_ = 0;
};

}  // namespace game
