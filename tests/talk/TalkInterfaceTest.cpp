// The talk interface, block reader and writer, and the information search,
// against a fake server queue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "talk/BasicTalkPatterns.h"
#include "talk/BlockReader.h"
#include "talk/BlockWriter.h"
#include "talk/InfoNodeList.h"
#include "talk/TalkConnection.h"
#include "talk/TalkInterface.h"
#include "tests/talk/TalkLoopKit.h"

namespace {

using Kit = TalkLoopKit;

class TalkClients : public ::testing::Test, public TalkLoopKit {
 protected:
  // Sets the drive description directly, so block sizes can be changed between steps of one test.
  void Describe(int asize, int wsize, int step, int maxMessage) {
    connection.ApplyDescription(Description(asize, wsize, step, maxMessage));
  }
  // Address and byte count of every block record of the actor.
  static std::vector<std::pair<uint32_t, uint32_t>> Blocks(TTalkActor& actor) {
    std::vector<std::pair<uint32_t, uint32_t>> blocks;
    // Walks every record from Reset to GetCount and leaves the cursor at the end.
    for (actor.Reset(); actor.GetIndex() < actor.GetCount(); actor.Next()) {
      TBlockRecord r;
      actor.GetData(sizeof r, &r);
      blocks.emplace_back(r.Address, r.Data.Count);
    }
    return blocks;
  }

