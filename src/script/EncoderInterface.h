#pragma once
// What a value calls from Encode to write itself as object text. The stream
// encoder implements it; a value never knows the bytes it becomes.
#include <cstdint>
#include <string_view>

class TSLObject;

class TEncoderInterface {
 public:
  virtual void WriteInteger(int64_t value) = 0;
  virtual void WriteReal(double value) = 0;
  virtual void WriteString(std::string_view text) = 0;
  virtual void WriteBoolean(bool value) = 0;
  virtual void WriteIdent(std::string_view name, bool executable) = 0;
  // Any object, nil and composites included.
  virtual void WriteObject(TSLObject* object) = 0;

 protected:
  ~TEncoderInterface() = default;
};
