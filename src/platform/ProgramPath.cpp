/*
 * Finds the executable through /proc/self/exe and the current directory through getcwd, growing
 * each buffer until the path fits.
 */
#include "platform/ProgramPath.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace platform {

std::string ExecutablePath() {
  std::vector<char> buf(PATH_MAX);
  for (;;) {
    // readlink truncates silently and adds no terminator. A result that fills the whole buffer may
    // be cut, so the buffer doubles and the call is retried.
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) throw std::system_error(errno, std::generic_category(), "readlink /proc/self/exe");
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

std::string ProgramDirOf(const std::string& executablePath) {
  const auto slash = executablePath.rfind('/');
  // A bare file name without a slash means the current directory.
  if (slash == std::string::npos) return "./";
  return executablePath.substr(0, slash + 1);
}

std::string CurrentDir() {
  std::vector<char> buf(PATH_MAX);
  // ERANGE means only that the buffer was too small; any other error raises.
  while (getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) throw std::system_error(errno, std::generic_category(), "getcwd");
    buf.resize(buf.size() * 2);
  }
  return std::string(buf.data());
}

}  // namespace platform
