#include "app/DebugLog.h"

#include <unistd.h>

#include <mutex>
#include <string>

namespace {

std::mutex g_lock;
std::function<void(std::string_view)> g_sink;

void Emit(std::string_view prefix, std::string_view text) {
  std::string line;
  line.reserve(prefix.size() + text.size() + 1);
  line.append(prefix).append(text);
  std::function<void(std::string_view)> sink;
  {
    std::lock_guard lock(g_lock);
    sink = g_sink;
  }
  if (sink) {
    sink(line);
    return;
  }
  line.push_back('\n');
  [[maybe_unused]] auto n = write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace

void DebugInfo(std::string_view text) { Emit("***INFO: ", text); }
void DebugWarning(std::string_view text) { Emit("***WARNING: ", text); }
void DebugError(std::string_view text) { Emit("***ERROR: ", text); }

void SetDebugSink(std::function<void(std::string_view)> sink) {
  std::lock_guard lock(g_lock);
  g_sink = std::move(sink);
}
