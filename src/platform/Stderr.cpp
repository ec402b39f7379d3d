/*
 * Appends a newline to the text and hands the whole line to a single write on stderr; the result
 * of the write is discarded.
 */
#include "platform/Stderr.h"

#include <unistd.h>

#include <string>

namespace platform {

void WriteStderrLine(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 1);
  line.append(text).push_back('\n');
  [[maybe_unused]] auto n = write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace platform
