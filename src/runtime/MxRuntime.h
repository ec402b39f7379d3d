#pragma once
// Process-wide hooks of the task runtime. The runtime sits below the debug
// log and the windows, so start-up connects these to them; until then (and in
// unit tests) they write to stderr.
#include <functional>
#include <string_view>

class TMxScheduler;
class TMxBufferSegmentPool;
class TMxMessagePool;
class TMxMessageDispatcher;

namespace mxruntime {

// An error that the runtime caught on one of its own threads (a failing
// OnTimer or OnSignal): logged, never allowed to end the thread.
void ReportError(std::string_view text);
// Something worth a line in the debug log that happened on a runtime thread
// (a remote peer accepted or refused).
void ReportInfo(std::string_view text);
// An exception escaped a task's step; the task has been stopped.
void ReportUnhandledTaskException(std::string_view exceptionText);

void SetErrorSink(std::function<void(std::string_view)> sink);
void SetInfoSink(std::function<void(std::string_view)> sink);
void SetUnhandledTaskExceptionSink(std::function<void(std::string_view)> sink);

// The main (unthreaded) scheduler, owned by start-up; nullptr before.
TMxScheduler* MainScheduler();
void SetMainScheduler(TMxScheduler* scheduler);

// The message runtime's process-wide objects, owned by start-up, which
// creates them with MxCreateBufferSegmentPool, MxCreateMessagePool and
// MxCreateMessageDispatcher; nullptr before. Each clears its own entry when
// it is destroyed.
TMxBufferSegmentPool* BufferSegmentPool();
void SetBufferSegmentPool(TMxBufferSegmentPool* pool);
TMxMessagePool* MessagePool();
void SetMessagePool(TMxMessagePool* pool);
TMxMessageDispatcher* MessageDispatcher();
void SetMessageDispatcher(TMxMessageDispatcher* dispatcher);

}  // namespace mxruntime
