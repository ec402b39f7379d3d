#pragma once
// The message runtime as start-up creates it: segment pool, message pool and
// dispatcher, installed as the process's own for the length of a test.
#include <memory>

#include "runtime/MxBuffer.h"
#include "runtime/MxMessage.h"
#include "runtime/MxMessageDispatcher.h"

struct MessageRuntime {
  // Destroyed in reverse: dispatcher, message pool, segment pool.
  std::unique_ptr<TMxBufferSegmentPool> segments = MxCreateBufferSegmentPool();
  std::unique_ptr<TMxMessagePool> messages = MxCreateMessagePool();
  std::unique_ptr<TMxMessageDispatcher> dispatcher = MxCreateMessageDispatcher();

  // Every message and every segment made so far is back in its pool.
  bool AllReturned() const {
    return messages->FreeCount() == messages->Created() && segments->FreeCount() == segments->Created();
  }
};
