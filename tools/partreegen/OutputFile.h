#pragma once
// Writes a file whole or not at all: a temporary name beside it, renamed
// over the old one, so a reader (or a build interrupted) never sees half.
#include <string>

namespace partreegen {

// Creates missing directories; throws std::runtime_error naming the path.
void WriteFileAtomically(const std::string& path, const std::string& content);

}  // namespace partreegen
