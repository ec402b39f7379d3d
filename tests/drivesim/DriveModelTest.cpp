// The drive's memory model: region rules, flash semantics, live signals,
// reset, information blocks and the state file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/drivesim/DriveFixture.h"
#include "tests/drivesim/SimulatorProcess.h"
#include "tools/drivesim/StateFile.h"

namespace {

using drivesim::FlashMode;
using simtest::Bytes;
using simtest::FromHex;
using simtest::ToHex;
namespace status = drivesim::status;

class DriveModel : public ::testing::Test {
 protected:
  simtest::DriveFixture fx;
  drivesim::Drive& drive = *fx.drive;

  std::string Read(uint64_t byte, size_t n) { return ToHex(drive.ReadMemory(byte, n)); }
};

TEST_F(DriveModel, RegionRulesOfReadsAndWrites) {
  // Reads may cross from one region into an adjoining one; writes may not.
  EXPECT_EQ(drive.CheckReadable(0x0FFE, 4), status::kDone);
  EXPECT_EQ(drive.CheckWritable(0x0FFE, 4), status::kNotMapped);
  EXPECT_EQ(drive.CheckWritable(0x0FFC, 4), status::kDone);
  // Nothing is mapped between the end of the flash and the object memory.
  EXPECT_EQ(drive.CheckReadable(0x050000, 1), status::kNotMapped);
  EXPECT_EQ(drive.CheckReadable(0x04FFFF, 2), status::kNotMapped);
  EXPECT_EQ(drive.CheckWritable(0x012000, 2), status::kWriteNotAllowed);  // flash
  EXPECT_EQ(drive.CheckWritable(0x0E0000, 2), status::kDone);             // nvram
  EXPECT_EQ(drive.CheckFlashProgram(0x001000, FromHex("00 00")), status::kNotMapped);
  EXPECT_EQ(drive.CheckFlashProgram(0x04FFFF, FromHex("00 00")), status::kNotMapped);  // crosses the flash end
}

TEST_F(DriveModel, FlashProgrammingSemantics) {
  drive.ProgramFlash(0x012000, FromHex("F0 0F"));
  EXPECT_EQ(fx.notes, "");
  // NOR: bits only go from 1 to 0; programming over written bytes is noted.
  drive.ProgramFlash(0x012000, FromHex("3C 3C"));
  EXPECT_EQ(Read(0x012000, 2), "30 0C");
  EXPECT_EQ(fx.notes, "FLASH-DIRTY 012000\n");

  drive.Options().flash = FlashMode::Strict;
  EXPECT_EQ(drive.CheckFlashProgram(0x012001, FromHex("00 00")), status::kWriteNotAllowed);
  EXPECT_EQ(drive.CheckFlashProgram(0x012002, FromHex("00 00")), status::kDone);

  drive.Options().flash = FlashMode::Overwrite;
  drive.ProgramFlash(0x012000, FromHex("FF AA"));
  EXPECT_EQ(Read(0x012000, 2), "FF AA");

  drive.SetRunning(true);
  EXPECT_EQ(drive.CheckFlashProgram(0x012002, FromHex("00 00")), status::kNotNow);
  EXPECT_EQ(drive.CheckErase(0x012002), status::kNotNow);
}

TEST_F(DriveModel, EraseClearsExactlyTheSectorOfTheAddress) {
  drive.Poke(0x01FFFF, FromHex("00 00"));  // last byte of sector 1, first of sector 2
  drive.EraseSector(0x010123);
  EXPECT_EQ(Read(0x01FFFF, 2), "FF 00");
  EXPECT_EQ(drive.Memory().SectorNumberAt(0x020000), 2u);
}

TEST_F(DriveModel, LiveSignalsFollowTheClockUntilWritten) {
  fx.nowMs = 250;
  EXPECT_EQ(Read(0x0100, 2), "FA 00");        // tick 250
  EXPECT_EQ(Read(0x0102, 2), "E8 03");        // sine at a quarter period: +1000
  EXPECT_EQ(Read(0x0106, 2), "FA 00");        // triangle rising: 250 ms of 2000 ms = +250
  EXPECT_EQ(Read(0x010C, 4), "00 80 00 00");  // drive float 1.0
  // Digital word: bit 0 square 1 Hz, bit 1 square 2 Hz, each high in its first half period.
  for (auto [ms, word] : {std::pair{100.0, "03 00"}, {350.0, "01 00"}, {600.0, "02 00"}, {750.0, "00 00"}}) {
    fx.nowMs = ms;
    EXPECT_EQ(Read(0x0104, 2), word) << ms;
  }

  // Position counts only while the program runs.
  fx.nowMs = 750;
  EXPECT_EQ(Read(0x0108, 4), "00 00 00 00");
  drive.StartProgram();
  fx.nowMs = 760;
  EXPECT_EQ(Read(0x0108, 4), "0A 00 00 00");
  EXPECT_EQ(Read(0x0110, 6), "10 27 00 00 00 00");  // 10 ms × 1000
  drive.StopProgram();
  fx.nowMs = 900;
  EXPECT_EQ(Read(0x0108, 4), "0A 00 00 00");

  // A write freezes the signal into memory; its neighbours stay live.
  drive.WriteMemory(0x0100, FromHex("34 12"));
  fx.nowMs = 1250;
  EXPECT_EQ(Read(0x00FE, 6), "00 00 34 12 E8 03");
}

TEST_F(DriveModel, ResetRestoresRamAndKeepsFlashAndNvram) {
  drive.WriteMemory(0x1000, FromHex("00 00"));
  drive.WriteMemory(0x0E0000, FromHex("AB CD"));
  drive.ProgramFlash(0x012000, FromHex("12 34"));
  drive.WriteMemory(0x0100, FromHex("34 12"));
  drive.StartProgram();
  drive.Reset();
  fx.nowMs = 5;
  EXPECT_FALSE(drive.IsRunning());
  EXPECT_EQ(Read(0x1000, 2), "EF BE");
  EXPECT_EQ(Read(0x0E0000, 2), "AB CD");
  EXPECT_EQ(Read(0x012000, 2), "12 34");
  EXPECT_EQ(Read(0x0100, 2), "05 00");  // live again
}

TEST_F(DriveModel, RebootSilenceClearsCanControlForItsTime) {
  drive.Options().resetSilenceMs = 100;
  EXPECT_EQ(drive.StatusWord(), 0x8000u);
  drive.Reset();
  EXPECT_TRUE(drive.IsRebooting());
  EXPECT_EQ(drive.StatusWord(), 0x0000u);
  EXPECT_EQ(drive.CheckStart(0x012000), status::kNotNow);
  fx.nowMs = 100;
  EXPECT_FALSE(drive.IsRebooting());
  EXPECT_EQ(drive.StatusWord(), 0x8000u);
}

TEST(DriveFloat, EncodesTheDrivesOwnFormat) {
  EXPECT_EQ(drivesim::EncodeDriveFloat(1.5), 0x0000C000u);
  EXPECT_EQ(drivesim::EncodeDriveFloat(-0.75), 0x80FFC000u);
  EXPECT_EQ(drivesim::EncodeDriveFloat(0), 0u);
  EXPECT_DOUBLE_EQ(drivesim::DecodeDriveFloat(0x80FFC000u), -0.75);
}

TEST_F(DriveModel, InformationBlocksAreFoundBySlotAndType) {
  drivesim::InfoBlock module;
  module.nodeType = 5;
  module.text1 = "SIMCORE";
  module.text2 = "AX";
  module.version = 1;
  module.subVersion = 2;
  drive.Poke(0x04FF80, module.Encode());
  module.infoType = 7;
  drive.Poke(0x04FFC0, module.Encode());
  const auto area = drive.Information();
  auto found = [&](uint64_t from, uint16_t type) {
    auto f = area.Find(drive.Memory(), from, type);
    return f ? static_cast<long>(f->address) : -1L;
  };
  EXPECT_EQ(found(0, 0), 0x04FF00);         // below the area: from its start; type 0 matches any
  EXPECT_EQ(found(0x04FF01, 1), 0x04FF80);  // rounded up to the next slot, empty slot 0x04FF40 skipped
  EXPECT_EQ(found(0x04FF81, 1), -1);
  EXPECT_EQ(found(0x04FF00, 7), 0x04FFC0);
  EXPECT_EQ(area.ProgramStart(drive.Memory()), 0x012000u);

  const Bytes block = drive.Memory().Read(0x04FF80, 64);
  EXPECT_EQ(ToHex(Bytes(block.begin(), block.begin() + 6)), "40 00 01 00 05 00");
  EXPECT_EQ(std::string(block.begin() + 12, block.begin() + 19), "SIMCORE");
  EXPECT_EQ(std::string(block.begin() + 28, block.begin() + 30), "AX");
  EXPECT_EQ(ToHex(Bytes(block.begin() + 44, block.begin() + 48)), "01 00 02 00");

  drive.EraseSector(0x04FF00);  // erasing the last sector leaves a drive without firmware
  EXPECT_EQ(found(0, 0), -1);
  EXPECT_FALSE(drive.CanControl());
}

TEST_F(DriveModel, StateFileKeepsFlashAndNvramOnly) {
  const std::string path = std::filesystem::temp_directory_path() / ("drivesim-state-" + std::to_string(getpid()));
  drive.ProgramFlash(0x012000, FromHex("12 34"));
  drive.WriteMemory(0x0F0010, FromHex("56 78"));
  drive.WriteMemory(0x1000, FromHex("00 00"));
  ASSERT_EQ(drivesim::SaveDriveState(drive, path), "");

  simtest::DriveFixture fresh;
  ASSERT_EQ(drivesim::LoadDriveState(*fresh.drive, path), "");
  EXPECT_EQ(ToHex(fresh.drive->ReadMemory(0x012000, 2)), "12 34");
  EXPECT_EQ(ToHex(fresh.drive->ReadMemory(0x0F0010, 2)), "56 78");
  EXPECT_EQ(ToHex(fresh.drive->ReadMemory(0x1000, 2)), "EF BE");

  std::ofstream(path) << "fill 0x001000 0000\n";
  EXPECT_NE(drivesim::LoadDriveState(*fresh.drive, path).find(":1: bytes lie outside"), std::string::npos);
  std::remove(path.c_str());
}

}  // namespace
