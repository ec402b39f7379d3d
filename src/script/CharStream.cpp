/*
 * Implements the byte-level helpers that every character stream gets on top of its virtual
 * operations, plus the splitting of file names into parts. Multi-byte values pass through ReadChar
 * and WriteChar one byte at a time, least significant byte first. The text readers use
 * TryReadChar, so the end of the stream ends them instead of raising the stream's end error.
 */
#include "script/CharStream.h"

void TSLCharStream::WriteBytes(std::string_view bytes) {
  for (const char byte : bytes) WriteChar(static_cast<uint8_t>(byte));
}

uint16_t TSLCharStream::ReadWord() {
  // Two statements fix the order of the reads; inside one expression the low and high byte could
  // be read in either order.
  const uint16_t low = ReadChar();
  const uint16_t high = ReadChar();
  return static_cast<uint16_t>(low | (high << 8));
}

void TSLCharStream::WriteWord(uint16_t value) {
  WriteChar(static_cast<uint8_t>(value & 0xFF));
  WriteChar(static_cast<uint8_t>(value >> 8));
}

int64_t TSLCharStream::ReadInt64() {
  uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value |= static_cast<uint64_t>(ReadChar()) << (8 * i);
  return static_cast<int64_t>(value);
}

void TSLCharStream::WriteInt64(int64_t value) {
  const auto bits = static_cast<uint64_t>(value);
  for (int i = 0; i < 8; ++i) WriteChar(static_cast<uint8_t>(bits >> (8 * i)));
}

std::string TSLCharStream::ReadChars(int64_t count) {
  std::string out;
  for (int64_t i = 0; i < count; ++i) {
    const int byte = TryReadChar();
    if (byte < 0) break;
    out.push_back(static_cast<char>(byte));
  }
  return out;
}

std::string TSLCharStream::ReadUntil(std::string_view stopBytes) {
  std::string out;
  for (;;) {
    const int byte = TryReadChar();
    if (byte < 0 || stopBytes.find(static_cast<char>(byte)) != std::string_view::npos) break;
    out.push_back(static_cast<char>(byte));
  }
  return out;
}

std::string SLFileNamePart(std::string_view name, int selector) {
  // Example: in "C:\dir\a.b.txt" the separator is at 6, so fileStart is 7; selector 1 gives
  // "a.b.txt", 2 gives "C:\dir\" and 3 gives ".txt". Without a separator, the directory part is
  // "".
  const size_t separator = name.find_last_of("\\/");
  const size_t fileStart = separator == std::string_view::npos ? 0 : separator + 1;
  const std::string_view fileName = name.substr(fileStart);
  switch (selector) {
    case 0:
      return std::string(name);
    case 1:
      return std::string(fileName);
    case 2:
      return std::string(name.substr(0, fileStart));
    case 3: {
      // The dot is searched in the file-name part only, so "dir.x/file" has no extension.
      const size_t dot = fileName.find_last_of('.');
      return dot == std::string_view::npos ? std::string() : std::string(fileName.substr(dot));
    }
    default:
      return std::string();
  }
}
