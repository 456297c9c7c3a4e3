#include "platform/base/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

namespace platform {
namespace {

std::string ErrnoText() { return std::strerror(errno); }

bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISCHR(mode)) return "a character device";
  return "not a regular file";
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool WriteInPlace(const std::string& path, const std::string& text, std::string& error) {
  // No O_CREAT and no O_TRUNC: only the device that is already there.
  int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return error = "cannot write " + path + ": " + ErrnoText(), false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
    ::close(fd);
    return error = "cannot write " + path + ": it changed while being opened", false;
  }
  bool ok = WriteAll(fd, text);
  std::string why = ok ? "" : ErrnoText();
  ::close(fd);
  if (!ok) return error = "cannot write " + path + ": " + why, false;
  return true;
}

}  // namespace

bool ReplaceFileText(const std::string& requested, const std::string& text, std::string& error, Devices devices,
                     unsigned newFileMode) {
  if (requested.empty()) return error = "cannot write a file with an empty name", false;
  std::string path = requested;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // The link stays; what it points at is replaced (or refused below).
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) path = resolved;
  }
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISCHR(st.st_mode) && devices == Devices::WriteInPlace) return WriteInPlace(path, text, error);
    if (!S_ISREG(st.st_mode))
      return error = "cannot write " + requested + ": it is " + KindOf(st.st_mode) + ", not a regular file", false;
  } else if (errno != ENOENT) {
    return error = "cannot write " + requested + ": " + ErrnoText(), false;
  }

  std::string pattern = path + ".part-XXXXXX";
  std::vector<char> temp(pattern.begin(), pattern.end());
  temp.push_back('\0');
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return error = "cannot write " + requested + ": cannot create a file beside it: " + ErrnoText(), false;
  const std::string tempPath(temp.data());
  // mkstemp makes the file private; a written file is as readable as any.
  ::fchmod(fd, S_ISREG(st.st_mode) ? (st.st_mode & 07777) : static_cast<mode_t>(newFileMode & 07777));
  bool ok = WriteAll(fd, text);
  std::string why = ok ? "" : ErrnoText();
  if (ok && ::fsync(fd) != 0 && errno != EINVAL) ok = false, why = "sync failed: " + ErrnoText();
  if (::close(fd) != 0 && ok) ok = false, why = "close failed: " + ErrnoText();
  if (ok && ::rename(tempPath.c_str(), path.c_str()) != 0) ok = false, why = ErrnoText();
  if (!ok) {
    ::unlink(tempPath.c_str());
    return error = "cannot write " + requested + ": " + why, false;
  }
  // The rename is durable only once the folder entry is on disk too.
  int dirFd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

bool ReplaceFile(const std::string& path, const std::function<void(std::ostream&)>& write, std::string& error,
                 Devices devices) {
  std::ostringstream out;
  write(out);
  if (!out) return error = "cannot write " + path + ": the text could not be made", false;
  return ReplaceFileText(path, out.str(), error, devices);
}

bool AppendToFile(const std::string& path, const std::string& text, std::string& error) {
  if (path.empty()) return error = "cannot write a file with an empty name", false;
  // O_NONBLOCK: a FIFO with no reader fails at once instead of hanging.
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd < 0) return error = "cannot write " + path + ": " + ErrnoText(), false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    std::string kind = ::fstat(fd, &st) == 0 ? KindOf(st.st_mode) : "not a regular file";
    ::close(fd);
    return error = "cannot write " + path + ": it is " + kind + ", not a regular file", false;
  }
  bool ok = WriteAll(fd, text);
  std::string why = ok ? "" : ErrnoText();
  if (::close(fd) != 0 && ok) ok = false, why = ErrnoText();
  if (!ok) return error = "cannot write " + path + ": " + why, false;
  return true;
}

}  // namespace platform
