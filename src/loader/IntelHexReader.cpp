/*
 * Next reads one record at a time: characters come straight from the stream buffer into digits_,
 * are checked as they arrive, then are decoded by position. A type 4 record sets the upper 16
 * address bits, which are added to every later data record.
 */
#include "loader/IntelHexReader.h"

#include <cstdio>

namespace {

// A record holds at most 255 data bytes: 10 + 2 × 255 digits.
constexpr size_t kMaxDigits = 520;

bool IsUpperHexDigit(int c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

std::string Shown(int c) {
  // Printable characters are quoted and all others are shown as hex, so control bytes stay
  // readable in the log.
  if (c >= 0x21 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(c) & 0xFF);
  return text;
}

}  // namespace

int TIntelHexReader::Get() {
  const int c = in_.rdbuf()->sbumpc();
  if (c != std::char_traits<char>::eof()) ++BytesRead;
  return c;
}

TIntelHexReader::TResult TIntelHexReader::Refuse(const std::string& reason) {
  ErrorText = "line " + std::to_string(line_) + ": " + reason;
  return hrFormatError;
}

uint32_t TIntelHexReader::Hex(size_t from, size_t digits) const {
  uint32_t value = 0;
  for (size_t i = from; i < from + digits; ++i) {
    const char c = digits_[i];
    // Only validated upper-case digits reach here, so comparing with '9' separates digit values
    // from letters.
    value = value * 16 + static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'A' + 10);
  }
  return value;
}

TIntelHexReader::TResult TIntelHexReader::Next() {
  constexpr int kEnd = std::char_traits<char>::eof();
  int c = Get();
  if (c == '\n') c = Get();
  // A file that simply stops (a truncated copy, an empty file) must not
  // load as if it were whole: only the end record ends it.
  if (c == kEnd) return Refuse("the file ends without an end record");
  if (c != ':') return Refuse(Shown(c) + " where a record should start with ':'");
  digits_.clear();
  for (;;) {
    c = Get();
    if (c == kEnd) return Refuse("the file ends inside a record");
    if (c == '\r') break;
    if (c == '\n') return Refuse("the line ends without a carriage return");
    if (!IsUpperHexDigit(c)) return Refuse(Shown(c) + " is not an upper-case hexadecimal digit");
    // Reading stops at 520 digits, so a line without a carriage return cannot grow the buffer
    // further.
    if (digits_.size() == kMaxDigits) return Refuse("the record is longer than any record can be");
    digits_ += static_cast<char>(c);
  }
  // line_ moves past this record now; the lambda reports an error under the record's own line and
  // still leaves line_ on the next one.
  const uint32_t line = line_++;
  auto refuse = [&](const std::string& reason) {
    line_ = line;
    TResult r = Refuse(reason);
    line_ = line + 1;
    return r;
  };
  // Ten digits is the least a record holds: count 2, address 4, type 2, checksum 2. For example,
  // ":00000001FF" has ten digits, count 0 and type 1, and it ends the file.
  if (digits_.size() <= 9) return refuse("the record is too short");
  if (digits_.size() % 2 != 0) return refuse("the record has an odd number of digits");
  const uint32_t count = Hex(0, 2);
  const uint32_t type = Hex(6, 2);
  if (digits_.size() != 10 + 2 * count)
    return refuse("the byte count " + std::to_string(count) + " does not match the record's " +
                  std::to_string((digits_.size() - 10) / 2) + " data bytes");
  switch (type) {
    case 0:
      // For example, after an upper address record holding 0001, a data record at 0100 lands at
      // 0x10100.
      Address = Hex(2, 4) + upper_;
      Data.resize(count);
      for (uint32_t i = 0; i < count; ++i) Data[i] = static_cast<uint8_t>(Hex(8 + 2 * i, 2));
      return hrData;
    case 1:
      return hrEndOfFile;
    case 4:
      if (count != 2) return refuse("an upper address record must hold 2 bytes");
      upper_ = Hex(8, 4) << 16;
      return hrContinue;
    default:
      return refuse("record type " + std::to_string(type) + " is not supported");
  }
}
