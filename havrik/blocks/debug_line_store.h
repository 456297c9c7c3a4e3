// The store that debug drawing fills: the engine layer's debug lines, which
// the renderer draws over the scene when one is present. Kept under this
// name for the framework's code.
#pragma once
#include "platform/core/debug_lines.h"

namespace havrik {

using DebugLineStore = platform::DebugLines;

}  // namespace havrik
