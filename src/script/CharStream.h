#pragma once
// A stream of bytes that object text is read from and written to: a file
// (TSLCharFile, TSLCryptFile) or a string in memory (TSLStringStream). The
// storage layer picks the stream; the decoder reads it through a lookahead
// stream and the encoder writes it.
//
// Reading is byte by byte for the callers but never a virtual call per byte:
// a stream may expose a window of bytes that ReadChar takes inline, and is
// asked again (ReadCharSlow) only when the window is used up.
#include <cstdint>
#include <string>
#include <string_view>

#include "script/SLObject.h"

class TSLCharStream : public TSLObject {
 public:
  enum Mode : int { kRead = 0, kWrite = 1, kReadWrite = 2 };

  const char* ClassName() const override { return "TSLCharStream"; }

  // The identifier under which the storage layer registered the stream's
  // source (0 when none) and its storage name; error messages use them.
  uint16_t GetStorageID() const { return storageId_; }
  void SetStorageID(uint16_t id) { storageId_ = id; }
  const std::string& GetStorageName() const { return storageName_; }
  void SetStorageName(std::string name) { storageName_ = std::move(name); }

  virtual void Open(int mode) = 0;
  // An empty stream for writing.
  virtual void Rewrite() = 0;
  virtual void Close() = 0;
  // Offset of the next byte, from 0.
  virtual int64_t GetPosition() const = 0;
  uint8_t ReadChar() {
    if (readNext_ != readEnd_) return *readNext_++;
    return ReadCharSlow();
  }
  // The next byte, or -1 at the end (instead of the stream's end error).
  int TryReadChar() {
    if (readNext_ != readEnd_) return *readNext_++;
    return IsEOF() ? -1 : ReadCharSlow();
  }
  // The bytes the stream has ready after the position (possibly none, also
  // before the end): readers that scan runs of bytes look here first and
  // take what they used with Skip.
  const uint8_t* ReadyBegin() const { return readNext_; }
  const uint8_t* ReadyEnd() const { return readEnd_; }
  void SkipReady(size_t count) { readNext_ += count; }
  virtual void WriteChar(uint8_t byte) = 0;
  // The same as WriteChar for every byte, in one call.
  virtual void WriteBytes(std::string_view bytes);
  virtual void Seek(int64_t position) = 0;
  virtual bool IsEOF() const = 0;

  // Little-endian helpers (archives, log files).
  uint16_t ReadWord();
  void WriteWord(uint16_t value);
  int64_t ReadInt64();
  void WriteInt64(int64_t value);
  // Up to count bytes, fewer at the end.
  std::string ReadChars(int64_t count);
  // The bytes before the first one in stopBytes (or to the end); the
  // stopping byte is consumed.
  std::string ReadUntil(std::string_view stopBytes);
  void WriteText(std::string_view text) { WriteBytes(text); }

 protected:
  explicit TSLCharStream(bool autoRelease) : TSLObject(autoRelease) {}
  // Reads one byte when the window is empty, failing with the stream's own
  // messages; may open a new window after it.
  virtual uint8_t ReadCharSlow() = 0;

  // The unread part of the current window, [readNext_, readEnd_).
  const uint8_t* readNext_ = nullptr;
  const uint8_t* readEnd_ = nullptr;

 private:
  uint16_t storageId_ = 0;
  std::string storageName_;
};

// Parts of a file or storage name, "\" and "/" separating folders: 0 the
// whole name, 1 the file-name part, 2 the directory part (with its last
// separator), 3 the extension (with its "."); any other selector "".
std::string SLFileNamePart(std::string_view name, int selector);
