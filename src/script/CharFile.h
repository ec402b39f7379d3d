#pragma once
// Files as character streams. TSLCharFile reads through a 1024-byte buffer
// (a seek inside it does not touch the file) and collects writes in a
// 64 KiB buffer flushed on Seek, reads and Close; TSLCryptFile adds the byte
// cipher of enciphered ("%SLE") script and object files. The storage layer
// owns each file for the length of one read or write.
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "script/CharStream.h"

class TSLCharFile : public TSLCharStream {
 public:
  static constexpr size_t kReadBufferSize = 1024;
  static constexpr size_t kWriteBufferSize = 65536;

  explicit TSLCharFile(bool autoRelease) : TSLCharStream(autoRelease) {}
  const char* ClassName() const override { return "TSLCharFile"; }

  // Set before Open or Rewrite: a path of the operating system.
  void SetFileName(std::string name) { fileName_ = std::move(name); }
  const std::string& GetFileName() const { return fileName_; }
  // SLFileNamePart of the file name (0 whole, 1 file name, 2 directory, 3 extension).
  std::string GetFileNamePart(int selector) const { return SLFileNamePart(fileName_, selector); }
  bool IsOpen() const { return file_ != nullptr; }
  int64_t GetSize() const { return size_; }

  // An existing file for kRead, kWrite or kReadWrite; fails with "<class>
  // error: File '<name>' couldn't be opened".
  void Open(int mode) override;
  // Deletes the file and creates it empty (open for reading and writing).
  void Rewrite() override;
  // Flushes pending writes (a failure is raised after the file is closed).
  void Close() override;
  int64_t GetPosition() const override;
  void WriteChar(uint8_t byte) override;
  void WriteBytes(std::string_view bytes) override;
  void Seek(int64_t position) override;
  bool IsEOF() const override { return GetPosition() >= size_; }

 protected:
  // Closes without raising; pending writes that fail are lost.
  ~TSLCharFile() override;
  uint8_t ReadCharSlow() override;
  // A subclass that transforms bytes on reading turns the window off.
  virtual bool AllowsReadWindow() const { return true; }
  // The next byte of the file itself, without any transformation.
  uint8_t ReadRawByte();
  void WriteRawBytes(const char* bytes, size_t count);
  void CollapseWindow();

 private:
  void FlushWrites();
  void CloseHandle();

  std::string fileName_;
  std::FILE* file_ = nullptr;
  uint8_t buffer_[kReadBufferSize] = {};
  size_t bufferCount_ = 0;  // valid bytes in buffer_
  int64_t bufferStart_ = 0;  // file offset of buffer_[0]
  int64_t position_ = 0;     // logical position while no window is open
  int64_t size_ = 0;
  std::string pendingWrites_;
  int64_t pendingStart_ = 0;
};

class TSLCryptFile : public TSLCharFile {
 public:
  static constexpr uint16_t kInitialKey = 9137;
  static constexpr uint16_t kMultiplier = 9619;
  // 88274 kept in 16 bits.
  static constexpr uint16_t kIncrement = static_cast<uint16_t>(88274);

  explicit TSLCryptFile(bool autoRelease);
  const char* ClassName() const override { return "TSLCryptFile"; }

  // The storage layer switches the cipher on before the header and off
  // after the object.
  void SetCipher(bool on);
  bool GetCipher() const { return cipherOn_; }

  void WriteChar(uint8_t byte) override;
  void WriteBytes(std::string_view bytes) override;

  // "%SLE" in plain bytes, then four random bytes through the cipher.
  void WriteCryptHeader();
  // Checks "%SLE" ("wrong crypt header in stream" otherwise) and skips the
  // four random bytes through the cipher.
  void ReadCryptHeader();
  // 2 (enciphered) when the next four bytes are "%SLE", else 1 (plain text);
  // the position is kept.
  int DetectFormat();

 protected:
  uint8_t ReadCharSlow() override;
  bool AllowsReadWindow() const override { return !cipherOn_; }

 private:
  uint8_t Encipher(uint8_t plain);
  uint8_t Decipher(uint8_t cipher);

  uint16_t key_ = kInitialKey;
  bool cipherOn_ = false;
  uint16_t initialKey_ = kInitialKey;
  uint16_t multiplier_ = kMultiplier;
  uint16_t increment_ = kIncrement;
  std::mt19937 random_;
};
