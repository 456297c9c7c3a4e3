#include "platform/base/file_replace.h"

#include <filesystem>
#include <fstream>

namespace platform {

bool ReplaceFile(const std::string& path, const std::function<void(std::ostream&)>& write, std::string& error) {
  const std::string temp = path + ".part";
  std::error_code ec;
  {
    std::ofstream f(temp, std::ios::binary | std::ios::trunc);
    if (f) write(f);
    f.flush();
    if (!f) {
      std::filesystem::remove(temp, ec);
      return error = "cannot write " + temp, false;
    }
  }
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return error = "cannot write " + path, false;
  }
  return true;
}

}  // namespace platform
