#pragma once
// The scanners of object text, one per kind of token. At every token the
// decoder offers the stream to each scanner in registration order (the
// storage manager registers them in the order below, cheapest and most
// frequent first); a scanner either takes its token and delivers it, or
// pushes back the one byte it looked at and declines.
#include <cstdint>
#include <string>

#include "script/DecoderInterface.h"
#include "script/SLObject.h"

class TSLScanner : public TSLObject {
 public:
  const char* ClassName() const override { return "TSLScanner"; }
  // With debug information every value read gets a TElmDbgInfo.
  virtual bool Scan(TDecoderInterface& decoder, bool withDebugInfo) = 0;
  // False only when Scan would decline this first byte without consuming
  // anything; the decoder then skips the call.
  virtual bool CanStartWith(uint8_t) const { return true; }

 protected:
  explicit TSLScanner(bool autoRelease) : TSLObject(autoRelease) {}
};

// Bytes 0, 8, 9, 10, 13 and 32.
class TSLWhitespaceScanner : public TSLScanner {
 public:
  explicit TSLWhitespaceScanner(bool autoRelease) : TSLScanner(autoRelease) {}
  const char* ClassName() const override { return "TSLWhitespaceScanner"; }
  bool Scan(TDecoderInterface& decoder, bool withDebugInfo) override;
  bool CanStartWith(uint8_t byte) const override {
    return byte == 0 || byte == 8 || byte == 9 || byte == 10 || byte == 13 || byte == 32;
  }
};

// Integers (decimal with optional sign, or "$" and hexadecimal digits) and
// reals ("." and/or an exponent). A lone sign is consumed and declined;
// other malformed numbers ("1e", "$") fail with "invalid number '%s'" rather
// than vanish.
class TSLNumberScanner : public TSLScanner {
 public:
  explicit TSLNumberScanner(bool autoRelease) : TSLScanner(autoRelease) {}
  const char* ClassName() const override { return "TSLNumberScanner"; }
  bool Scan(TDecoderInterface& decoder, bool withDebugInfo) override;
  bool CanStartWith(uint8_t byte) const override {
    return byte == '$' || byte == '+' || byte == '-' || (byte >= '0' && byte <= '9');
  }

 private:
  std::string text_;  // reused between tokens
};

// "'...'" with the escapes "@'", "@l" (LF), "@n" (CR), "@" and two
// hexadecimal digits, and "@" before any other byte (that byte).
class TSLStringScanner : public TSLScanner {
 public:
  explicit TSLStringScanner(bool autoRelease) : TSLScanner(autoRelease) {}
  const char* ClassName() const override { return "TSLStringScanner"; }
  bool Scan(TDecoderInterface& decoder, bool withDebugInfo) override;
  bool CanStartWith(uint8_t byte) const override {
    return byte == '\'';
  }
};

// Executable names ("a", "a.b", "ns:x", "abc.") and literal names ("/a.b").
class TSLIdentScanner : public TSLScanner {
 public:
  explicit TSLIdentScanner(bool autoRelease) : TSLScanner(autoRelease) {}
  const char* ClassName() const override { return "TSLIdentScanner"; }
  bool Scan(TDecoderInterface& decoder, bool withDebugInfo) override;
  bool CanStartWith(uint8_t byte) const override {
    return byte == '/' || byte == '_' || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
  }
};

// "[" type letter, then ":" and a name or one dropped byte; and "]".
class TSLCompositeScanner : public TSLScanner {
 public:
  explicit TSLCompositeScanner(bool autoRelease) : TSLScanner(autoRelease) {}
  const char* ClassName() const override { return "TSLCompositeScanner"; }
  bool Scan(TDecoderInterface& decoder, bool withDebugInfo) override;
  bool CanStartWith(uint8_t byte) const override {
    return byte == '[' || byte == ']';
  }
};

// "#1" and "#0".
class TSLBooleanScanner : public TSLScanner {
 public:
  explicit TSLBooleanScanner(bool autoRelease) : TSLScanner(autoRelease) {}
  const char* ClassName() const override { return "TSLBooleanScanner"; }
  bool Scan(TDecoderInterface& decoder, bool withDebugInfo) override;
  bool CanStartWith(uint8_t byte) const override {
    return byte == '#';
  }
};

// "@n" and "@Name".
class TSLPointerScanner : public TSLScanner {
 public:
  explicit TSLPointerScanner(bool autoRelease) : TSLScanner(autoRelease) {}
  const char* ClassName() const override { return "TSLPointerScanner"; }
  bool Scan(TDecoderInterface& decoder, bool withDebugInfo) override;
  bool CanStartWith(uint8_t byte) const override {
    return byte == '@';
  }
};

// "%" up to and including the next CR or LF, or to the end.
class TSLCommentScanner : public TSLScanner {
 public:
  explicit TSLCommentScanner(bool autoRelease) : TSLScanner(autoRelease) {}
  const char* ClassName() const override { return "TSLCommentScanner"; }
  bool Scan(TDecoderInterface& decoder, bool withDebugInfo) override;
  bool CanStartWith(uint8_t byte) const override {
    return byte == '%';
  }
};
