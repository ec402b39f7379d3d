// Feeds arbitrary bytes to the remote link's frame decoder, as a peer could
// send them, in reads of sizes the input chooses: every frame it accepts
// must be exactly what encoding its message gives back, and anything else
// must end in "incomplete" or "malformed", never in a crash, a hang, a read
// out of bounds or a message lost from its pool.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "runtime/MxBuffer.h"
#include "runtime/MxMessage.h"
#include "runtime/MxRemoteBuffer.h"
#include "runtime/MxRemoteMessageConverter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto* segments = MxCreateBufferSegmentPool().release();
  static auto* messages = MxCreateMessagePool().release();
  (void)segments;
  if (size == 0) return 0;
  // The first byte sets the read size, so splits fall anywhere.
  const size_t chunk = 1 + data[0] % 64;
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const TMxRemoteMessageConverter converter;
  TMxRemoteBuffer buffer;
  std::string taken;  // the bytes of the frames decoded so far
  bool malformed = false;
  for (size_t at = 0; at < input.size() && !malformed; at += chunk) {
    buffer.Append(input.data() + at, std::min(chunk, input.size() - at));
    for (;;) {
      TMxMessage* message = nullptr;
      std::string error;
      const auto result = buffer.TakeFrame(converter, message, error);
      if (result == TMxRemoteMessageConverter::TResult::Malformed) {
        if (error.empty()) std::abort();
        malformed = true;
        break;
      }
      if (result != TMxRemoteMessageConverter::TResult::Frame) break;
      if (message->DestDomain != 0 || message->SourceDomain != 0) std::abort();
      converter.Encode(*message, taken);
      MxPutMessage(message);
      if (input.compare(0, taken.size(), taken) != 0) std::abort();
    }
  }
  if (!malformed && buffer.Pending() != input.size() - taken.size()) std::abort();
  if (messages->FreeCount() != messages->Created()) std::abort();
  return 0;
}
