/*
 * Writes a file through a temporary sibling named after the process id, then renames it onto the
 * target, so the target holds either its old content or the complete new content. On a failure to
 * write or rename, the temporary is removed and a runtime_error naming the path is thrown.
 */
#include "OutputFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace partreegen {

void WriteFileAtomically(const std::string& path, const std::string& content) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path target(path);
  // Missing parent directories are created first; a bare file name has no parent and goes to the
  // working directory.
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  if (ec) throw std::runtime_error("cannot create the directory of " + path + ": " + ec.message());
  const std::string temporary = path + ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << content;
    out.flush();
    if (!out) {
      std::remove(temporary.c_str());
      throw std::runtime_error("cannot write " + temporary);
    }
  }
  // The rename replaces any existing file at the target.
  fs::rename(temporary, target, ec);
  if (ec) {
    std::remove(temporary.c_str());
    throw std::runtime_error("cannot rename " + temporary + " to " + path + ": " + ec.message());
  }
}

}  // namespace partreegen
