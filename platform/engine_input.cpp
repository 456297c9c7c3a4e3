// Input polling stage of the frame (filled in with the input module).
#include "platform/engine.h"

namespace platform {
void Engine::PollInput() {}
}  // namespace platform
