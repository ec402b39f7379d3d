// The loader demo's HEX reader: what it takes and what it refuses, with the
// line it names.
#include <gtest/gtest.h>

#include <sstream>

#include "loader/IntelHexReader.h"

namespace {

// Read holds what one ReadAll saw: every Next result in order, each data record with its address,
// and the text of a format error.
struct Read {
  std::vector<TIntelHexReader::TResult> results;
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> data;
  std::string error;
};

Read ReadAll(const std::string& text) {
  std::istringstream in(text);
  TIntelHexReader reader(in);
  Read read;
  // guard caps the loop at 100 calls, so a reader that never reports an end or an error cannot
  // hang the test.
  for (int guard = 0; guard < 100; ++guard) {
    const auto r = reader.Next();
    read.results.push_back(r);
    if (r == TIntelHexReader::hrData) read.data.emplace_back(reader.Address, reader.Data);
    if (r == TIntelHexReader::hrFormatError) read.error = reader.ErrorText;
    if (r == TIntelHexReader::hrEndOfFile || r == TIntelHexReader::hrFormatError) break;
  }
  return read;
}

TEST(IntelHexReader, ReadsDataUpperAddressAndEnd) {
  // The type 04 record sets the upper 16 address bits. Its 0x0001 with the next record's 0x0100
  // makes 0x10100, while the first record, read before it, stays at 0x0000.
  const Read read = ReadAll(
      ":0400000001020304F2\r\n"
      ":020000040001F9\r\n"
      ":020100000A0BE8\r\n"
      ":00000001FF\r\n");
  using R = TIntelHexReader;
  // The upper address record yields hrContinue rather than data.
  EXPECT_EQ(read.results, (std::vector<R::TResult>{R::hrData, R::hrContinue, R::hrData, R::hrEndOfFile}));
  ASSERT_EQ(read.data.size(), 2u);
  EXPECT_EQ(read.data[0].first, 0x0000u);
  EXPECT_EQ(read.data[0].second, (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(read.data[1].first, 0x10100u);
  EXPECT_EQ(read.data[1].second, (std::vector<uint8_t>{0x0A, 0x0B}));
}

TEST(IntelHexReader, CarriageReturnsAloneAreLineEndsToo) {
  const Read read = ReadAll(":0100000041BE\r:00000001FF\r");
  EXPECT_EQ(read.results.back(), TIntelHexReader::hrEndOfFile) << read.error;
}

TEST(IntelHexReader, RefusesWhatTheFormatDoesNotAllowNamingTheLine) {
  struct Case {
    const char* what;
    std::string text;
    std::string error;
  };
  // The good line's checksum is computed over its count, address, type and data bytes: 0x01 + 0x41
  // = 0x42, and 0x100 − 0x42 = 0xBE.
  const std::string good = ":0100000041BE\r\n";
  const std::vector<Case> cases = {
      {"lower-case digits", good + ":01000000aa55\r\n:00000001FF\r\n", "line 2: 'a' is not"},
      {"line feed line ends", ":0100000041BE\n:00000001FF\n", "line 1: the line ends without a carriage return"},
      {"no end record", good + good, "line 3: the file ends without an end record"},
      {"last line without CR", good + ":00000001FF", "line 2: the file ends inside a record"},
      {"record type 5", ":0400000500000000F7\r\n", "line 1: record type 5 is not supported"},
      {"byte count beyond the line", ":10000000414243BE\r\n", "line 1: the byte count 16 does not match"},
      {"odd number of digits", ":0100000041B\r\n", "line 1: the record has an odd number of digits"},
      {"too short", ":000000FF\r\n", "line 1: the record is too short"},
      {"two line feeds", good + "\n:00000001FF\r\n", "line 2: 0x0A where a record should start"},
      {"binary", std::string("\x7F" "ELF\x02\x01", 6), "line 1: 0x7F where a record should start"},
      {"empty", "", "line 1: the file ends without an end record"},
      {"short upper address", ":0100000400FB\r\n", "line 1: an upper address record must hold 2 bytes"},
  };
  for (const Case& c : cases) {
    const Read read = ReadAll(c.text);
    EXPECT_EQ(read.results.back(), TIntelHexReader::hrFormatError) << c.what;
    // rfind at position 0 tests that the error starts with the expected text, so the rest of the
    // message is free to vary.
    EXPECT_EQ(read.error.rfind(c.error, 0), 0u) << c.what << ": " << read.error;
  }
}

}  // namespace
