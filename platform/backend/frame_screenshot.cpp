#include "platform/backend/frame_screenshot.h"

#include <cstdint>
#include <string>
#include <vector>

#include <stb_image_write.h>

#include "platform/base/file_replace.h"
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
  // Encoded in memory, then written through the shared writer: a whole
  // picture or none, and a path that is no regular file is never replaced
  // (a device the user named is written in place).
  std::string png;
  auto append = [](void* out, void* data, int size) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(data), static_cast<size_t>(size));
  };
  if (!stbi_write_png_to_func(append, &png, w, h, 4, rgba.data(), w * 4)) {
    Log::Error("Screenshot: cannot encode the frame for '" + path + "'");
    return false;
  }
  std::string error;
  if (!ReplaceFileText(path, png, error, Devices::WriteInPlace)) {
    Log::Error("Screenshot: " + error);
    return false;
  }
  return true;
}

}  // namespace platform
