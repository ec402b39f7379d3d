// Intel HEX and information blocks as the loader and the simulator read
// them, checked by a reader written here.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "tests/partreegen/HexCheck.h"
#include "tools/partreegen/FirmwareWriter.h"

namespace {

using namespace partreegen;

TEST(FirmwareHex, RecordsAcrossA64KiBBoundaryCarryTheUpperAddress) {
  // Twenty bytes from 0x1FFF8: eight fit below 0x20000, so the writer emits an 04 record for upper
  // address 1, an eight-byte data record, an 04 record for upper address 2, and then the remaining
  // twelve (0x0C) bytes at offset 0.
  Segment s{0x1FFF8, {}};
  for (int i = 0; i < 20; ++i) s.data.push_back(static_cast<uint8_t>(i));
  const std::string text = IntelHex({s});
  EXPECT_EQ(text,
            ":020000040001F9\r\n"
            ":08FFF8000001020304050607E5\r\n"
            ":020000040002F8\r\n"
            ":0C00000008090A0B0C0D0E0F1011121352\r\n"
            ":00000001FF\r\n");
  std::map<uint32_t, uint8_t> bytes;
  ASSERT_EQ(hexcheck::Read(text, bytes), "");
  // Byte index 8 holds the value 8 and lands at 0x20000, which shows the reader applied the second
  // upper address.
  EXPECT_EQ(bytes.at(0x20000), 8);
  EXPECT_EQ(bytes.size(), 20u);
}

TEST(FirmwareHex, InformationBlocksFollowTheSlotLayout) {
  DriveSource d;
  d.programName = "PROG";
  d.programStart = 0x012000;
  d.infoArea = 0x04FF00;
  Module m;
  m.name = "CORE";
  m.type = "AX";
  m.variant = "B";
  m.version = 1;
  m.subVersion = 2;
  d.modules.push_back(m);
  const Segment s = InfoBlocks(d, {{"CORE", 3}});
  // Two 64-byte slots: the program block comes first, then the one module's block at offset 64;
  // words are little-endian.
  ASSERT_EQ(s.data.size(), 128u);
  EXPECT_EQ(s.address, 0x04FF00u);
  auto u16 = [&](size_t at) { return s.data[at] | s.data[at + 1] << 8; };
  auto text = [&](size_t at) { return std::string(reinterpret_cast<const char*>(&s.data[at])); };
  EXPECT_EQ(u16(0), 64);
  EXPECT_EQ(u16(2), 1);
  EXPECT_EQ(u16(4), 2);
  EXPECT_EQ(text(12), "PROG");
  // The program start is split into two words at offsets 28 and 30, low word first.
  EXPECT_EQ(u16(28) | u16(30) << 16, 0x012000);
  EXPECT_EQ(u16(64 + 4), 5);
  EXPECT_EQ(text(64 + 12), "CORE");
  EXPECT_EQ(text(64 + 28), "AX");
  EXPECT_EQ(u16(64 + 44), 1);
  // The map's 3 for CORE, not the module's subVersion of 2, is expected at offset 46 of the module
  // block.
  EXPECT_EQ(u16(64 + 46), 3);
  EXPECT_EQ(text(64 + 48), "B");
}

TEST(FirmwareHex, ReaderHereRefusesWhatTheLoaderRefuses) {
  std::map<uint32_t, uint8_t> bytes;
  EXPECT_NE(hexcheck::Read(":0100000001FD\r\n:00000001FF\r\n", bytes), "");   // bad checksum
  EXPECT_NE(hexcheck::Read(":0100000001fe\r\n:00000001FF\r\n", bytes), "");   // lower case
  EXPECT_NE(hexcheck::Read(":0100000001FE\n:00000001FF\n", bytes), "");       // LF only
  EXPECT_NE(hexcheck::Read(":0100000001FE\r\n", bytes), "");                  // no end record
  // The checksum is valid here, since 01+00+00+02+01 = 04 and 04+FC = 0x100, so this record is
  // refused for its type alone; the accepted record on the next line sums 01+01+FE = 0x100.
  EXPECT_NE(hexcheck::Read(":0100000201FC\r\n:00000001FF\r\n", bytes), "");   // type 02
  EXPECT_EQ(hexcheck::Read(":0100000001FE\r\n:00000001FF\r\n", bytes), "");
}

}  // namespace
