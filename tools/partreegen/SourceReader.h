#pragma once
// Reads the drive's sources: drive.pt (the simulator's lines, memory for the
// parameter copies, firmware) naming the module files in the order of their
// information blocks, and one file per module. Indentation (two blanks per
// level) gives a parameter's level; `repeat VAR=A..B` ... `end` expands a
// family, `{VAR}` standing for the number. Reading checks the form of each
// line; TreeBuilder checks what the lines mean together. A line whose first
// non-blank character is "#" is a comment.
#include <string>

#include "SourceModel.h"

namespace partreegen {

class SourceReader {
 public:
  // `scale` multiplies every repeat count except those marked `noscale`.
  explicit SourceReader(int scale = 1) : scale_(scale) {}

  DriveSource ReadDriveFile(const std::string& path) const;
  // `name` names the text in messages; module files resolve against baseDir.
  DriveSource ReadDriveText(const std::string& text, const std::string& name, const std::string& baseDir) const;
  Module ReadModuleText(const std::string& text, const std::string& name) const;

 private:
  int scale_;
};

// Helpers shared with the builder: numbers as the sources write them.
std::optional<int64_t> ParseInteger(const std::string& text);
std::optional<double> ParseReal(const std::string& text);

}  // namespace partreegen
