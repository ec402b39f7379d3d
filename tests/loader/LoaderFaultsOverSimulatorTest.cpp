// What goes wrong while loading: bad files, failing and unanswered blocks,
// the user's abort, misbehaving clients. Each ends the turn with a log line
// and the dialog's "Close", and the loader takes the next load.
#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "loader/BlockLoaderPlugin.h"
#include "loader/TalkCommandPlugin.h"
#include "tests/loader/LoaderSimKit.h"

namespace loadertest {
namespace {

class LoaderFaults : public LoaderDrive {
 protected:
  bool Contains(const std::string& text) { return std::find(Log().begin(), Log().end(), text) != Log().end(); }
  // A good file still loads afterwards: the loader is usable.
  void LoadsAgain(uint16_t address = 0x3000) {
    const std::vector<uint8_t> bytes = Pattern(64, address);
    ASSERT_TRUE(Load(WriteFile("good.h86", UpperAddress(0x0003) + DataRecords(address, bytes) + EndRecord())));
    EXPECT_EQ(demo.Outcome(), TLoaderDemo::loLoaded) << ::testing::PrintToString(Log());
    EXPECT_EQ(Peek(0x030000 + address, 64), Hex(bytes));
  }
  void EndedWithClose() {
    EXPECT_EQ(demo.Outcome(), TLoaderDemo::loFailed) << ::testing::PrintToString(Log());
    EXPECT_EQ(Loader().Dialog()->ButtonText, TLoaderDialog::kClose);
    EXPECT_TRUE(demo.Idle());
    EXPECT_FALSE(Contains(TLoaderDemo::kLoaded));
  }
};

TEST_F(LoaderFaults, BadFilesEndWithFormatErrorNamingTheLine) {
  const std::string good = DataRecords(0x0100, Pattern(16, 3));
  const struct {
    const char* what;
    std::string text;
    const char* line;
  } cases[] = {
      {"lower case", UpperAddress(3) + ":01000000aa55\r\n" + EndRecord(), "line 2: 'a' is not"},
      {"record type 5", UpperAddress(3) + ":0400000500000000F7\r\n", "line 2: record type 5"},
      {"no end record", UpperAddress(3) + good, "line 3: the file ends without an end record"},
      {"binary", std::string("\x00\x01\x02\xFF", 4), "line 1: 0x00 where a record"},
      {"empty", "", "line 1: the file ends without an end record"},
      {"byte count beyond the line", UpperAddress(3) + ":10010000414243BE\r\n", "line 2: the byte count 16"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Load(WriteFile("bad.h86", c.text))) << c.what;
    EndedWithClose();
    ASSERT_GE(Log().size(), 2u) << c.what;
    EXPECT_EQ(Log().back(), TLoaderDemo::kFormatError) << c.what;
    EXPECT_EQ(Log()[Log().size() - 2].rfind(c.line, 0), 0u) << c.what << ": " << Log()[Log().size() - 2];
  }
  // The file without an end record had gathered one record: an abort drops
  // it instead of sending it.
  EXPECT_EQ(Peek(0x030100, 2), "FFFF");
  LoadsAgain();
}

// The demo reads HEX as strictly as it was made to: files as the toolchain
// writes them end with the program's start address (type 3, or 5 from an
// ELF file), which the firmware download takes and this reader refuses.
// Both files lie below 64 KiB (free RAM), so that no address record of
// type 2 comes first.
TEST_F(LoaderFaults, ToolchainHexFilesAreRefusedByTheStrictReader) {
  const std::string dir = sim.Dir();
  auto tool = [&](const std::string& command) { return std::system(("cd '" + dir + "' && " + command).c_str()); };
  std::string image;
  for (int i = 0; i < 300; ++i) image += static_cast<char>(i * 7 + 3);
  WriteFile("image.bin", image);
  ASSERT_EQ(tool(DV_OBJCOPY " -I binary -O ihex --change-addresses 0x8000 image.bin image.h86"), 0);
  WriteFile("program.c", "const unsigned char table[300] = {1, 2, 3};\nvoid _start(void) {}\n");
  ASSERT_EQ(tool(DV_COMPILER " -x c -Os -nostdlib -static -Wl,-Ttext=0x8000 -Wl,--section-start=.rodata=0x8200 "
                             "program.c -o program.elf"),
            0);
  // Its table only: the one-byte code would be an odd block on this drive.
  ASSERT_EQ(tool(DV_OBJCOPY " -O ihex -j .rodata --set-start 0x10030000 program.elf program.h86"), 0);
  for (const auto& [file, type] : {std::pair{"image.h86", "record type 3"}, {"program.h86", "record type 5"}}) {
    ASSERT_TRUE(Load(dir + "/" + file)) << file;
    EndedWithClose();
    ASSERT_GE(Log().size(), 2u) << file << ": " << ::testing::PrintToString(Log());
    EXPECT_EQ(Log().back(), TLoaderDemo::kFormatError) << file;
    EXPECT_NE(Log()[Log().size() - 2].find(type), std::string::npos) << file << ": " << Log()[Log().size() - 2];
  }
  LoadsAgain();
}

TEST_F(LoaderFaults, MissingFileIsRefusedByName) {
  const std::string path = WriteFile("gone.h86", EndRecord());
  std::remove(path.c_str());
  try {
    demo.Load(path);
    FAIL() << "no refusal";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "file with name '" + path + "' doesn't exist");
  }
  LoadsAgain();
}

TEST_F(LoaderFaults, BlockThatFailsOrNeverEndsEndsTheLoadWithPluginError) {
  const struct {
    const char* what;
    const char* fault;
    uint16_t address;
    uint32_t bytes;
  } cases[] = {
      // The third flash block request is refused (status 06).
      {"failed block", "fail 0x32 6 1 skip=2", 0x4000, 2048},
      // A file of one short block: its only transfer happens while closing.
      {"failed last block", "fail 0x32 6 1", 0x5000, 32},
      // Pending, and the final answer never comes: the talk server gives up.
      {"pending for ever", "pending-only 1 0x32", 0x6000, 64},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(sim.Control(c.fault), "OK") << c.what;
    ASSERT_TRUE(Load(WriteFile("image.h86", UpperAddress(3) + DataRecords(c.address, Pattern(c.bytes, 9)) + EndRecord()),
                     {}, 30000))
        << c.what;
    EndedWithClose();
    EXPECT_TRUE(Contains(TLoaderService::kPluginError)) << c.what << ": " << ::testing::PrintToString(Log());
  }
  LoadsAgain();
}

TEST_F(LoaderFaults, AbortInTheMiddleSendsNothingMore) {
  const std::vector<uint8_t> bytes = Pattern(16384, 6);
  bool pressed = false;
  ASSERT_TRUE(Load(WriteFile("big.h86", UpperAddress(3) + DataRecords(0x8000, bytes) + EndRecord()), [&] {
    if (!pressed && demo.Records() >= 100) {
      pressed = true;
      Loader().Dialog()->PressButton();
    }
  }));
  EndedWithClose();
  EXPECT_EQ(Log().back(), TLoaderDemo::kAborted);
  // Whole blocks went before the abort; nothing after it.
  const auto writes = FlashWrites();
  ASSERT_FALSE(writes.empty());
  const uint32_t end = writes.back().first + writes.back().second;
  EXPECT_LT(end, 0x038000u + 16384u);
  EXPECT_EQ((end - 0x038000u) % TBlockLoaderPlugin::kBlockSize, 0u);
  EXPECT_EQ(Peek(end, 2), "FFFF");
  // The button closes the dialog once nobody is served.
  Loader().Dialog()->PressButton();
  EXPECT_FALSE(Loader().Dialog()->Visible);
  LoadsAgain();
}

TEST_F(LoaderFaults, LogoutInTheMiddleEndsTheLoadAndTheNextLoginLoadsAgain) {
  ASSERT_TRUE(demo.Load(WriteFile("big.h86", UpperAddress(3) + DataRecords(0x8000, Pattern(16384, 2)) + EndRecord())));
  ASSERT_TRUE(PumpUntil([&] { return demo.Records() >= 100; }));
  int stopped = 0;
  Device().ShutDownServices([&](IDevice&) { ++stopped; });
  ASSERT_TRUE(PumpUntil([&] { return stopped == 1; }, 8000));
  EXPECT_EQ(demo.Outcome(), TLoaderDemo::loFailed);
  EXPECT_TRUE(demo.Idle());
  EXPECT_EQ(Log().back(), "*** ERROR: loader service stopped ***");
  // The talk server holds the port until the batch on the line has ended.
  Pump(1000);
  Device().StartupServices([&](IDevice&) { ++stopped; });
  ASSERT_TRUE(PumpUntil([&] { return stopped == 2; }, 30000));
  ASSERT_EQ(Loader().State(), ssStarted) << ::testing::PrintToString(shown);
  LoadsAgain();
}

TEST_F(LoaderFaults, OddLengthOnAWordDriveIsRefusedByTheWriter) {
  ASSERT_TRUE(Load(WriteFile("odd.h86", UpperAddress(3) + HexRecord(0, 0x7000, {1, 2, 3}) + EndRecord())));
  EndedWithClose();
  EXPECT_TRUE(Contains("TBlockWriter.PutSendBuffer: data word size error")) << ::testing::PrintToString(Log());
  LoadsAgain();
}

// A client whose callback does what each test asks.
class OneShotClient : public TLoaderClient {
 public:
  std::function<void(TLoaderClient&)> call;
  bool released = false, failed = false;
};

TEST_F(LoaderFaults, ClientMistakesEndTheTurnWithTheirText) {
  const struct {
    const char* what;
    std::function<void(TLoaderClient&)> call;
    std::string logged;
  } cases[] = {
      {"throws", [](TLoaderClient&) { throw std::runtime_error("callback broke"); }, "callback broke"},
      {"no command", [](TLoaderClient&) {}, TLoaderService::kMissingAction},
      {"two commands",
       [](TLoaderClient& c) {
         c.Finish();
         c.Abort();
       },
       "TLoaderClient.Abort: only one command allowed in callback method"},
      {"unknown plugin", [](TLoaderClient& c) { c.SetPlugin("Nope"); }, "TLoaderService.SetCurrentPlugin: plugin Nope not found"},
      {"unknown command",
       [](TLoaderClient& c) {
         static TTalkCommandRecord record;
         record.Type = 8;
         c.SetPlugin("TalkCommand");
         c.SetData(0, &record, true, 0);
       },
       TLoaderService::kPluginError},
  };
  for (const auto& c : cases) {
    OneShotClient client;
    client.Connect(Loader());
    client.OnReleased = [&](TLoaderClient&, bool failed) {
      client.released = true;
      client.failed = failed;
    };
    client.Execute(c.call);
    ASSERT_TRUE(PumpUntil([&] { return client.released && Loader().WorkState() == TLoaderService::wsIdle; }))
        << c.what;
    EXPECT_TRUE(client.failed) << c.what;
    EXPECT_TRUE(Contains(c.logged)) << c.what << ": " << ::testing::PrintToString(Log());
  }
  // Commands outside a callback are refused by the client.
  OneShotClient outside;
  outside.Connect(Loader());
  EXPECT_THROW(outside.Finish(), Exception);
  EXPECT_THROW(outside.SetActionText("x"), Exception);
  EXPECT_THROW(outside.Connect(Loader()), Exception);
  LoadsAgain();
}

}  // namespace
}  // namespace loadertest
