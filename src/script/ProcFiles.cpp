// Built-in procedures on files and directories. Names keep the separators a
// script writes ("\" or "/"); on disk both separate folders and a component
// is matched without regard to case when the exact spelling does not exist.
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/ProgramPath.h"
#include "script/SLBuiltins.h"
#include "script/SLDictionary.h"
#include "script/StoragePath.h"

using namespace slops;

namespace {

// Attribute bits for filegetattr and getdircontents; bits 0x10 and 0x20 are also the directory
// test for getdircontents.
constexpr int64_t kReadOnly = 0x01, kHidden = 0x02, kDirectory = 0x10, kArchive = 0x20;

// Returns the resolved path of an existing entry, or an empty string when the name is empty or
// nothing matches.
std::string Existing(std::string_view name) {
  if (name.empty()) return {};
  return storagepath::ResolveExisting(name).value_or(std::string());
}

// Both separators count, so "a\b/c" splits before c.
size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

std::string FilePart(const std::string& path) {
  const size_t slash = LastSeparator(path);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void PushResult(TSLContextImplementation& c, int drop, bool ok) { Replace(c, drop, TSLBoolean::New(ok)); }

void ChDir(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  const std::string dir = Str(c, s, 0);
  const std::string path = Existing(dir);
  // An unresolved name is reported with ENOENT text, because there is no errno from a call to
  // report.
  if (path.empty() || ::chdir(path.c_str()) != 0)
    throw Exception("I/O error: can't change to directory '" + dir + "' (" +
                    std::strerror(path.empty() ? ENOENT : errno) + ")");
  Drop(c, 1);
}

void SetCurrentDir(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  const std::string path = Existing(Str(c, s, 0));
  // Does what chdir does, but pushes a boolean instead of raising.
  PushResult(c, 1, !path.empty() && ::chdir(path.c_str()) == 0);
}

void GetCurrentDir(TSLContextImplementation& c, const TSLBuiltinProcedure&) { PushStr(c, platform::CurrentDir()); }

// Linux has no drive letters: every drive is the current directory's.
void GetDir(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  // The drive number is read only to check that it is an integer, and then it is replaced.
  Int(c, s, 0);
  Replace(c, 1, new TSLString(false, platform::CurrentDir()));
}

void CreateDir(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  const std::string path = storagepath::ToOsPath(Str(c, s, 0));
  // The name is converted without resolving, because the directory does not exist yet.
  PushResult(c, 1, !path.empty() && ::mkdir(path.c_str(), 0777) == 0);
}

void RemoveDir(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  const std::string path = Existing(Str(c, s, 0));
  PushResult(c, 1, !path.empty() && ::rmdir(path.c_str()) == 0);
}

void ForceDirectories(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  const std::string path = storagepath::ToOsPath(Str(c, s, 0));
  std::error_code error;
  if (!path.empty()) std::filesystem::create_directories(path, error);
  // A directory that already exists also counts as success, since the result checks for a
  // directory after the call.
  PushResult(c, 1, !path.empty() && !error && storagepath::IsDirectory(path));
}

void DirectoryExists(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  const std::string path = Existing(Str(c, s, 0));
  PushResult(c, 1, !path.empty() && storagepath::IsDirectory(path));
}

void FileExist(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  const std::string path = Existing(Str(c, s, 0));
  PushResult(c, 1, !path.empty() && storagepath::IsRegularFile(path));
}

void DeleteFile(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  const std::string path = Existing(Str(c, s, 0));
  PushResult(c, 1, !path.empty() && storagepath::IsRegularFile(path) && ::unlink(path.c_str()) == 0);
}

void RenameFile(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  const std::string from = Existing(Str(c, s, 1));
  const std::optional<std::string> to = storagepath::ResolveForCreate(Str(c, s, 0));
  // The target is below the source and the source is on top; the new name is resolved for
  // creating.
  struct stat info {};
  // Never over an existing file: a rename that fails leaves both as they were.
  const bool ok = !from.empty() && to && ::lstat(to->c_str(), &info) != 0 && ::rename(from.c_str(), to->c_str()) == 0;
  PushResult(c, 2, ok);
}

int64_t Attributes(const std::string& path, const struct stat& info) {
  int64_t bits = 0;
  // Read-only means this process may not write the entry.
  if (::access(path.c_str(), W_OK) != 0) bits |= kReadOnly;
  // A name starting with "." counts as hidden.
  if (FilePart(path).rfind('.', 0) == 0) bits |= kHidden;
  if (S_ISDIR(info.st_mode)) bits |= kDirectory;
  // Every regular file gets the archive bit.
  if (S_ISREG(info.st_mode)) bits |= kArchive;
  return bits;
}

void FileGetAttr(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  const std::string path = Existing(Str(c, s, 0));
  struct stat info {};
  // A missing entry gives -1 instead of any bit pattern.
  const int64_t bits = (path.empty() || ::stat(path.c_str(), &info) != 0) ? -1 : Attributes(path, info);
  ReplaceInt(c, 1, bits);
}

std::string Absolute(const std::string& path) {
  std::error_code error;
  const auto absolute = std::filesystem::absolute(path, error);
  // If the path cannot be made absolute, it is returned as given.
  return error ? path : absolute.lexically_normal().string();
}

void FileSearch(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  // The name is below the list of folders separated by ';'.
  const std::string name = Str(c, s, 1);
  const std::string list = Str(c, s, 0);
  // "." is always searched first.
  std::vector<std::string> dirs{"."};
  // Splits on ';' and skips empty pieces: "a;;b" adds "a" and "b".
  for (size_t start = 0; start <= list.size();) {
    const size_t end = std::min(list.find(';', start), list.size());
    if (end > start) dirs.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  std::string found;
  for (const std::string& dir : dirs) {
    const std::string path = Existing(dir + "/" + name);
    if (!path.empty() && storagepath::IsRegularFile(path)) {
      // The first folder holding a regular file of that name wins.
      found = Absolute(path);
      break;
    }
  }
  // An empty string means the file was not found.
  Replace(c, 2, new TSLString(false, found));
}

// The packed stamp of the entry's local modification time.
int64_t DosTime(time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  // Years before 1980 cannot be packed, so they give 0.
  if (local.tm_year < 80) return 0;
  // Packs the year since 1980 from bit 25, the month from 21, the day from 16, the hour from 11,
  // the minute from 5, and the seconds halved in the low bits. For example, 1990-03-15 10:30:44
  // gives (10<<25)|(3<<21)|(15<<16)|(10<<11)|(30<<5)|22.
  return (static_cast<int64_t>(local.tm_year - 80) << 25) | (static_cast<int64_t>(local.tm_mon + 1) << 21) |
         (static_cast<int64_t>(local.tm_mday) << 16) | (static_cast<int64_t>(local.tm_hour) << 11) |
         (static_cast<int64_t>(local.tm_min) << 5) | (local.tm_sec / 2);
}

void GetDirContents(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  // The mask is below the attribute bits; the part after the last separator is the wildcard
  // pattern, and the part before it, with the separator kept, is the folder.
  const std::string mask = Str(c, s, 1);
  const int64_t wanted = Int(c, s, 0);
  const size_t slash = LastSeparator(mask);
  const std::string dirName = slash == std::string::npos ? "." : mask.substr(0, slash + 1);
  const std::string pattern = slash == std::string::npos ? mask : mask.substr(slash + 1);
  const std::string dir = Existing(dirName);
  std::vector<std::string> names;
  if (DIR* handle = dir.empty() ? nullptr : ::opendir(dir.c_str())) {
    while (dirent* entry = ::readdir(handle)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      // Names are matched against the pattern without regard to case.
      if (::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) names.push_back(name);
    }
    ::closedir(handle);
  }
  // Names are sorted before building the result, so the entries come out in byte order.
  std::sort(names.begin(), names.end());
  TSLRef<TSLArray> result(new TSLArray(false));
  for (const std::string& name : names) {
    const std::string path = dir + "/" + name;
    struct stat info {};
    // Entries that can no longer be read are left out.
    if (::stat(path.c_str(), &info) != 0) continue;
    // Of the wanted bits, only kDirectory is tested: without it directories are left out, and
    // files are always listed.
    if (S_ISDIR(info.st_mode) && (wanted & kDirectory) == 0) continue;
    auto* entry = new TSLDictionary(false);
    // The entry is added to the result before it is filled, so the result holds it from the start.
    result->Add(entry);
    entry->AddObject("Attr", TSLLongint::New(Attributes(path, info)));
    entry->AddObject("Name", new TSLString(false, name));
    entry->AddObject("Size", TSLLongint::New(static_cast<int64_t>(info.st_size)));
    entry->AddObject("Time", TSLLongint::New(DosTime(info.st_mtime)));
  }
  Replace(c, 2, result.get());
}

// Where the extension of path starts (its "."), or npos.
size_t ExtensionStart(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  const size_t slash = LastSeparator(path);
  // A dot in a folder name is not an extension: "a.b/c" has none.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string::npos;
  return dot;
}

void ChFileExt(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  std::string name = Str(c, s, 1);
  const std::string& extension = Str(c, s, 0);
  const size_t dot = ExtensionStart(name);
  // The new extension replaces the old one, starting at its dot; it is appended as given, so the
  // caller supplies any dot.
  if (dot != std::string::npos) name.erase(dot);
  Replace(c, 2, new TSLString(false, name + extension));
}

void ExtFileExt(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  const std::string& path = Str(c, s, 0);
  const size_t dot = ExtensionStart(path);
  Replace(c, 1, new TSLString(false, dot == std::string::npos ? std::string() : path.substr(dot)));
}

void ExtFileName(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  Replace(c, 1, new TSLString(false, FilePart(Str(c, s, 0))));
}

void ExtFilePath(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  const std::string& path = Str(c, s, 0);
  const size_t slash = LastSeparator(path);
  // The folder part keeps its trailing separator, and a bare name gives an empty string.
  Replace(c, 1, new TSLString(false, slash == std::string::npos ? std::string() : path.substr(0, slash + 1)));
}

}  // namespace

void slbuiltins::RegisterFiles(TSLDictionary& system) {
  Define(system, "chdir", ChDir);
  Define(system, "setcurrentdir", SetCurrentDir);
  Define(system, "getcurrentdir", GetCurrentDir);
  Define(system, "getdir", GetDir);
  Define(system, "createdir", CreateDir);
  Define(system, "removedir", RemoveDir);
  Define(system, "forcedirectories", ForceDirectories);
  Define(system, "directoryexists", DirectoryExists);
  Define(system, "fileexist", FileExist);
  Define(system, "deletefile", DeleteFile);
  Define(system, "renamefile", RenameFile);
  Define(system, "filegetattr", FileGetAttr);
  Define(system, "filesearch", FileSearch);
  Define(system, "getdircontents", GetDirContents);
  Define(system, "chfileext", ChFileExt);
  Define(system, "extfileext", ExtFileExt);
  Define(system, "extfilename", ExtFileName);
  Define(system, "extfilepath", ExtFilePath);
}
