// Project-wide settings from content/project.json: the 32 layer names, the
// tags, the clocks, the scenes to run, and raw sections that the physics and
// rendering layers read for themselves ("physics", "render").
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

struct ProjectSettings {
  // The largest project.json read, and the most fixed steps a frame may owe
  // (a frame of more would stall the loop rather than catch up).
  static constexpr std::uintmax_t kMaxSettingsBytes = 4u * 1024 * 1024;
  static constexpr int kMaxFixedStepsPerFrame = 1000;

  std::array<std::string, 32> layers{};
  std::vector<std::string> tags;
  float fixedDeltaTime = 0.02f;
  float maximumDeltaTime = 1.f / 3.f;
  int maxFixedStepsPerFrame = 8;
  int targetFrameRate = 60;
  std::string loadingScene;
  std::string playScene;
  std::string appName = "rollsmash";
  nlohmann::json raw = nlohmann::json::object();

  // Defaults: layer 0 "Default", nothing else named.
  ProjectSettings();
  // -1 when no layer has this name.
  int LayerIndex(std::string_view name) const;
  const nlohmann::json& Section(std::string_view name) const;

  // Reads the file; false (with the error in `error`, naming file and field)
  // when it is malformed. A missing file is not an error here: callers decide.
  static bool Load(const std::string& path, ProjectSettings& out, std::string& error);
};

}  // namespace platform
