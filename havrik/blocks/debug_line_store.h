// DebugLineStore: the list of debug lines (world-space segments with a
// colour and a lifetime in game time) that debug drawing fills and that a
// renderer, when one is present, draws each frame in development builds.
// One per engine, made on first use (engine.System<DebugLineStore>()).
// Lines are dropped at the start of the frame in which their time is up.
#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "platform/color.h"
#include "platform/engine.h"
#include "platform/engine_system.h"

namespace havrik {

class DebugLineStore : public platform::EngineSystem {
 public:
  struct Line {
    glm::vec3 from;
    glm::vec3 to;
    platform::Color color;
    double expires;  // game time
  };

  explicit DebugLineStore(platform::Engine& engine) : engine_(engine) {}

  void Add(const glm::vec3& from, const glm::vec3& to, const platform::Color& color, float duration) {
    lines_.push_back({from, to, color, engine_.GetTime().GameTime() + static_cast<double>(duration)});
  }
  const std::vector<Line>& Lines() const { return lines_; }
  void Clear() { lines_.clear(); }

  void BeginFrame() override {
    const double now = engine_.GetTime().GameTime();
    std::erase_if(lines_, [now](const Line& l) { return l.expires <= now; });
  }

 private:
  platform::Engine& engine_;
  std::vector<Line> lines_;
};

}  // namespace havrik
