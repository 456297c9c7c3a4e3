// Debug lines: world-space segments with a colour and a lifetime in scaled
// game time, filled by debug drawing and drawn by the renderer (when one is
// present) over the scene each frame. One store per engine, made on first
// use: engine.System<DebugLines>(). A line lives until the start of the
// first frame at which its time is up; a zero lifetime shows it for the
// frame in which it was added.
#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "platform/base/color.h"
#include "platform/core/engine.h"
#include "platform/core/engine_system.h"

namespace platform {

class DebugLines : public EngineSystem {
 public:
  struct Line {
    glm::vec3 from;
    glm::vec3 to;
    Color color;
    double expires;  // game time
  };

  explicit DebugLines(Engine& engine) : engine_(engine) {}

  void Add(const glm::vec3& from, const glm::vec3& to, const Color& color, float duration) {
    lines_.push_back({from, to, color, engine_.GetTime().GameTime() + static_cast<double>(duration)});
  }
  const std::vector<Line>& Lines() const { return lines_; }
  void Clear() { lines_.clear(); }

  void BeginFrame() override {
    const double now = engine_.GetTime().GameTime();
    std::erase_if(lines_, [now](const Line& l) { return l.expires <= now; });
  }

 private:
  Engine& engine_;
  std::vector<Line> lines_;
};

}  // namespace platform
