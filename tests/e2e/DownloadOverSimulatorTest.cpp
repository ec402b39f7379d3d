// The firmware download for real: the program logged in to the simulated
// drive with the shipped configuration, a download request starts the
// installed "PackInst\Load.sct", and the drive's flash must then hold the
// file's bytes. A download that fails on the way must say so, never report
// success.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>

#include "devices/Device.h"
#include "devices/modules/StatusService.h"
#include "talk/PortMap.h"
#include "tests/app/MainFormFixture.h"
#include "tests/drivesim/SimulatorProcess.h"
#include "tests/e2e/ServerProgramKit.h"

namespace {

namespace fs = std::filesystem;

// The data records of a strict Intel HEX file (types 00, 02, 04), by byte
// address; word-addressed files count their addresses in 16-bit words.
std::map<uint32_t, uint8_t> HexBytes(const fs::path& file, bool wordAddressed = false) {
  std::map<uint32_t, uint8_t> bytes;
  std::ifstream in(file);
  uint32_t base = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] != ':') continue;
    auto field = [&](size_t at, size_t n) {
      return static_cast<uint32_t>(std::stoul(line.substr(at, n), nullptr, 16));
    };
    const uint32_t count = field(1, 2), offset = field(3, 4), type = field(7, 2);
    if (type == 2) base = field(9, 4) << 4;
    if (type == 4) base = field(9, 4) << 16;
    if (type != 0) continue;
    const uint32_t at = wordAddressed ? (base + offset) * 2 : base + offset;
    for (uint32_t i = 0; i < count; ++i) bytes[at + i] = static_cast<uint8_t>(field(9 + 2 * i, 2));
  }
  return bytes;
}

class Download : public MainFormFixture {
 protected:
  void SetUp() override {
    MainFormFixture::SetUp();
    ASSERT_TRUE(sim.Ready()) << sim.Stderr();
    TPortMap::Program().Set("COM1", sim.Link());
    const fs::path installed(DV_PROGRAM_DATA_DIR);
    fs::copy(installed / "ParTrees", dir / "ParTrees");
    fs::create_directories(dir / "PackInst");
    fs::copy_file(installed / "PackInst" / "Load.sct", dir / "PackInst" / "Load.sct");
    fs::copy(installed / "Firmware", dir / "Firmware");
    // A quicker flash than the real one's: the sequence is what is tested.
    ASSERT_EQ(sim.Control("option pending.23=20"), "OK");
    ASSERT_EQ(sim.Control("option pending.32=2"), "OK");
  }

  // Logs in with the shipped configuration, asks for the downloads one
  // after the other (each may first call `before`), and answers for each
  // the debug line that ended it. A CLIENT (args after the host) logs in
  // as the module configurator would, the automatic login being local only.
  std::vector<std::string> RunDownloads(const std::vector<fs::path>& files,
                                        std::function<void(size_t)> before = nullptr,
                                        const std::string& serverHost = {}) {
    std::vector<std::string> endings;
    const std::string device = serverHost.empty() ? "Box1" : "BOX1";
    if (serverHost.empty())
      Create({"-NoAuto", "-INIFile:Simulator.ini"});  // a window keeps the program up
    else
      Create({"CLIENT", serverHost, "-NoAuto"});
    size_t seen = 0;
    bool asked = false;
    std::function<void()> watch = [&] {
      TDeviceManager& devices = form->DeviceManager();
      if (!serverHost.empty() && !devices.HasDevice(device) && form->MainState() == msIdle)
        form->RequestModuleDevice("COM1", "Serial");
      if (!devices.HasDevice(device) || devices.GetDevice(device).State() != dsStarted)
        return LookAgain(watch);
      for (; seen < debugSink.lines.size(); ++seen) {
        const std::string& line = debugSink.lines[seen];
        if (asked && (line.find("Download complete") != std::string::npos ||
                      line.find("firmware download script failed") != std::string::npos)) {
          endings.push_back(line);
          asked = false;
        }
      }
      auto& status = static_cast<TStatusService&>(devices.GetDevice(device).GetService("StatusService"));
      if (!asked && endings.size() == files.size()) {
        while (!form->WindowList().empty()) form->UnregisterWindow(*form->WindowList().front().second);
        return;
      }
      if (!asked) {
        if (before) before(endings.size());
        status.Setup(files[endings.size()].string(), false);
        asked = true;
      }
      LookAgain(watch);
    };
    EXPECT_EQ(Run(30000, [&] { form->DeferAction(watch); }), 0);
    if (endings.size() != files.size())
      for (const auto& line : debugSink.lines)
        if (line.find("Tx:") == std::string::npos && line.find("Rx:") == std::string::npos) ADD_FAILURE() << line;
    return endings;
  }

