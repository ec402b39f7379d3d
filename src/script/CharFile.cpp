/*
 * A buffered byte file over C stdio, with stdio's own buffering off, and a subclass that enciphers
 * it. Reads fill a buffer at the logical position and may open a window over the rest of it.
 * Writes gather one contiguous run that is flushed when full, before a read, seek or close, or
 * when a write lands elsewhere. Each method that uses the position first calls CollapseWindow to
 * fold the window back into position_. The cipher works byte by byte with a 16-bit key.
 */
#include "script/CharFile.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>

#include "runtime/Exception.h"

// TSLCharFile

TSLCharFile::~TSLCharFile() {
  try {
    Close();
  } catch (const std::exception&) {
    // A destructor cannot report; callers that care call Close themselves.
  }
}

void TSLCharFile::CollapseWindow() {
  if (readEnd_) {
    // The window's position is the buffer's file offset plus how far reading has got: bufferStart_
    // 4096 with readNext_ 10 bytes in gives 4106.
    position_ = bufferStart_ + (readNext_ - buffer_);
    readNext_ = readEnd_ = nullptr;
  }
}

int64_t TSLCharFile::GetPosition() const {
  return readEnd_ ? bufferStart_ + (readNext_ - buffer_) : position_;
}

void TSLCharFile::CloseHandle() {
  readNext_ = readEnd_ = nullptr;
  if (file_) std::fclose(file_);
  file_ = nullptr;
  bufferCount_ = 0;
  bufferStart_ = 0;
  position_ = 0;
  size_ = 0;
  pendingWrites_.clear();
}

void TSLCharFile::Open(int mode) {
  CloseHandle();
  const char* how = mode == kRead ? "rb" : "r+b";
  std::FILE* file = fileName_.empty() ? nullptr : std::fopen(fileName_.c_str(), how);
  if (!file)
    throw Exception(std::string(ClassName()) + " error: File '" + fileName_ + "' couldn't be opened");
  // Our own buffers decide when the system is called.
  std::setvbuf(file, nullptr, _IONBF, 0);
  file_ = file;
  // The size comes from seeking to the end; position_ stays 0 from CloseHandle, since every disk
  // access seeks first.
  if (std::fseek(file_, 0, SEEK_END) == 0) size_ = std::ftell(file_);
}

void TSLCharFile::Rewrite() {
  CloseHandle();
  if (!fileName_.empty()) std::remove(fileName_.c_str());
  std::FILE* file = fileName_.empty() ? nullptr : std::fopen(fileName_.c_str(), "w+b");
  if (!file) throw Exception("File couldn't be created");
  std::setvbuf(file, nullptr, _IONBF, 0);
  file_ = file;
}

void TSLCharFile::Close() {
  if (!file_) return;
  CollapseWindow();
  try {
    FlushWrites();
  } catch (...) {
    CloseHandle();
    throw;
  }
  CloseHandle();
}

void TSLCharFile::FlushWrites() {
  if (pendingWrites_.empty()) return;
  const bool positioned = std::fseek(file_, static_cast<long>(pendingStart_), SEEK_SET) == 0;
  const size_t written =
      positioned ? std::fwrite(pendingWrites_.data(), 1, pendingWrites_.size(), file_) : 0;
  const bool complete = written == pendingWrites_.size();
  pendingWrites_.clear();
  if (!complete) throw Exception("Disk full while writing to file");
}

uint8_t TSLCharFile::ReadRawByte() {
  CollapseWindow();
  if (!file_) throw Exception("File not opened");
  // Checked against size_, which already counts pending bytes; the flush that follows puts them on
  // disk before the read.
  if (position_ >= size_) throw Exception("Try to read past the end of the file");
  FlushWrites();
  // Refills only when position_ is outside the buffered range, taking at most kReadBufferSize
  // bytes and never past size_: size_ 100 at position 90 asks for 10.
  if (position_ < bufferStart_ || position_ >= bufferStart_ + static_cast<int64_t>(bufferCount_)) {
    bufferCount_ = 0;
    const auto wanted = static_cast<size_t>(
        std::min<int64_t>(static_cast<int64_t>(kReadBufferSize), size_ - position_));
    size_t got = 0;
    if (std::fseek(file_, static_cast<long>(position_), SEEK_SET) == 0)
      got = std::fread(buffer_, 1, wanted, file_);
    if (got == 0)
      throw Exception(std::string(ClassName()) + " error: tried to read past the end of file");
    bufferStart_ = position_;
    bufferCount_ = got;
  }
  const uint8_t byte = buffer_[position_ - bufferStart_];
  ++position_;
  return byte;
}

