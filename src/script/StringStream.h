#pragma once
// A character stream over a byte string in memory: how text handed between
// parts of the program (clipboard, storage conversions, tests) is decoded
// and encoded.
#include <string>

#include "script/CharStream.h"

class TSLStringStream : public TSLCharStream {
 public:
  // Starts empty, in write mode.
  explicit TSLStringStream(bool autoRelease);
  const char* ClassName() const override { return "TSLStringStream"; }

  // Content := text, then Open(kRead).
  void SetText(std::string text);
  const std::string& GetText() const { return content_; }

  void Open(int mode) override;
  void Rewrite() override;
  // Empties the content and returns to read mode.
  void Close() override;
  int64_t GetPosition() const override;
  // Overwrites at the position, appends at the end.
  void WriteChar(uint8_t byte) override;
  void WriteBytes(std::string_view bytes) override;
  void Seek(int64_t position) override;
  bool IsEOF() const override;

 protected:
  uint8_t ReadCharSlow() override;

 private:
  // Folds the read window back into position_ before anything else moves.
  void CollapseWindow();
  void RequireWriteMode() const;

  std::string content_;
  size_t position_ = 0;
  int mode_ = kWrite;
};
