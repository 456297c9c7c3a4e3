// ReplaceFile: writes a whole file so that a reader sees either the old
// contents or the new ones, never a half-written file. The text goes to
// "<path>.part" first, which is renamed over `path` once fully written;
// on failure the partial file is removed, `path` is left as it was, and
// `error` names the file that could not be written.
#pragma once
#include <functional>
#include <ostream>
#include <string>

namespace platform {

bool ReplaceFile(const std::string& path, const std::function<void(std::ostream&)>& write, std::string& error);

}  // namespace platform
