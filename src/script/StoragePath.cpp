/*
 * Turns storage names into operating-system paths and writes files by replacement. A name is split
 * at either slash into components. Resolution walks those components from the root or the current
 * folder: each component is taken as spelled when it exists, and otherwise as the directory entry
 * that equals it without regard to case. DirCount and SplitName work on components alone and never
 * touch the disk. A write goes to a temporary file beside the target, which is synced and then
 * renamed over the target.
 */
#include "script/StoragePath.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/AsciiText.h"
#include "platform/Files.h"
#include "runtime/Exception.h"

namespace storagepath {

// Separators are never kept and runs of them collapse, so "\Data\\Maps/x.txt" gives "Data",
// "Maps", "x.txt", and a name made only of separators gives no components.
std::vector<std::string> Components(std::string_view name) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : name) {
    if (c == '\\' || c == '/') {
      if (!current.empty()) parts.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) parts.push_back(std::move(current));
  return parts;
}

bool IsAbsolute(std::string_view name) { return !name.empty() && (name[0] == '\\' || name[0] == '/'); }

// Only the first count parts are joined, so a count of zero gives just "/" for an absolute name or
// "" for a relative one.
static std::string Join(bool absolute, const std::vector<std::string>& parts, size_t count) {
  std::string path = absolute ? "/" : "";
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) path += '/';
    path += parts[i];
  }
  return path;
}

std::string ToOsPath(std::string_view name) {
  const auto parts = Components(name);
  return Join(IsAbsolute(name), parts, parts.size());
}

static bool Exists(const std::string& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0;
}

bool IsRegularFile(const std::string& osPath) { return platform::IsRegularFile(osPath); }

bool IsDirectory(const std::string& osPath) { return platform::IsDirectory(osPath); }

// The entry of directory named like component without regard to case; the
// first in byte order when several are.
static std::optional<std::string> FindFolded(const std::string& directory, const std::string& component) {
  // An empty directory stands for the current folder, which is where ResolvePrefix starts for a
  // relative name.
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (platform::AsciiEquals(name, component) && (!best || name < *best)) best = std::string(name);
  }
  ::closedir(dir);
  return best;
}

// Avoids a doubled slash after the root, so Child("/", "etc") is "/etc", while an empty base keeps
// the result relative.
static std::string Child(const std::string& base, const std::string& name) {
  if (base.empty()) return name;
  if (base.back() == '/') return base + name;
  return base + "/" + name;
}

// Resolves the first count components; nothing when one is missing.
static std::optional<std::string> ResolvePrefix(bool absolute, const std::vector<std::string>& parts,
                                                size_t count) {
  std::string path = absolute ? "/" : "";
  for (size_t i = 0; i < count; ++i) {
    std::string exact = Child(path, parts[i]);
    if (Exists(exact)) {
      path = std::move(exact);
      continue;
    }
    // The folder is listed only when the exact spelling is missing. For "data\CONFIG" with
    // "Data/config" on disk, "data" folds to "Data" and then "CONFIG" folds to "config", giving
    // "Data/config".
    auto folded = FindFolded(path, parts[i]);
    if (!folded) return std::nullopt;
    path = Child(path, *folded);
  }
  return path;
}

std::optional<std::string> ResolveExisting(std::string_view name) {
  const auto parts = Components(name);
  // A name with no components resolves to nothing, not to the root or the current folder.
  if (parts.empty()) return std::nullopt;
  return ResolvePrefix(IsAbsolute(name), parts, parts.size());
}

std::optional<std::string> ResolveForCreate(std::string_view name) {
  const auto parts = Components(name);
  if (parts.empty()) return std::nullopt;
  auto folder = ResolvePrefix(IsAbsolute(name), parts, parts.size() - 1);
  if (!folder) return std::nullopt;
  // An empty folder means a one-component relative name in the current folder, so there is nothing
  // to check.
  if (!folder->empty() && !IsDirectory(*folder)) return std::nullopt;
  const std::string& last = parts.back();
  // An exact entry wins over a case-folded one, and when neither exists the new file keeps the
  // spelling it was given.
  if (Exists(Child(*folder, last))) return Child(*folder, last);
  if (auto folded = FindFolded(*folder, last)) return Child(*folder, *folded);
  return Child(*folder, last);
}

int DirCount(std::string_view path) {
  const auto parts = Components(path);
  // Counts components rather than separators, so "a\b\c.txt" gives 2, and so does "\a\b\c.txt".
  return parts.empty() ? 0 : static_cast<int>(parts.size()) - 1;
}

SplitResult SplitName(std::string_view path, int index) {
  const auto parts = Components(path);
  const int dirs = parts.empty() ? 0 : static_cast<int>(parts.size()) - 1;
  // For "a\b\c.txt": index 0 gives "." and "a\b\c.txt", index 1 gives "a" and "b\c.txt", index 2
  // gives "a/b" and "c.txt", and index 3 fails.
  if (index < 0 || index > dirs) throw Exception("DirIndex out of bounds in procedure SplitName");
  const bool absolute = IsAbsolute(path);
  SplitResult result;
  result.left = index == 0 ? (absolute ? "/" : ".") : Join(absolute, parts, static_cast<size_t>(index));
  for (size_t i = static_cast<size_t>(index); i < parts.size(); ++i) {
    if (!result.right.empty()) result.right += '\\';
    result.right += parts[i];
  }
  return result;
}

[[noreturn]] static void FailWrite(const std::string& what, const std::string& target, int error) {
  throw Exception(what + ": could not write file '" + target + "' (" + std::strerror(error) + ")");
}

void CommitTemporaryFile(const std::string& tmp, const std::string& target, const std::string& what) {
  const int fd = ::open(tmp.c_str(), O_RDONLY | O_CLOEXEC);
  int error = 0;
  // Syncing before the rename means the target name never points at data that has not reached the
  // disk.
  if (fd < 0 || ::fsync(fd) != 0) error = errno;
  if (fd >= 0) ::close(fd);
  struct stat info{};
  // Copies the permission bits of an existing target; a new target keeps the mode the temporary
  // file was created with.
  if (error == 0 && ::stat(target.c_str(), &info) == 0) ::chmod(tmp.c_str(), info.st_mode & 07777);
  if (error == 0 && ::rename(tmp.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(tmp.c_str());
    FailWrite(what, target, error);
  }
}

void WriteFileReplacing(const std::string& target, std::string_view bytes, const std::string& what) {
  // The temporary file sits in the target's folder, so the rename stays on one file system and
  // replaces the target in one step.
  const std::string tmp = target + ".tmp~";
  // O_TRUNC drops any leftover from an earlier failed write with the same temporary name; the 0666
  // mode is still reduced by the process umask.
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) FailWrite(what, target, errno);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A short write only advances done and the loop goes on. EINTR retries, and a write that
    // returns zero is reported as ENOSPC so the loop cannot spin.
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      ::close(fd);
      ::unlink(tmp.c_str());
      FailWrite(what, target, error);
    }
    done += static_cast<size_t>(n);
  }
  // close can report a write error that write itself did not return, so its result is checked
  // before committing.
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(tmp.c_str());
    FailWrite(what, target, error);
  }
  CommitTemporaryFile(tmp, target, what);
}

}  // namespace storagepath
