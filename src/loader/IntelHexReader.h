#pragma once
// The loader demo's reader of Intel HEX files, strict on purpose: records
// start with ":" (one line feed may come before it), hold upper-case hex
// digits only and end with a carriage return; the record types are data
// (0), end of file (1) and upper address (4). Every refusal names the line.
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

class TIntelHexReader {
 public:
  enum TResult : uint8_t { hrData, hrContinue, hrEndOfFile, hrFormatError };

  explicit TIntelHexReader(std::istream& in) : in_(in) {}

  // Reads one record.
  TResult Next();

  // The last data record.
  uint32_t Address = 0;
  std::vector<uint8_t> Data;
  // Characters taken from the stream so far.
  uint64_t BytesRead = 0;
  // What the last format error was, with its line (1-based).
  std::string ErrorText;
  uint32_t Line() const { return line_; }

 private:
  int Get();
  TResult Refuse(const std::string& reason);
  uint32_t Hex(size_t from, size_t digits) const;

  std::istream& in_;
  std::string digits_;
  uint32_t upper_ = 0;
  uint32_t line_ = 1;
};
