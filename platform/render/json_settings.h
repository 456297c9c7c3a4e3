// Reads the render settings from a JSON object (project.json's "render"
// section) through their declared fields.
#pragma once
#include <string>

#include <nlohmann/json.hpp>

#include "platform/scene/project_settings.h"
#include "platform/render/render_settings.h"

namespace platform {

bool ReadRenderSettings(const nlohmann::json& section, const ProjectSettings& project, RenderSettings& out,
                        std::string& error);

}  // namespace platform
