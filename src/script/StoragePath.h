#pragma once
// Storage names to paths of the operating system. Inside the program a name
// keeps the backslashes it is written with ("Archives\Config\Orvatek.ini");
// on disk "\" and "/" both separate folders, and a component that does not
// exist as spelled is matched without regard to ASCII case, so data authored
// for a case-blind file system is found on Linux.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace storagepath {

// The components of name split at "\" and "/", empty ones dropped.
std::vector<std::string> Components(std::string_view name);
// A leading "\" or "/"; the "X:\" form is a relative name here.
bool IsAbsolute(std::string_view name);
// Components joined with "/", with the leading "/" of an absolute name.
std::string ToOsPath(std::string_view name);

// The existing path name stands for, each component matched exactly first
// and otherwise case-insensitively (the first match in byte order wins).
std::optional<std::string> ResolveExisting(std::string_view name);
// Where a file named name is to be created: its folders must exist (matched
// as above); the last component keeps its spelling unless an existing entry
// matches it case-insensitively. Nothing when a folder is missing.
std::optional<std::string> ResolveForCreate(std::string_view name);
bool IsRegularFile(const std::string& osPath);
bool IsDirectory(const std::string& osPath);

// The number of folder levels of path (separators, minus one for an
// absolute path), and its split at the index-th separator: the left part
// holds the first index folders, the right part the rest joined with "\" (as
// archive entry names are stored). Fails with "DirIndex out of bounds in
// procedure SplitName" outside 0..DirCount.
int DirCount(std::string_view path);
struct SplitResult {
  std::string left;   // an OS path ("/" separators); "." for a relative path at 0
  std::string right;  // "\" separators
};
SplitResult SplitName(std::string_view path, int index);

// Replaces target by bytes without ever leaving a half-written target: the
// bytes go to "<target>.tmp~" beside it, are synced and renamed over target
// (keeping target's permission bits). On failure the temporary file is
// removed and "<what>: could not write file '<target>' (<reason>)" raised.
void WriteFileReplacing(const std::string& target, std::string_view bytes, const std::string& what);
// Makes a finished temporary file durable and moves it over target in the
// same way; removes tmp and raises on failure.
void CommitTemporaryFile(const std::string& tmp, const std::string& target, const std::string& what);

}  // namespace storagepath
