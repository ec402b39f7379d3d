// The talk interface, block reader and writer and the information search
// end to end against the drive simulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "talk/BlockReader.h"
#include "talk/BlockWriter.h"
#include "talk/InfoNodeList.h"
#include "talk/TalkInterface.h"
#include "tests/e2e/TalkClientSimKit.h"

namespace {

// The fixture adds a talk interface over the fixture's patterns and client. Each finished command
// bumps done through OnDone, and Command waits on that count.
class TalkInterfaceOnDrive : public DefaultDrive {
 protected:
  // Runs one command and waits for its completion; its Error.
  uint8_t Command(const std::function<void()>& call) {
    // Comparing with the count taken before the call counts any completion after this point, even
    // one inside call itself. A timeout yields 0xEE, and otherwise the interface's Error is
    // returned.
    const int before = done;
    call();
    if (!PumpUntil([&] { return done > before; }, 8000)) return 0xEE;
    return ti.Error;
  }

  // The base's members, p and client among them, are built before this one, so the objects it is
  // handed already exist.
  TTalkInterfaceImplementation ti{p, &client};
  int done = 0;
  void SetUp() override {
    DefaultDrive::SetUp();
    // OnDone is set only after the base SetUp has checked the login.
    ti.OnDone = [this](TTalkInterface&) { ++done; };
  }
};

TEST_F(TalkInterfaceOnDrive, MemoryFlashAndProgramCommands) {
  EXPECT_EQ(Command([&] { ti.WriteMemory(0x1004, 0x4321); }), 0);
  EXPECT_EQ(Command([&] { ti.ReadMemory(0x1004); }), 0);
  EXPECT_EQ(ti.Value, 0x4321u);
  EXPECT_EQ(Command([&] { ti.EraseFlash(0x030000); }), 0);
  EXPECT_EQ(Command([&] { ti.WriteFlash(0x030010, 0x00A5); }), 0);
  EXPECT_EQ(Command([&] { ti.ReadMemory(0x030010); }), 0);
  EXPECT_EQ(ti.Value, 0x00A5u);
  // The word written to RAM at 0x1004 is copied into flash, so it must read back at 0x030020 as
  // 0x4321.
  EXPECT_EQ(Command([&] { ti.CopyRamToFlash(0x1004, 0x030020, 2); }), 0);
  EXPECT_EQ(Command([&] { ti.ReadMemory(0x030020); }), 0);
  EXPECT_EQ(ti.Value, 0x4321u);
  EXPECT_EQ(Command([&] { ti.StartProgram(0x012000); }), 0);
  EXPECT_EQ(Command([&] { ti.EraseFlash(0x030000); }), 0x07) << "refused while the program runs";
  EXPECT_EQ(Command([&] { ti.StopProgram(); }), 0);
  EXPECT_EQ(Command([&] { ti.ReadMemory(0x200000); }), 0x04) << "not mapped";
  EXPECT_EQ(Command([&] { ti.ResetDevice(); }), 0);
  // The default drive has no parameters; the request must still arrive as sent.
  EXPECT_LT(Command([&] { ti.ClearInstanceAll(1); }), 0x80) << "the drive answered";
  // The simulator's log of received frames must hold the ClearInstanceAll request bytes exactly as
  // they were sent.
  const auto rx = sim.LogData("RX");
  EXPECT_NE(std::find(rx.begin(), rx.end(), "89 09 01"), rx.end());
  EXPECT_EQ(Command([&] { ti.LoginDevice("again"); }), 0);
  EXPECT_EQ(Command([&] { ti.DeviceLogout(); }), 0);
}

// The 1000 bytes go through the writer in two PutData pieces of 333 and 667 bytes, and come back
// through the reader.
TEST_F(DefaultDrive, BlockWriterAndReaderMoveKilobytes) {
  std::string data;
  // Values wrap to 8 bits: i = 300 gives 3900 + 1 = 3901, stored as 0x3D.
  for (int i = 0; i < 1000; ++i) data.push_back(static_cast<char>(i * 13 + i / 256));
  TBlockWriter writer(&client);
  int written = 0, read = 0;
  writer.OnDone = [&](TBlockWriter&) { ++written; };
  writer.Put(p, 0x6400, false);
  writer.PutData(data.substr(0, 333));
  writer.PutData(data.substr(333));
  writer.Execute();
  ASSERT_TRUE(PumpUntil([&] { return written == 1; }, 8000));
  EXPECT_EQ(writer.Error, 0);
  TBlockReader reader(&client);
  reader.OnDone = [&](TBlockReader&) { ++read; };
  reader.Put(p, 0x6400, 1000);
  // Put already splits the read before Execute runs: on the default drive, 1000 bytes take 4
  // records.
  EXPECT_EQ(reader.Actor().GetCount(), 4u);
  reader.Execute();
  ASSERT_TRUE(PumpUntil([&] { return read == 1; }, 8000));
  EXPECT_EQ(reader.Error, 0);
  EXPECT_EQ(reader.ReadData(1000), data);
}

TEST(WideDrive, BlockWriterAndReaderUseWordAddresses) {
  TalkClientOverSimulator kit(kWideDrive);
  ASSERT_TRUE(kit.LoggedIn()) << kit.connection.ErrorText() << kit.sim.Stderr();
  std::string data;
  for (int i = 0; i < 200; ++i) data.push_back(static_cast<char>(255 - i));
  TBlockWriter writer(&kit.client);
  int written = 0, read = 0;
  writer.OnDone = [&](TBlockWriter&) { ++written; };
  writer.Put(kit.p, 0x1010, false);
  // With the wide drive's 40-byte messages, the chunks are 32 bytes for writing and 36 for
  // reading, both whole 4-byte words.
  EXPECT_EQ(writer.ChunkMax, 32u);
  writer.PutData(data);
  writer.Execute();
  ASSERT_TRUE(kit.PumpUntil([&] { return written == 1; }, 8000));
  EXPECT_EQ(writer.Error, 0);
  TBlockReader reader(&kit.client);
  reader.OnDone = [&](TBlockReader&) { ++read; };
  reader.Put(kit.p, 0x1010, 200);
  EXPECT_EQ(reader.ChunkMax, 36u);
  reader.Execute();
  ASSERT_TRUE(kit.PumpUntil([&] { return read == 1; }, 8000));
  EXPECT_EQ(reader.Error, 0);
  EXPECT_EQ(reader.ReadData(200), data);
  // Word 0x1010 + 50 follows the data directly.
  EXPECT_EQ(kit.RunOne([&] { kit.p.ReadWord.Put(*kit.actor, 0x1010 + 49); }), 0);
  // Word 0x1010 + 49 holds data bytes 196 to 199, which are 0x3B 0x3A 0x39 0x38 (255 − i), read
  // back low byte first as 0x38393A3B.
  EXPECT_EQ(kit.p.ReadWord.GetValue(*kit.actor), 0x38393A3Bu);
}

TEST_F(DefaultDrive, InformationSearchFindsProgramAndModules) {
  // These blocks alone, whichever image the simulator started with.
  ASSERT_EQ(sim.Control("info-clear").substr(0, 2), "OK");
  ASSERT_EQ(sim.Control("info 0x04FF00 node=2 text1=SIMPROG start=0x012000").substr(0, 2), "OK");
  ASSERT_EQ(sim.Control("info 0x04FF40 node=5 text1=SIMCORE text2=AX version=1 sub=2").substr(0, 2), "OK");
  ASSERT_EQ(sim.Control("info 0x04FF80 node=5 text1=SIMIO text2=DIO version=2 sub=0 text3=B").substr(0, 2), "OK");
  TInfoNodeList list(&client);
  int done = 0;
  list.ReadInfoNodes(p, 1, [&](TInfoNodeList&) { ++done; });
  ASSERT_TRUE(PumpUntil([&] { return done == 1; }, 8000));
  // The items come back in the order of their blocks' addresses, from 0x04FF00 up.
  ASSERT_EQ(list.Count(), 3u);
  EXPECT_EQ(list.Item(0).NodeType(), 2);
  EXPECT_EQ(list.Item(0).Text1(), "SIMPROG");
  EXPECT_EQ(list.Item(0).StartAddress(), 0x012000u);
  EXPECT_EQ(list.Item(1).NodeType(), 5);
  EXPECT_EQ(list.Item(1).Text1(), "SIMCORE");
  EXPECT_EQ(list.Item(1).Text2(), "AX");
  EXPECT_EQ(list.Item(1).Version(), 1);
  EXPECT_EQ(list.Item(1).SubVersion(), 2);
  EXPECT_EQ(list.Item(2).Text3(), "B");
  // The blocks lie 0x40 apart, and each item's Data holds the 64 bytes of one block.
  EXPECT_EQ(list.Item(2).Data().size(), 64u);

  // Erased flash holds no blocks: the search ends empty, and still reports.
  ASSERT_EQ(sim.Control("info-clear").substr(0, 2), "OK");
  // The same list is searched again. Count 0 shows that its earlier items are gone, and done
  // reaching 2 shows that the callback still runs.
  list.ReadInfoNodes(p, 1, [&](TInfoNodeList&) { ++done; });
  ASSERT_TRUE(PumpUntil([&] { return done == 2; }, 8000));
  EXPECT_EQ(list.Count(), 0u);
}

}  // namespace
