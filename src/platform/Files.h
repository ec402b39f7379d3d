#pragma once
// What the program asks of the file system beside reading and writing.
#include <string>

namespace platform {

bool IsRegularFile(const std::string& path);
bool IsDirectory(const std::string& path);
// Gives the owner write permission when the file exists without it (a
// configuration the engineer's tool rewrites); false when that failed.
bool MakeOwnerWritable(const std::string& path);

}  // namespace platform