  // The drive's bytes at every address of `expected`, through the control socket.
  void ExpectFlashHolds(const std::map<uint32_t, uint8_t>& expected) {
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(sim.BytesDiffering(expected), 0u) << "of " << expected.size() << " bytes from " << expected.begin()->first;
  }

  // A toolchain command run in the test directory; its exit status.
  int Tool(const std::string& command) const {
    const int status = std::system(("cd '" + dir.string() + "' && " + command).c_str());
    return status == -1 ? -1 : WEXITSTATUS(status);
  }
  // count bytes of a pattern, as a binary image.
  void WriteBinary(const std::string& name, size_t count) const {
    std::string bytes;
    for (size_t i = 0; i < count; ++i) bytes += static_cast<char>(i * 7 + 3);
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  bool DebugLogHas(const std::string& text) const {
    return std::any_of(debugSink.lines.begin(), debugSink.lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
  }

  simtest::SimulatorProcess sim;
};

TEST_F(Download, ShippedFilesLandInFlashAndReadBackEqual) {
  // The drive starts with other program bytes, so that the download shows.
  ASSERT_EQ(sim.Control("fillmem 0x012000 4096 0x00"), "OK");
  // A word-addressed file of our own: word $011100 is byte $022200, in a sector of its own.
  const fs::path hx2 = dir / "Firmware" / "PATCH.hx2";
  std::ofstream(hx2) << ":020000040001F9\n:041100001122334441\n:00000001FF\n";
  const auto endings = RunDownloads({dir / "Firmware" / "SIMDRIVE_V1S3.h86", dir / "Firmware" / "SIMDRIVE.gr2", hx2});
  ASSERT_EQ(endings.size(), 3u);
  for (const auto& ending : endings) EXPECT_NE(ending.find("Download complete"), std::string::npos) << ending;
  ExpectFlashHolds(HexBytes(dir / "Firmware" / "SIMDRIVE_PROGRAM.h86"));
  ExpectFlashHolds(HexBytes(dir / "Firmware" / "SIMDRIVE_INFO.h86"));
  ExpectFlashHolds(HexBytes(hx2, true));
  EXPECT_EQ(sim.Control("peek 0x022200 4"), "OK 11223344");
  const auto rx = sim.LogData("RX");
  for (const char* erase : {"23 00 00 01", "23 00 00 04", "23 00 00 02"})
    EXPECT_NE(std::find(rx.begin(), rx.end(), erase), rx.end()) << erase;
  EXPECT_TRUE(sim.Log("FLASH-DIRTY").empty()) << "every sector erased before it was written";
}

// The same from a CLIENT program: the drive's line belongs to a SERVER
// program, and every block and read-back goes through it.
TEST_F(Download, AClientDownloadsThroughAServerProgram) {
  ServerProgram server(DRAVONETH_BIN, "COM1=" + sim.Link());
  ASSERT_NE(server.Port(), 0) << server.Stderr();
  TPortMap::Program().Set("COM1", "/nonexistent/line");  // this program never opens it
  ASSERT_EQ(sim.Control("fillmem 0x012000 4096 0x00"), "OK");
  const fs::path file = dir / "Firmware" / "SIMDRIVE_V1S3.h86";
  const auto endings = RunDownloads({file}, nullptr, "127.0.0.1:" + std::to_string(server.Port()));
  ASSERT_EQ(endings.size(), 1u);
  EXPECT_NE(endings[0].find("Download complete"), std::string::npos) << endings[0];
  ExpectFlashHolds(HexBytes(file));
}

TEST_F(Download, FailedBlockOrVerifyIsReportedAndTheNextDownloadWorks) {
  const fs::path file = dir / "Firmware" / "SIMDRIVE_V1S3.h86";
  const auto endings = RunDownloads({file, file, file}, [&](size_t index) {
    // Erasing only claims success, so the changed information block cannot
    // read back as written; then the second block write is refused.
    if (index == 0) {
      EXPECT_EQ(sim.Control("fail 0x23 0x00 4"), "OK");
    }
    if (index == 1) {
      EXPECT_EQ(sim.Control("fail 0x32 0x06 1 skip=1"), "OK");
    }
  });
  ASSERT_EQ(endings.size(), 3u);
  EXPECT_NE(endings[0].find("firmware download script failed"), std::string::npos) << endings[0];
  EXPECT_NE(endings[0].find("verify failed: the block at $04FF00 reads back different"), std::string::npos)
      << endings[0];
  EXPECT_NE(endings[1].find("firmware download script failed"), std::string::npos) << endings[1];
  EXPECT_NE(endings[1].find("writing the block at $012000 failed (result 6)"), std::string::npos) << endings[1];
  EXPECT_NE(endings[2].find("Download complete"), std::string::npos) << endings[2];
  ExpectFlashHolds(HexBytes(file));
  EXPECT_EQ(std::count_if(debugSink.lines.begin(), debugSink.lines.end(),
                          [](const std::string& l) { return l.find("Download complete") != std::string::npos; }),
            1)
      << "only the last download reports success";
}

// Files as toolchains write them, not by hand: objcopy gives a binary placed
// in flash and a program linked to a flash address, and ends each with the
// address the program starts at (type 03, or 05 above 1 MiB), which the
// download shows and otherwise ignores.
TEST_F(Download, ToolchainHexFilesLandInFlash) {
  WriteBinary("image.bin", 600);
  ASSERT_EQ(Tool(DV_OBJCOPY " -I binary -O ihex --change-addresses 0x20000 image.bin image.h86"), 0);
  std::ofstream(dir / "program.c") << "const unsigned char table[300] = {1, 2, 3};\nvoid _start(void) {}\n";
  ASSERT_EQ(Tool(DV_COMPILER " -x c -Os -nostdlib -static -Wl,-Ttext=0x30000 -Wl,--section-start=.rodata=0x30200 "
                             "program.c -o program.elf"),
            0);
  ASSERT_EQ(Tool(DV_OBJCOPY " -O ihex -j .text -j .rodata --set-start 0x10030000 program.elf program.h86"), 0);
  const auto image = HexBytes(dir / "image.h86"), program = HexBytes(dir / "program.h86");
  ASSERT_EQ(image.size(), 600u);
  ASSERT_GE(program.size(), 300u);
  // objcopy ends its lines with CR LF; the same image with LF alone and in
  // lower case, as other tools write it, must do as well.
  {
    std::ifstream in(dir / "image.h86");
    std::ofstream out(dir / "image-lf.h86", std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return std::tolower(c); });
      out << line << "\n";
    }
  }

