// The image file: what it builds, and that every mistake names its file and line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/drivesim/DriveFixture.h"
#include "tests/drivesim/SimulatorProcess.h"
#include "tools/drivesim/IntelHexReader.h"

namespace {

using simtest::ToHex;

// Builds a drive from image text; returns the error message, "" on success.
std::string BuildError(const std::string& text) {
  // Constructing the fixture parses the text and builds the drive. Only ImageError becomes a
  // message; any other exception fails the test.
  try {
    simtest::DriveFixture fx(text);
    return "";
  } catch (const drivesim::ImageError& e) {
    return e.what();
  }
}

struct BadImage {
  const char* name;
  const char* text;
  const char* message;  // the full error text
};
// This lets gtest name a failing case by its name field instead of dumping the struct's bytes.
void PrintTo(const BadImage& c, std::ostream* os) { *os << c.name; }

class ImageErrors : public ::testing::TestWithParam<BadImage> {};

TEST_P(ImageErrors, NameFileAndLine) { EXPECT_EQ(BuildError(GetParam().text), GetParam().message); }

// Worked cases: a region from 0 to 0x2FF spans 0x300 bytes, not a multiple of 0x200. A fill at
// 0xFF also needs 0x100. A u32 at 0xFE runs to 0x101. 40000 exceeds the s16 maximum of 32767.
// 0x100 is no multiple of 24. The include is looked for in ".", the directory the fixture gives.
// The case names double as test-name suffixes, so they must stay unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageErrors,
    ::testing::Values(
        BadImage{"UnknownDirective", "# comment\n\nregoin a 0 1 ram\n",
                 "image test.img:3: unknown directive regoin"},
        BadImage{"BadNumber", "region a 0 0x1G ram\n", "image test.img:1: END: bad number '0x1G'"},
        BadImage{"BadKind", "region a 0 1 eeprom\n",
                 "image test.img:1: region kind must be ram, nvram, flash or rom"},
        BadImage{"SectorMustDivide", "region f 0 0x2FF flash sector=0x200\n",
                 "image test.img:1: sector size must divide the region size"},
        BadImage{"Overlap", "region a 0 0xFF ram\nregion b 0x80 0x1FF ram\n",
                 "image test.img:2: region b overlaps region a"},
        BadImage{"RegionBeyondAddressSize", "drive asize=2 flashbase=0\nregion a 0xFF00 0x10000 ram\n",
                 "image test.img:2: region a does not fit the address size"},
        BadImage{"FillOutsideMemory", "region a 0 0xFF ram\nfill 0xFF 0102\n",
                 "image test.img:2: bytes at 0x0000FF (2 bytes) are not all mapped"},
        BadImage{"OddHex", "fill 0 123\n", "image test.img:1: HEXBYTES must be an even number of hex digits"},
        BadImage{"BadDescription", "\ndrive wsize=3\n", "image test.img:2: wsize must be 2 or 4"},
        BadImage{"LiveKeyOfAnotherGenerator", "live 0 u16 tick amp=3\n",
                 "image test.img:1: key amp does not belong to generator tick"},
        BadImage{"UnknownOption", "option colour=blue\n", "image test.img:1: unknown option colour"},
        BadImage{"BadOptionValue", "option flash=nand\n",
                 "image test.img:1: option flash: expects and, strict or overwrite"},
        BadImage{"InfoWithoutNode", "info 0 text1=X\n", "image test.img:1: info needs node=N"},
        BadImage{"UnterminatedQuote", "drive name=\"TVK\n", "image test.img:1: unterminated quoted string"},
        BadImage{"MissingInclude", "include no-such-file.img\n",
                 "image test.img:1: cannot read ./no-such-file.img"},
        BadImage{"ParamWithoutDefault", "region a 0 0xFF ram\nparam upid=1 kind=u16 ram=0\n",
                 "image test.img:2: param needs upid=, kind= and def="},
        BadImage{"ParamKind", "param upid=1 kind=u8 ram=0 def=0\n",
                 "image test.img:1: kind must be u16, s16, u32, s32, u48, s48, bool16, string, dir16 or bits16"},
        BadImage{"ParamNotMapped", "region a 0 0xFF ram\nparam upid=1 kind=u32 ram=0xFE def=0\n",
                 "image test.img:2: parameter address is not mapped"},
        BadImage{"ParamDefaultTooLarge", "region a 0 0xFF ram\nparam upid=1 kind=s16 ram=0 def=40000\n",
                 "image test.img:2: default does not fit the parameter's kind"},
        BadImage{"RecorderBuffersNotMapped", "region a 0 0xFFFF ram\nrecorder buffer=0x8000 stride=0x4000\n",
                 "image test.img:2: recorder buffer of channel 2 is not mapped"},
        BadImage{"MessageRingSize", "region a 0 0xFFFF ram\nmsgring start=0 size=0x100 msgsize=24\n",
                 "image test.img:2: size must be a non-zero multiple of msgsize below 0x10000"}),
    [](const auto& info) { return std::string(info.param.name); });

