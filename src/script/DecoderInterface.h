#pragma once
// What a scanner calls to hand its token to the decoder.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "script/DbgInfo.h"

class TSLObject;
class TSLLookaheadStream;

class TDecoderInterface {
 public:
  // Takes a new object (counter 0, or nil); a new object whose push fails
  // is freed.
  virtual void PushObject(TSLObject* object) = 0;
  virtual void OpenComposite(char typeLetter, std::string name,
                             std::unique_ptr<TDbgInfo> debugInfo) = 0;
  virtual void CloseComposite() = 0;
  // "@n": the n-th composite of the text (0 is nil).
  virtual void PushReference(int64_t index) = 0;
  // "@Name": the latest composite of that name in the text.
  virtual void PushNamedReference(std::string_view name) = 0;
  virtual TSLLookaheadStream& GetStream() = 0;

 protected:
  ~TDecoderInterface() = default;
};