  const auto endings = RunDownloads({dir / "image-lf.h86", dir / "image.h86", dir / "program.h86"});
  ASSERT_EQ(endings.size(), 3u);
  for (const std::string& ending : endings) EXPECT_NE(ending.find("Download complete"), std::string::npos) << ending;
  ExpectFlashHolds(image);
  ExpectFlashHolds(program);
  EXPECT_TRUE(DebugLogHas("Start address $020000 in the file ignored"));
  EXPECT_TRUE(DebugLogHas("Start address $10030000 in the file ignored"));
}

TEST_F(Download, BadFilesFailBeforeTheDriveIsTouched) {
  const fs::path checksum = dir / "bad.h86", outside = dir / "outside.h86", truncated = dir / "cut.h86";
  const fs::path unknown = dir / "unknown.h86", beyond = dir / "beyond.h86";
  std::ofstream(checksum) << ":020000040001F9\n:0420000011223344FF\n:00000001FF\n";
  std::ofstream(outside) << ":020000040006F4\n:040000001122334452\n:00000001FF\n";
  std::ofstream(truncated) << ":020000040001F9\n:042000001122334432\n";
  std::ofstream(unknown) << ":020000040001F9\n:00000006FA\n:00000001FF\n";  // type 06: no such record
  WriteBinary("beyond.bin", 64);
  ASSERT_EQ(Tool(DV_OBJCOPY " -I binary -O ihex --change-addresses 0x4FFF0 beyond.bin beyond.h86"), 0);
  const auto endings = RunDownloads({checksum, outside, truncated, unknown, beyond}, [&](size_t index) {
    if (index == 0) {
      EXPECT_EQ(sim.Control("mark before"), "OK");
    }
  });
  ASSERT_EQ(endings.size(), 5u);
  EXPECT_NE(endings[0].find("bad.h86, line 2: checksum error"), std::string::npos) << endings[0];
  EXPECT_NE(endings[1].find("data at $060000 to $060003 lies outside the flash"), std::string::npos) << endings[1];
  EXPECT_NE(endings[2].find("cut.h86, line 2: no end record"), std::string::npos) << endings[2];
  EXPECT_NE(endings[3].find("unknown.h86, line 2: unsupported record type"), std::string::npos) << endings[3];
  EXPECT_NE(endings[4].find("data at $04FFF0 to $05002F lies outside the flash"), std::string::npos) << endings[4];
  const auto log = sim.Log();
  const auto mark = std::find_if(log.begin(), log.end(),
                                 [](const std::string& l) { return l.find("MARK before") != std::string::npos; });
  ASSERT_NE(mark, log.end());
  for (auto line = mark; line != log.end(); ++line) {
    EXPECT_NE(line->rfind("RX 23", 0), 0u) << *line;
    EXPECT_NE(line->rfind("RX 32", 0), 0u) << *line;
    EXPECT_NE(line->rfind("RX 21", 0), 0u) << *line;
  }
}

}  // namespace
