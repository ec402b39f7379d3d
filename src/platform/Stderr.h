#pragma once
// One complete line on stderr with one write(2), so lines from several
// places never interleave mid-line.
#include <string_view>

namespace platform {

void WriteStderrLine(std::string_view line);

}  // namespace platform
