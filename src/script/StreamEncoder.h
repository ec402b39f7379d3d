#pragma once
// Writes one object as object text: every token followed by one blank, no
// line breaks, composites numbered in the order their "[" is written so that
// a composite met again (shared, or a cycle) is written as "@n" and read
// back as the same object. Names are checked so that nothing is written
// that the decoder would refuse; reals that text cannot hold (NaN,
// infinities) are refused.
//
// The storage manager creates one encoder at start-up and keeps it; it is
// not reentrant.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/EncoderInterface.h"
#include "script/SLObject.h"

class TSLCharStream;
class TSLComposite;
class TSLStreamEncoder;

class TStreamEncoderInterface : public TEncoderInterface {
 public:
  explicit TStreamEncoderInterface(TSLStreamEncoder& encoder) : encoder_(encoder) {}
  void WriteInteger(int64_t value) override;
  // Fails with "cannot encode non-finite real" for NaN and infinities.
  void WriteReal(double value) override;
  void WriteString(std::string_view text) override;
  void WriteBoolean(bool value) override;
  void WriteIdent(std::string_view name, bool executable) override;
  void WriteObject(TSLObject* object) override;

 private:
  TSLStreamEncoder& encoder_;
};

class TSLStreamEncoder : public TSLObject {
 public:
  explicit TSLStreamEncoder(bool autoRelease) : TSLObject(autoRelease) {}
  const char* ClassName() const override { return "TSLStreamEncoder"; }

  using TSLObject::Encode;
  // Writes object (nil included) to stream. On failure nothing more is
  // written and the error is passed on.
  void Encode(TSLCharStream& stream, TSLObject* object);
  // The same into a string.
  std::string EncodeToText(TSLObject* object);

 private:
  friend class TStreamEncoderInterface;
  // Text goes to the stream in chunks of about this size.
  static constexpr size_t kChunkSize = 65536;

  void Run(TSLObject* object);
  // Room for count more bytes at the end of the text (flushing to the
  // stream first when there is one); Commit takes what was written.
  char* Reserve(size_t count);
  void Commit(char* end) { used_ = static_cast<size_t>(end - out_.data()); }
  void Append(std::string_view text);
  void WriteComposite(TSLComposite& composite);
  // "<class>.CheckIdent: illegal ident '<name>'" unless name is segments of
  // a letter or "_" and then letters, digits or "_", separated by "." or
  // ":"; a composite name (composite true) may not have separators.
  void CheckIdent(std::string_view name, bool composite) const;

  TStreamEncoderInterface interface_{*this};
  std::vector<TSLComposite*> composites_;  // index 0 is nil
  std::string out_;  // text not yet taken, out_[0, used_); the rest is room
  size_t used_ = 0;
  TSLCharStream* stream_ = nullptr;
  int depth_ = 0;
};
