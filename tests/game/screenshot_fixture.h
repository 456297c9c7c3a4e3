// A screenshot of a running engine as a player sees it: the next frame drawn
// in a hidden window, read back as a picture, with where each shown text
// stood. RS_E2E_KEEP=<folder> keeps a copy of each as <name>.png.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "e2e_pictures.h"
#include "platform/render/display.h"
#include "platform/core/engine.h"
#include "platform/render/render_system.h"

namespace e2e {

struct Screenshot {
  std::unique_ptr<Picture> picture;
  std::map<std::string, Readout> texts;
};

// Runs one frame of 1/60 s with a hidden window attached and keeps what it
// drew in `shot`. A window that does not open, a frame not saved or a
// picture not read back fail the test (call it under
// ASSERT_NO_FATAL_FAILURE).
inline void TakeScreenshot(platform::Engine& engine, const std::string& name, Screenshot& shot) {
  platform::DisplayOptions options;
  options.visible = false;
  std::unique_ptr<platform::Display> display = platform::Display::Open(options);
  ASSERT_NE(display, nullptr);
  platform::RenderSystem& render = engine.System<platform::RenderSystem>();
  render.AttachDisplay(display.get());
  engine.Frame(1.f / 60.f);
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("rs_e2e_" + name + "_" + std::to_string(::getpid()) + ".png");
  const bool saved = display->SaveScreenshot(file.string());
  shot.texts = Readouts(engine, glm::vec2(display->Width(), display->Height()));
  render.AttachDisplay(nullptr);
  ASSERT_TRUE(saved);
  shot.picture = std::make_unique<Picture>(file.string());
  if (const char* keep = std::getenv("RS_E2E_KEEP"))
    std::filesystem::copy_file(file, std::filesystem::path(keep) / (name + ".png"),
                               std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove(file);
  ASSERT_TRUE(shot.picture->Ok());
}

}  // namespace e2e
