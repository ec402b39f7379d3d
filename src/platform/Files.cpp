#include "platform/Files.h"

#include <sys/stat.h>

namespace platform {

// An empty path or a failed stat counts as "no".
bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool MakeOwnerWritable(const std::string& path) {
  struct stat info {};
  // A missing file or one that is already writable counts as success. The chmod keeps every other
  // mode bit.
  if (::stat(path.c_str(), &info) != 0 || (info.st_mode & S_IWUSR) != 0) return true;
  return ::chmod(path.c_str(), info.st_mode | S_IWUSR) == 0;
}

}  // namespace platform
