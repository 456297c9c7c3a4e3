// SaveFrameScreenshot: the last rendered frame, read back through the active
// render device, written as an opaque PNG. Shared by every display backend.
#pragma once
#include <string>

namespace platform {

// False (with one logged error) when no frame has been rendered yet or the
// file cannot be written.
bool SaveFrameScreenshot(const std::string& path);

}  // namespace platform
