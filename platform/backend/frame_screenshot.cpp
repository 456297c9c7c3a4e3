#include "platform/backend/frame_screenshot.h"

#include <cstdint>
#include <vector>

#include <stb_image_write.h>

#include "platform/base/log.h"
#include "platform/render/detail/render_device.h"

namespace platform {

bool SaveFrameScreenshot(const std::string& path) {
  gpu::RenderDevice* device = gpu::ActiveDevice();
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  if (!device || !device->ReadFrame(rgba, w, h)) {
    Log::Error("Screenshot: no frame has been rendered yet");
    return false;
  }
  // The frame is opaque; a stray alpha from blending must not make the PNG see-through.
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  if (!stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4)) {
    Log::Error("Screenshot: cannot write '" + path + "'");
    return false;
  }
  return true;
}

}  // namespace platform