class ImageFiles : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  void SetUp() override {
    // The process id and the test name keep apart the directories of concurrent runs and of
    // different tests.
    dir =
        std::filesystem::temp_directory_path() / ("drivesim-image-" + std::to_string(getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir / "sub");
  }
  // This removes the whole tree, sub included, after every test.
  void TearDown() override { std::filesystem::remove_all(dir); }
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
};

TEST_F(ImageFiles, IncludesResolveBesideTheIncludingFileAndLaterLinesOverride) {
  // base.img loads blob.bin by a bare name, which must be found in sub/ beside base.img rather
  // than beside top.img.
  Write("sub/base.img", "drive name=BASE\nregion ram 0 0xFF ram\nfill 0x10 0102\nload 0x20 blob.bin\n");
  Write("sub/blob.bin", "\x07\x08");
  // Each later line of top.img acts over base.img. It sets a new name, widens the region named ram
  // to 0x1FF without an overlap error, and fills one byte over base's 01 02.
  Write("top.img", "include sub/base.img\ndrive name=\"TOP DRIVE\"\nregion ram 0 0x1FF ram\nfill 0x11 AA\n");
  const auto image = drivesim::ParseImageFile((dir / "top.img").string());
  drivesim::Drive drive(
      image, [] { return 0.0; }, 1);
  EXPECT_EQ(drive.Description().name, "TOP DRIVE");
  EXPECT_TRUE(drive.Memory().IsMapped(0x1FF, 1));
  // 0x10 keeps base's 01, while 0x11 now holds AA from top.img.
  EXPECT_EQ(ToHex(drive.Memory().Read(0x10, 2)), "01 AA");
  EXPECT_EQ(ToHex(drive.Memory().Read(0x20, 2)), "07 08");
}

TEST_F(ImageFiles, IntelHexLandsAtByteAddressesBypassingFlashRules) {
  // Upper address 0x0001: the record at offset 0x2000 lands at 0x012000.
  Write("fw.h86", ":020000040001F9\r\n:0420000001020304D2\r\n:00000001FF\r\n");
  Write("drive.img", "region flash 0x010000 0x01FFFF flash\nhex fw.h86\n");
  drivesim::Drive drive(
      drivesim::ParseImageFile((dir / "drive.img").string()), [] { return 0.0; }, 1);
  // The fifth byte, which no record covers, still reads FF.
  EXPECT_EQ(ToHex(drive.Memory().Read(0x012000, 5)), "01 02 03 04 FF");
}

TEST(IntelHex, RefusesDamagedFiles) {
  struct Case {
    const char* text;
    const char* error;
    int line;
  };
  for (const Case& c : {Case{":0420000001020304D3\n:00000001FF\n", "record checksum error", 1},
                        Case{":0420000001020304D2\n", "no end record", 1},
                        Case{":04200000010203F2\n:00000001FF\n", "record length does not match its byte count", 1},
                        Case{"\n:00000001FF\n:00000001FF\n", "data after the end record", 3},
                        Case{":0400000500000000F7\n:00000001FF\n", "unsupported record type 05", 1}}) {
    const auto result = drivesim::ReadIntelHex(c.text);
    EXPECT_EQ(result.error, c.error) << c.text;
    EXPECT_EQ(result.errorLine, c.line) << c.text;
    // A failure yields no pieces at all, not even the part read before the error.
    EXPECT_TRUE(result.pieces.empty());
  }
  const auto segment = drivesim::ReadIntelHex(":020000021000EC\n:01001000559A\n:00000001FF\n");
  ASSERT_EQ(segment.pieces.size(), 1u);
  // 0x1000 × 16 + 0x0010 = 0x10010.
  EXPECT_EQ(segment.pieces[0].byteAddress, 0x10010u);  // segment base × 16 + offset
}

TEST(BuiltInImage, IsTheMinimalDrive) {
  // Empty image text makes the fixture use the built-in image.
  simtest::DriveFixture fx;
  const auto& d = fx.drive->Description();
  EXPECT_EQ(d.addressSize, 3);
  EXPECT_EQ(d.infoWords[1], 0x0102);
  EXPECT_EQ(fx.drive->Memory().Regions().size(), 9u);
  EXPECT_TRUE(fx.drive->CanControl());  // its program node
  EXPECT_TRUE(fx.drive->Parameters().All().empty());
  EXPECT_TRUE(fx.drive->HasRecorder());
  EXPECT_TRUE(fx.drive->HasMessageRing());
}

}  // namespace
