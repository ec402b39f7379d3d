// Scripts that reach drives and serial lines, run by the real program
// without windows ("-NoForm -NoAuto -Script:") against the drive simulator:
// each script logs its own device in, exercises the host classes, and saves
// what it saw; the test compares that with the simulator's memory and frame
// log.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/drivesim/SimulatorProcess.h"
#include "tests/e2e/ProcessKit.h"

namespace {

namespace fs = std::filesystem;
const std::string kProgram = DRAVONETH_BIN;

// Logs in the shipped "Serial" profile on COM1 as "Box1"; results are added
// to Res with `Put` and saved at the end.
const std::string kPrologue =
    "/Res 0 carr def /Put [B Res exch add ] def "
    "/Catch [B [B /Msg get Put ] tryexcept ] def "
    "/d Device def 'PortName' 'COM1' 1 'Box1' 'Serial' d.CreateDevice\n";

class HeadlessScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.Ready()) << sim.Stderr();
    dir = fs::temp_directory_path() / ("dv-hostscripts-" + std::to_string(getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs `body` (after `prologue`) and answers the saved results as object
  // text; the program's stderr goes into the failure message.
  std::string RunScript(const std::string& body, const std::string& prologue = kPrologue,
                        const std::string& line = {}) {
    const fs::path out = dir / "out.stx";
    fs::remove(out);
    std::ofstream(dir / "job.sct") << "[B " << prologue << body << "\n'file://" << out.string()
                                   << "' Res saveobj ]\n";
    ChildProgram p(kProgram, {"-NoForm", "-NoAuto", "-Script:" + (dir / "job.sct").string()},
                   {"DRAVONETH_PORTMAP=COM1=" + (line.empty() ? sim.Link() : line)});
    const int status = p.Wait(20000);
    EXPECT_EQ(status, 0) << p.Stderr();
    std::ifstream in(out);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_FALSE(text.empty()) << p.Stderr();
    return text;
  }
  // Requests the drive saw that start with `prefix`, or are exactly `body`.
  size_t CountRx(const std::string& prefix) {
    const auto rx = sim.LogData("RX");
    return static_cast<size_t>(
        std::count_if(rx.begin(), rx.end(), [&](const std::string& r) { return r.rfind(prefix, 0) == 0; }));
  }
  size_t CountExact(const std::string& body) {
    const auto rx = sim.LogData("RX");
    return static_cast<size_t>(std::count(rx.begin(), rx.end(), body));
  }

  simtest::SimulatorProcess sim;
  fs::path dir;
};

// The demonstration "make run" starts without a display: after the
// automatic login it prints parameters by name through the parameter
// service, scaled into the unit system (3000 mA show as 3 A), and the
// program ends with it.
TEST_F(HeadlessScripts, DemoScriptPrintsParametersThroughTheParameterService) {
  ASSERT_EQ(sim.Control("poke 0x2002 0700"), "OK");  // "Pole pairs", low byte first
  const fs::path demo = fs::path(kProgram).parent_path() / "Demo.sct";
  ChildProgram p(kProgram, {"-NoForm", "-NoAuto", "-INIFile:Simulator.ini", "-Script:" + demo.string()},
                 {"DRAVONETH_PORTMAP=COM1=" + sim.Link()});
  EXPECT_EQ(p.Wait(20000), 0) << p.Stderr();
  for (const char* line : {"Pole pairs = 7", "Rated current = 3 A\n", "Demo complete."})
    EXPECT_NE(p.Stderr().find(line), std::string::npos) << line << "\n" << p.Stderr();
}

TEST_F(HeadlessScripts, TalkInterfaceCommandsReachTheDrive) {
  const std::string saved = RunScript(
      "/t 'Box1' TalkInterface def "
      // A word to RAM and back; the address of the last request.
      "4100 17185 t.WriteMemory t.GetResult Put 4100 t.ReadMemory t.GetData Put t.GetAddress Put "
      // Flash: erase the sector, program a word, copy RAM (the test word) into it.
      "196608 t.EraseFlash t.GetResult Put 196614 4660 t.WriteFlash t.GetResult Put "
      "4096 196616 2 t.CopyRamToFlash t.GetResult Put "
      // Writing a word to flash as memory is refused by the drive: the result says so.
      "196620 1 t.WriteMemory t.GetResult Put "
      // The program: started, flash refused while it runs, stopped.
      "73728 t.StartProgram t.GetResult Put 196608 t.EraseFlash t.GetResult Put t.StopProgram t.GetResult Put "
      // Instance commands; instance 9 does not exist on this drive.
      "0 t.ClearInstancePar t.GetResult Put 1 t.SetInstanceDefPar t.GetResult Put "
      "2 t.ClearInstanceAll t.GetResult Put 9 t.ClearInstanceAll t.GetResult Put "
      "'hello' t.DeviceLogin t.GetResult Put t.DeviceLogout t.GetResult Put "
      // Wrong operand types, a missing device and a busy interface are catchable.
      "[B 'x' t.ReadMemory ] Catch [B 'NoSuch' TalkInterface ] Catch "
      "t.ResetDevice t.GetResult Put");
  EXPECT_EQ(saved,
            "[A 0 17185 4100 0 0 0 6 0 7 0 0 0 0 9 0 0 "
            "'TContextInterfaceImplementation.PopInteger: invalid typecast (TSLString is not a TSLLongint)' "
            "'TDeviceManager.GetDevice: device with name @'NoSuch@' not found' 0 ] ")
      << "results, in order";
  EXPECT_EQ(sim.Control("peek 0x30006 4"), "OK 3412EFBE") << "the programmed word, then the copied test word";
  for (const char* request : {"11 04 10 00 21 43", "12 06 00 03 34 12", "33 00 10 00 08 00 03 02 00", "20 00 20 01",
                              "89 06 00", "89 08 01", "89 09 02", "01 68 65 6C 6C 6F", "02", "22"})
    EXPECT_EQ(CountExact(request), 1u) << request;
  EXPECT_EQ(CountExact("23 00 00 03"), 2u) << "erased, then refused while the program ran";
}

TEST_F(HeadlessScripts, BlockClassesSplitTransfersIntoDriveBlocks) {
  std::string bytes;
  for (int i = 0; i < 600; ++i) {
    bytes += "0123456789ABCDEF"[(i * 7 + i / 16) % 16];
    bytes += "FEDCBA9876543210"[i % 16];
  }
  const std::string saved = RunScript(
      "/w 'Box1' BlockWriter def /r 'Box1' BlockReader def "
      // 600 bytes in one batch, split into blocks the drive takes.
      "25600 '" + bytes + "' false w.WriteBlock w.GetResult Put w.GetSize Put "
      "25600 300 r.ReadBlock r.GetResult Put r.GetSize Put 600 r.GetHexData Put "
      // Words, low byte first; Reset rewinds to the first byte.
      "25600 2 r.ReadBlock r.GetData Put r.Reset 1 r.GetBinData ord Put 1 r.GetHexData Put "
      // A writer fed in pieces; Setup and Execute on the reader.
      "w.Clear 30000 false w.Put 'A1B2' w.PutHexData 'c3d4' w.PutData 'xy' w.PutBinData w.Execute "
      "w.GetResult Put w.GetSize Put 30000 6 r.Setup r.Execute r.GetResult Put 6 r.GetHexData Put "
      // Bad text never reaches the drive; an odd length is refused by the drive's word size.
      "[B 25600 'ABC' false w.WriteBlock ] Catch [B 25600 '0G' false w.WriteBlock ] Catch "
      "[B 25600 3 r.Setup ] Catch [B 'x' r.GetHexData ] Catch");
  EXPECT_EQ(saved, "[A 0 600 0 600 '" + bytes.substr(0, 1200) +
                       "' [A " + std::to_string(std::stoi(bytes.substr(2, 2) + bytes.substr(0, 2), nullptr, 16)) +
                       " " + std::to_string(std::stoi(bytes.substr(6, 2) + bytes.substr(4, 2), nullptr, 16)) +
                       " ] " + std::to_string(std::stoi(bytes.substr(0, 2), nullptr, 16)) + " '" +
                       bytes.substr(2, 2) +
                       "' 0 6 0 'A1B2C3D47879' "
                       "'HexToBin: length of string must be a multiple of 2' "
                       "'HexToBin: invalid hexadecimal character' "
                       "'TBlockReader.Put: data word size error' "
                       "'TContextInterfaceImplementation.PopInteger: invalid typecast "
                       "(TSLString is not a TSLLongint)' ] ");
  EXPECT_EQ(sim.Control("peek 0x6400 4"), "OK " + bytes.substr(0, 8));
  EXPECT_EQ(sim.Control("peek 0x7530 6"), "OK A1B2C3D47879");
  EXPECT_EQ(CountRx("31 00 64 00"), 1u) << "the first block at its address";
  EXPECT_GE(CountRx("31 "), 4u) << "600 bytes need three blocks of at most the drive's size, plus the pieces";
}

TEST_F(HeadlessScripts, DeviceAndUnitServiceClasses) {
  const std::string saved = RunScript(
      "d.GetDeviceCount Put 0 d.GetDeviceNames Put 'PortName' d.GetDeviceVar Put "
      "d.GetServiceCount 0 gt Put 0 d.GetServiceNames Put 'TalkService' 'ServiceStatus' d.GetServiceVar Put "
      "[B 'NoService' 'ServiceStatus' d.GetServiceVar ] Catch "
      "d.GetPortCount 0 gt Put 0 d.GetPortNames Put "
      "[B 'PortName' 'COM2' 1 'Box2' 'Serial' d.CreateDevice ] Catch "
      "[B 'NoSuch' d.AssignDevice ] Catch [B 99 d.GetDeviceNames ] Catch "
      "/u UnitService def 'Box1' u.Connect [B 1 u.GetCaption Put ] Catch [B 'SI' 1 u.GetScale Put ] Catch "
      "[B 999 u.GetCaption ] Catch "
      "[B 'Box9' u.Connect ] Catch [B 'SI' 0 u.GetOffset ] Catch "
      "/e Device def [B 'DeviceName' e.GetDeviceVar ] Catch "
      // The device goes; the script goes on once it is gone.
      "d.DestroyDevice d.GetDeviceCount Put [B 'DeviceName' d.GetDeviceVar ] Catch");
  EXPECT_EQ(saved,
            "[A 1 'Box1' 'COM1' #1 'TalkService' 'Started' "
            "'TDevice.GetService: service with name @'NoService@' not found' #1 'COM1' 'Device already assigend' "
            "'TDeviceManager.GetDevice: device with name @'NoSuch@' not found' "
            "'Device.GetDeviceNames: index 99 out of range' "
            // The parameter service brought the modules' units; by UUID text "1001" (position) comes second.
            "'mm' 0.0000001 'UnitService.GetCaption: unit index 999 out of range' "
            "'TDeviceManager.GetDevice: device with name @'Box9@' not found' 'UnitService.GetOffset: not connected' "
            "'Device not assigend' 0 'Device not assigend' ] ");
}

// A device created with a baud rate above 16 bits talks at that rate: the
// drive drops requests that come at another speed.
TEST_F(HeadlessScripts, DeviceBaudRateIsKeptWhole) {
  simtest::SimulatorProcess fast({"--baud", "115200"});
  ASSERT_TRUE(fast.Ready()) << fast.Stderr();
  ASSERT_EQ(fast.Control("option baud_check=drop"), "OK");
  const std::string saved = RunScript(
      "/t 'Box1' TalkInterface def 4096 t.ReadMemory t.GetResult Put t.GetData Put",
      "/Res 0 carr def /Put [B Res exch add ] def "
      "/d Device def 'PortName' 'COM1' 'BaudRate' '115200' 2 'Box1' 'Serial' d.CreateDevice\n",
      fast.Link());
  EXPECT_EQ(saved, "[A 0 48879 ] ");
  EXPECT_TRUE(fast.Log("BAUD").empty());
}

// The serial channel on a line of its own: a port name that is an absolute
// path, a read-word request framed by the script, and 115200 baud kept whole
// (the drive drops requests that come at another speed).
TEST_F(HeadlessScripts, CommExchangesFramesOnASerialLine) {
  simtest::SimulatorProcess line({"--baud", "115200"});
  ASSERT_TRUE(line.Ready()) << line.Stderr();
  ASSERT_EQ(line.Control("option baud_check=drop"), "OK");
  const std::string frame = "165 chr 4 chr add 32 chr add 16 chr add 0 chr add 16 chr add 0 chr add";
  const std::string saved = RunScript(
      "/c Comm def '" + line.Link() + "' 115200 c.Open [B '" + line.Link() + "' 9600 c.Open ] Catch "
      "/b 16 c.CreateBuffer def "
      // The whole answer frame by count, then up to a stop character.
      + frame + " c.SendString b 0 7 c.WaitForCount c.GetExpired Put b c.BufferCount Put "
      "b c.GetBuffer forall_bytes "
      + frame + " c.SendString b 1000 190 chr c.WaitForChar c.GetExpired Put b c.BufferCount Put "
      // Fewer bytes come than awaited: the wait ends by its timeout, and what came stays.
      + frame + " c.SendString b 300 9 c.WaitForCount c.GetExpired Put b c.BufferCount Put b 1 7 c.CopyBuffer "
      "forall_bytes "
      // Buffers: set, add, copy, resize, overrun.
      "b 'abcdef' c.SetBuffer b 'gh' c.AddToBuffer b c.GetBuffer Put b 3 4 c.CopyBuffer Put "
      "b 4 c.ResizeBuffer b c.GetBuffer Put [B b 'xyz' c.AddToBuffer ] Catch b c.GetBuffer Put "
      "b c.ClearBuffer b c.BufferCount Put [B 5 'x' c.SetBuffer ] Catch [B c.WaitForCharSet ] Catch "
      "c.Close",
      "/Res 0 carr def /Put [B Res exch add ] def /Catch [B [B /Msg get Put ] tryexcept ] def "
      "/forall_bytes [B /S exch def 0 1 S length 1 sub [B S exch 1 getsubstr ord Put ] for ] def\n");
  EXPECT_EQ(saved,
            "[A 'port is already open' #0 7 165 4 189 16 0 239 190 #0 6 #1 7 165 4 189 16 0 239 190 'abcdefgh' 'cdef' 'abcd' "
            "'TStrBuf.Add: buffer overrun' 'abcd' 0 'Comm.SetBuffer: buffer index 5 out of range' "
            "'not yet implemented' ] ");
  EXPECT_TRUE(line.Log("BAUD").empty());
  EXPECT_EQ(line.LogData("RX"), (std::vector<std::string>(3, "10 00 10 00")));
}


// A station commissions drives by script and reads the verdict from the
// exit status: 0 when the script found the drive as it expected, 2 when it
// raised, also when the drive's line went away under it.
class ScriptVerdict : public HeadlessScripts {
 protected:
  ChildProgram Start(const std::string& body) {
    std::ofstream(dir / "check.sct") << "[B " << kPrologue << "/t 'Box1' TalkInterface def " << body << " ]\n";
    return ChildProgram(kProgram, {"-NoForm", "-NoAuto", "-Script:" + (dir / "check.sct").string()},
                        {"DRAVONETH_PORTMAP=COM1=" + sim.Link()});
  }
};

// The word at 0x1004 must be 0x4321.
const std::string kCheckWord =
    "4100 t.ReadMemory t.GetResult 0 ne [B 'no answer' raisese ] if "
    "t.GetData 17185 ne [B 'unexpected word' raisese ] if";

TEST_F(ScriptVerdict, ExitStatusSaysWhetherTheDriveWasAsExpected) {
  ASSERT_EQ(sim.Control("poke 0x1004 2143"), "OK");
  {
    ChildProgram p = Start(kCheckWord);
    EXPECT_EQ(p.Wait(20000), 0) << p.Stderr();
  }
  ASSERT_EQ(sim.Control("poke 0x1004 0000"), "OK");
  ChildProgram p = Start(kCheckWord);
  EXPECT_EQ(p.Wait(20000), 2) << p.Stderr();
  EXPECT_NE(p.Stderr().find("unexpected word"), std::string::npos) << p.Stderr();
}

TEST_F(ScriptVerdict, ALineLostDuringTheScriptFailsIt) {
  ChildProgram p = Start("100000 [B 4100 t.ReadMemory t.GetResult 0 ne [B 'drive line lost' raisese ] if ] repeat");
  // Gone for good once the script is reading (the simulator answers only
  // when the line is back, so the answer is not waited for).
  for (int i = 0; i < 400 && CountRx("10 04 10 00") < 3; ++i) p.Drain(25);
  ASSERT_GE(CountRx("10 04 10 00"), 3u) << p.Stderr();
  sim.ControlOnce("hangup 600000", 100);
  EXPECT_EQ(p.Wait(20000), 2) << p.Stderr();
  EXPECT_NE(p.Stderr().find("drive line lost"), std::string::npos) << p.Stderr();
}

}  // namespace