  FakeTalkServer server{client};
  TTalkConnection connection{&client};
  TBasicTalkPatterns talk{connection};
};

TEST_F(TalkClients, TalkInterfaceCommands) {
  Describe(3, 2, 2, 255);
  // Runs one command at a time: Busy holds the running command's code and returns to 0 when OnDone
  // has been called.
  TTalkInterfaceImplementation ti(talk, &client);
  int done = 0;
  ti.OnDone = [&](TTalkInterface&) { ++done; };
  struct Case {
    const char* name;
    std::function<void()> call;
    uint8_t code;
    std::string request;  // the transaction line after the id and handle
  };
  // Requests are the length, then bytes in hex; for ReadMemory(0x1000), length 4 is command 10
  // followed by address bytes 0, 10, 0, low byte first.
  const std::vector<Case> cases = {
      {"ReadMemory", [&] { ti.ReadMemory(0x1000); }, 1, "4\t10\t0\t10\t0"},
      {"WriteMemory", [&] { ti.WriteMemory(0x1000, 0xBEEF); }, 2, "6\t11\t0\t10\t0\tEF\tBE"},
      {"WriteFlash", [&] { ti.WriteFlash(0x30000, 0x1234); }, 3, "6\t12\t0\t0\t3\t34\t12"},
      {"StartProgram", [&] { ti.StartProgram(0x12000); }, 4, "4\t20\t0\t20\t1"},
      {"StopProgram", [&] { ti.StopProgram(); }, 5, "1\t21"},
      {"EraseFlash", [&] { ti.EraseFlash(0x30000); }, 6, "4\t23\t0\t0\t3"},
      {"ResetDevice", [&] { ti.ResetDevice(); }, 7, "1\t22"},
      {"LoginDevice", [&] { ti.LoginDevice("me"); }, 8, "3\t1\t6D\t65"},
      {"DeviceLogout", [&] { ti.DeviceLogout(); }, 9, "1\t2"},
      {"ClearInstancePar", [&] { ti.ClearInstancePar(2); }, 10, "3\t89\t6\t2"},
      {"ClearInstanceAll", [&] { ti.ClearInstanceAll(2); }, 11, "3\t89\t9\t2"},
      {"SetInstanceDefPar", [&] { ti.SetInstanceDefPar(2); }, 12, "3\t89\t8\t2"},
      {"CopyRamToFlash", [&] { ti.CopyRamToFlash(0x1000, 0x30000, 0x40); }, 13,
       "9\t33\t0\t10\t0\t0\t0\t3\t40\t0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.call();
    EXPECT_EQ(ti.Busy, c.code);
    // Repeating the call while the first is still running throws instead of queueing.
    EXPECT_EQ(ErrorOf(c.call), std::string("TalkInterface.") + c.name + ": interface not ready");
    const std::string line = server.Take(*this);
    // Skips the id and handle fields, so only the request part is compared.
    const size_t afterHandle = line.find('\t', line.find('\t') + 1) + 1;
    EXPECT_EQ(line.substr(afterHandle), c.request);
    const std::string id = line.substr(0, line.find('\t'));
    // ReadMemory gets a successful answer with bytes 34 12; every other command gets error 7,
    // which Error must report.
    server.Reply(c.code == 1 ? id + "\t0\t4\t10\t0\t34\t12" : id + "\t7");
    const int before = done;
    ASSERT_TRUE(PumpUntil([&] { return done > before; }));
    EXPECT_EQ(ti.Busy, 0);
    EXPECT_EQ(ti.Error, c.code == 1 ? 0 : 7);
    if (c.code == 1) {
      EXPECT_EQ(ti.Value, 0x1234u);
    }
  }
}

TEST_F(TalkClients, BlockReaderSplitsByTheLargestMessage) {
  // With 254 as the limit, blocks hold 252 bytes; 1000 = 3 × 252 + 244, and with step 2 for 2-byte
  // words the address advances one per byte.
  Describe(3, 2, 2, 254);  // 252-byte blocks
  TBlockReader reader(&client);
  reader.Put(talk, 0x1000, 1000);
  EXPECT_EQ(reader.ChunkMax, 252u);
  EXPECT_EQ(Blocks(reader.Actor()), (std::vector<std::pair<uint32_t, uint32_t>>{
                                        {0x1000, 252}, {0x1000 + 252, 252}, {0x1000 + 504, 252}, {0x1000 + 756, 244}}));
  // With 40 as the limit, blocks hold 36 bytes; 80 bytes become 36, 36 and 8, and each 36-byte
  // block is 9 words, so addresses advance by 9.
  Describe(3, 4, 1, 40);  // word addressing: one address per 4 bytes
  reader.Put(talk, 0x100, 80);
  EXPECT_EQ(Blocks(reader.Actor()),
            (std::vector<std::pair<uint32_t, uint32_t>>{{0x100, 36}, {0x109, 36}, {0x112, 8}}));
  // 6 bytes is not a whole number of 4-byte words.
  EXPECT_EQ(ErrorOf([&] { reader.Put(talk, 0x100, 6); }), "TBlockReader.Put: data word size error");
  TBlockReader fresh(&client);
  EXPECT_EQ(ErrorOf([&] { fresh.Execute(); }), "TBlockReader.Execute: not initialized");
}

TEST_F(TalkClients, BlockReaderHandsOutTheBytesInOrder) {
  // With 6 as the limit, blocks hold 4 bytes, so 10 bytes become 4, 4 and 2.
  Describe(3, 2, 2, 6);  // 4-byte blocks
  TBlockReader reader(&client);
  int done = 0;
  reader.OnDone = [&](TBlockReader&) { ++done; };
  reader.Put(talk, 0x1000, 10);
  reader.Execute();
  EXPECT_EQ(ErrorOf([&] { reader.Clear(); }), "TBlockReader.Clear: actor is busy");
  server.Take(*this);
  server.Reply("4\t0\t6\t30\t0\t1\t2\t3\t4\r4\t0\t6\t30\t0\t5\t6\t7\t8\r4\t0\t4\t30\t0\t9\tA");
  ASSERT_TRUE(PumpUntil([&] { return done == 1; }));
  EXPECT_EQ(reader.Error, 0);
  // ReadData continues across block boundaries and fills with zeros past the last byte read.
  EXPECT_EQ(reader.ReadData(3), Kit::Bytes({1, 2, 3}));
  EXPECT_EQ(reader.ReadData(6), Kit::Bytes({4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(reader.ReadData(3), Kit::Bytes({10, 0, 0})) << "zero past the end";
  reader.Reset();
  EXPECT_EQ(reader.ReadData(2), Kit::Bytes({1, 2}));

  reader.Execute();
  server.Take(*this);
  // The middle line reports error 4, and the reader passes it on as its Error.
  server.Reply("4\t0\t6\t30\t0\t1\t2\t3\t4\r4\t4\r4\t0\t4\t30\t0\t9\tA");
  ASSERT_TRUE(PumpUntil([&] { return done == 2; }));
  EXPECT_EQ(reader.Error, 4);
}

TEST_F(TalkClients, BlockWriterFlushesFullBuffers) {
  // With 254 as the limit, the writer's blocks hold 250 bytes, two fewer than the reader's.
  Describe(3, 2, 2, 254);  // 250-byte blocks
  TBlockWriter writer(&client);
  EXPECT_EQ(ErrorOf([&] { writer.PutData("ab"); }), "TBlockWriter.PutData: not initialized");
  writer.Put(talk, 0x2000, false);
  EXPECT_EQ(writer.ChunkMax, 250u);
  writer.PutData(std::string(100, 'a'));
  writer.PutData(std::string(100, 'b'));
  // 200 bytes stay buffered; a block record is put only when 250 bytes have been collected.
  EXPECT_EQ(writer.Actor().GetCount(), 0u);
  writer.PutData(std::string(100, 'c'));
  EXPECT_EQ(Blocks(writer.Actor()), (std::vector<std::pair<uint32_t, uint32_t>>{{0x2000, 250}}));
  int done = 0;
  writer.OnDone = [&](TBlockWriter&) { ++done; };
  writer.Execute();
  // Execute flushes the remaining 50 bytes as a second record at 0x2000 + 250 = 0x20FA; its length
  // 36 is 1 command byte + 3 address bytes + 50 data bytes = 54.
  EXPECT_EQ(writer.Total, 300u);
  const std::string message = server.Take(*this);
  const std::string second = message.substr(message.find('\r') + 1);
  EXPECT_EQ(second.substr(0, 25), "5\tFFFFFFFF\t36\t31\tFA\t20\t0\t") << "50 bytes at 0x20FA";
  // The second line's error 6 becomes the writer's Error.
  server.Reply("5\t0\t2\t31\t0\r5\t6");
  ASSERT_TRUE(PumpUntil([&] { return done == 1; }));
  EXPECT_EQ(writer.Error, 6);

  writer.Put(talk, 0x2000, true);
  writer.PutData("abc");
  // Three bytes are not a whole number of 2-byte words, which is only checked when the buffer is
  // sent.
  EXPECT_EQ(ErrorOf([&] { writer.Execute(); }), "TBlockWriter.PutSendBuffer: data word size error");
  Describe(3, 2, 2, 255);
  // A connection that was never described or started refuses a writer's Put.
  TTalkConnection offline{&client};
  TBasicTalkPatterns none{offline};
  EXPECT_EQ(ErrorOf([&] { writer.Put(none, 0, false); }), "TBlockWriter.Put: device is not online");
}

TEST_F(TalkClients, AnInformationSearchThatFailsAtOnceEndsEmpty) {
  Describe(3, 2, 2, 255);
  TInfoNodeList list(&client);
  int done = 0;
  list.ReadInfoNodes(talk, 1, [&](TInfoNodeList&) { ++done; });
  // A second search while one is running throws.
  EXPECT_EQ(ErrorOf([&] { list.ReadInfoNodes(talk, 1, nullptr); }), "TInfoNodeList.ReadInfoNodes: not ready");
  EXPECT_EQ(server.Take(*this), "B\tFFFFFFFF\t5\t25\t0\t0\t0\t1");
  // An immediate error ends the search with no items, and the list goes back to idle.
  server.Reply("B\t5");
  ASSERT_TRUE(PumpUntil([&] { return done == 1; }));
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.State(), TInfoNodeList::kIdle);
}

// A drive that answers every search with the same block would keep the
// search going for ever.
TEST_F(TalkClients, AnInformationSearchGoingBackwardsEnds) {
  Describe(3, 2, 2, 255);
  TInfoNodeList list(&client);
  int done = 0;
  list.ReadInfoNodes(talk, 1, [&](TInfoNodeList&) { ++done; });
  EXPECT_EQ(server.Take(*this), "B\tFFFFFFFF\t5\t25\t0\t0\t0\t1");
  // The search reply points at 34 (0x22) bytes at 0x100, which are then read.
  server.Reply("B\t0\t8\t25\t0\t0\t1\t0\t1\t22\t0");  // 34 bytes at 0x100
  std::string read = server.Take(*this);
  EXPECT_EQ(read, "4\tFFFFFFFF\t5\t30\t0\t1\t0\t22");
  std::string answer = "4\t0\t24\t30\t0";
  // The node data has 5 at byte 4 and 0x41 at bytes 12 to 14, read back below as node type 5 and
  // text "AAA".
  for (int i = 0; i < 34; ++i) answer += i == 4 ? "\t5" : (i >= 12 && i < 15 ? "\t41" : "\t0");
  server.Reply(answer);
  // The next search starts at 0x102, one address step of 2 past the node found.
  EXPECT_EQ(server.Take(*this), "B\tFFFFFFFF\t5\t25\t2\t1\t0\t1") << "the next search starts one step later";
  // The reply points back to 0x100, before where the search now stands, so the search ends with
  // the one item it has.
  server.Reply("B\t0\t8\t25\t0\t0\t1\t0\t1\t22\t0");
  ASSERT_TRUE(PumpUntil([&] { return done == 1; }));
  ASSERT_EQ(list.Count(), 1u);
  EXPECT_EQ(list.Item(0).NodeType(), 5);
  EXPECT_EQ(list.Item(0).Text1(), "AAA");
  EXPECT_EQ(list.Item(0).Text3(), "");
  // Node data of 33 bytes, one short of the 34 read above, is refused.
  EXPECT_EQ(Kit::ErrorOf([] { TInfoNodeItem item(std::string(33, 'x')); }), "TInfoNodeItem.Create: node data error");
}

}  // namespace
