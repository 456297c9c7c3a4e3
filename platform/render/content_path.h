// Resolves a designer's file path against the content folder of the
// current engine (absolute paths are kept as they are).
#pragma once
#include <string>

namespace platform {

std::string ResolveContentPath(const std::string& path);

}  // namespace platform
