/*
 * Holds the runtime's process-wide hooks: three text sinks behind one mutex and four object
 * pointers kept as atomics. Each Report call passes its text to the installed sink; with no sink
 * set, it writes one stderr line made of a fixed prefix followed by the text. Sinks can be
 * replaced from any thread at any time. The pointers are stored with release and loaded with
 * acquire, so an object built before its Set call is seen fully built by any reader that finds it.
 */
#include "runtime/MxRuntime.h"

#include <atomic>
#include <mutex>
#include <string>

#include "platform/Stderr.h"

namespace mxruntime {
namespace {

// Guards only the three std::function sinks; the pointer atomics below need no lock.
std::mutex g_sinkLock;
std::function<void(std::string_view)> g_errorSink;
std::function<void(std::string_view)> g_unhandledSink;
std::function<void(std::string_view)> g_infoSink;
std::atomic<TMxScheduler*> g_mainScheduler{nullptr};
std::atomic<TMxBufferSegmentPool*> g_segmentPool{nullptr};
std::atomic<TMxMessagePool*> g_messagePool{nullptr};
std::atomic<TMxMessageDispatcher*> g_dispatcher{nullptr};

void Deliver(const std::function<void(std::string_view)>& sink, std::string_view prefix,
             std::string_view text) {
  // The sink is copied under the lock and called after the lock is gone. A sink may therefore
  // report again or install another sink without deadlocking, and a concurrent Set cannot destroy
  // the function while it runs.
  std::function<void(std::string_view)> copy;
  {
    std::lock_guard lock(g_sinkLock);
    copy = sink;
  }
  if (copy)
    copy(text);
  else
    platform::WriteStderrLine(std::string(prefix).append(text));
}

}  // namespace

void ReportError(std::string_view text) { Deliver(g_errorSink, "***ERROR: ", text); }

void ReportInfo(std::string_view text) { Deliver(g_infoSink, "***INFO: ", text); }

void ReportUnhandledTaskException(std::string_view exceptionText) {
  Deliver(g_unhandledSink, "Unhandled Exception in Task: ", exceptionText);
}

void SetErrorSink(std::function<void(std::string_view)> sink) {
  std::lock_guard lock(g_sinkLock);
  g_errorSink = std::move(sink);
}

void SetInfoSink(std::function<void(std::string_view)> sink) {
  std::lock_guard lock(g_sinkLock);
  g_infoSink = std::move(sink);
}

void SetUnhandledTaskExceptionSink(std::function<void(std::string_view)> sink) {
  std::lock_guard lock(g_sinkLock);
  g_unhandledSink = std::move(sink);
}

TMxScheduler* MainScheduler() { return g_mainScheduler.load(std::memory_order_acquire); }
void SetMainScheduler(TMxScheduler* scheduler) { g_mainScheduler.store(scheduler, std::memory_order_release); }

TMxBufferSegmentPool* BufferSegmentPool() { return g_segmentPool.load(std::memory_order_acquire); }
void SetBufferSegmentPool(TMxBufferSegmentPool* pool) { g_segmentPool.store(pool, std::memory_order_release); }
TMxMessagePool* MessagePool() { return g_messagePool.load(std::memory_order_acquire); }
void SetMessagePool(TMxMessagePool* pool) { g_messagePool.store(pool, std::memory_order_release); }
TMxMessageDispatcher* MessageDispatcher() { return g_dispatcher.load(std::memory_order_acquire); }
void SetMessageDispatcher(TMxMessageDispatcher* dispatcher) {
  g_dispatcher.store(dispatcher, std::memory_order_release);
}

}  // namespace mxruntime