uint8_t TSLCharFile::ReadCharSlow() {
  const uint8_t byte = ReadRawByte();
  const auto next = static_cast<size_t>(position_ - bufferStart_);
  // The window covers the rest of the buffer after this byte; when nothing remains, no window
  // opens.
  if (AllowsReadWindow() && next < bufferCount_) {
    readNext_ = buffer_ + next;
    readEnd_ = buffer_ + bufferCount_;
  }
  return byte;
}

void TSLCharFile::WriteRawBytes(const char* bytes, size_t count) {
  CollapseWindow();
  if (!file_) throw Exception("File not opened");
  // A write that does not continue the pending run flushes it first: with 5 bytes pending from
  // 100, a write at 105 appends and one at 200 flushes.
  if (!pendingWrites_.empty() &&
      position_ != pendingStart_ + static_cast<int64_t>(pendingWrites_.size()))
    FlushWrites();
  if (pendingWrites_.empty()) pendingStart_ = position_;
  // What the read buffer holds of this range is stale now.
  if (position_ < bufferStart_ + static_cast<int64_t>(bufferCount_) &&
      position_ + static_cast<int64_t>(count) > bufferStart_)
    bufferCount_ = 0;
  pendingWrites_.append(bytes, count);
  position_ += static_cast<int64_t>(count);
  size_ = std::max(size_, position_);
  if (pendingWrites_.size() >= kWriteBufferSize) FlushWrites();
}

void TSLCharFile::WriteChar(uint8_t byte) {
  const char c = static_cast<char>(byte);
  WriteRawBytes(&c, 1);
}

void TSLCharFile::WriteBytes(std::string_view bytes) { WriteRawBytes(bytes.data(), bytes.size()); }

void TSLCharFile::Seek(int64_t position) {
  CollapseWindow();
  if (!file_) throw Exception("File not opened");
  if (position > size_) throw Exception("Try to seek past the end of the file");
  if (position < 0) throw Exception("Try to seek to a position less than zero");
  FlushWrites();
  position_ = position;
}

// TSLCryptFile

TSLCryptFile::TSLCryptFile(bool autoRelease)
    : TSLCharFile(autoRelease),
      random_(static_cast<std::mt19937::result_type>(
          std::chrono::steady_clock::now().time_since_epoch().count())) {}

void TSLCryptFile::SetCipher(bool on) {
  // An open window holds bytes that were meant to pass unchanged.
  CollapseWindow();
  cipherOn_ = on;
}

uint8_t TSLCryptFile::Encipher(uint8_t plain) {
  const auto cipher = static_cast<uint8_t>(plain ^ (key_ >> 8));
  // The key advances by the enciphered byte in both directions, so Decipher, given the same bytes,
  // stays in step with Encipher.
  key_ = static_cast<uint16_t>((cipher + key_) * multiplier_ + increment_);
  return cipher;
}

uint8_t TSLCryptFile::Decipher(uint8_t cipher) {
  const auto plain = static_cast<uint8_t>(cipher ^ (key_ >> 8));
  key_ = static_cast<uint16_t>((cipher + key_) * multiplier_ + increment_);
  return plain;
}

uint8_t TSLCryptFile::ReadCharSlow() {
  const uint8_t byte = TSLCharFile::ReadCharSlow();
  return cipherOn_ ? Decipher(byte) : byte;
}

void TSLCryptFile::WriteChar(uint8_t byte) {
  TSLCharFile::WriteChar(cipherOn_ ? Encipher(byte) : byte);
}

void TSLCryptFile::WriteBytes(std::string_view bytes) {
  if (!cipherOn_) {
    TSLCharFile::WriteBytes(bytes);
    return;
  }
  std::string enciphered(bytes);
  for (char& c : enciphered) c = static_cast<char>(Encipher(static_cast<uint8_t>(c)));
  TSLCharFile::WriteBytes(enciphered);
}

void TSLCryptFile::WriteCryptHeader() {
  key_ = initialKey_;
  TSLCharFile::WriteBytes("%SLE");
  std::uniform_int_distribution<int> byteValue(0, 255);
  // With the cipher on, these go through WriteChar, so they advance the key and the key after the
  // header differs from save to save; the magic is written raw.
  for (int i = 0; i < 4; ++i) WriteChar(static_cast<uint8_t>(byteValue(random_)));
}

void TSLCryptFile::ReadCryptHeader() {
  key_ = initialKey_;
  char magic[4];
  for (char& c : magic) c = static_cast<char>(ReadRawByte());
  if (std::memcmp(magic, "%SLE", 4) != 0) throw Exception("wrong crypt header in stream");
  // Read through ReadChar, as the writer used WriteChar, while the magic above was read raw.
  for (int i = 0; i < 4; ++i) ReadChar();
}

int TSLCryptFile::DetectFormat() {
  const int64_t start = GetPosition();
  std::string head;
  while (head.size() < 4 && !IsEOF()) head.push_back(static_cast<char>(ReadRawByte()));
  Seek(start);
  return head == "%SLE" ? 2 : 1;
}
