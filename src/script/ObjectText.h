#pragma once
// Object text to and from strings in one place: a decoder with the standard
// syntax, an encoder and a private string stream. Tools, tests and the
// storage layer's text conversions use it; whoever creates it owns it.
#include <string>

#include "script/SLRef.h"

class TSLObject;
class TSLStreamDecoder;
class TSLStreamEncoder;
class TSLStringStream;
class TSLLookaheadStream;

class TSLObjectText {
 public:
  TSLObjectText();
  ~TSLObjectText();
  TSLObjectText(const TSLObjectText&) = delete;
  TSLObjectText& operator=(const TSLObjectText&) = delete;

  // The first object of text, pooled (nil for text without one); a syntax
  // error raises ESLSyntaxError with an empty file name.
  TSLObject* TextToObject(std::string text, bool withDebugInfo = false);
  std::string ObjectToText(TSLObject* object);

  TSLStreamDecoder& Decoder() { return *decoder_; }
  TSLStreamEncoder& Encoder() { return *encoder_; }

 private:
  TSLRef<TSLStreamDecoder> decoder_;
  TSLRef<TSLStreamEncoder> encoder_;
  TSLRef<TSLStringStream> stream_;
  TSLRef<TSLLookaheadStream> lookahead_;
};
