/*
 * Forwards framework messages to a sink swapped under a mutex; ShowMessage copies the sink under
 * the lock and calls it unlocked, or calls DebugError when none is set.
 */
#include "devices/DeviceMessages.h"

#include <mutex>

#include "app/log/DebugLog.h"

namespace {
std::mutex g_lock;
std::function<void(std::string_view)> g_sink;
}  // namespace

namespace devices {

void ShowMessage(std::string_view text) {
  std::function<void(std::string_view)> sink;
  {
    std::lock_guard lock(g_lock);
    sink = g_sink;
  }
  if (sink)
    sink(text);
  else
    DebugError(text);
}

void SetMessageSink(std::function<void(std::string_view)> sink) {
  std::lock_guard lock(g_lock);
  g_sink = std::move(sink);
}

}  // namespace devices
