// The loader demo and the loader service's plugins against the simulated
// drive: HEX files land in its flash block by block, memory reads back
// through "ReadMemory", single commands go through "TalkCommand".
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "loader/TalkCommandPlugin.h"
#include "talk/TalkService.h"
#include "tests/loader/LoaderSimKit.h"

namespace loadertest {
namespace {

// A client whose callback runs the next of its steps.
class StepClient : public TLoaderClient {
 public:
  // Each callback of the service runs the next entry. Once all have run, the callback issues no
  // command, so each list ends with a step that calls Finish.
  std::vector<std::function<void(TLoaderClient&)>> steps;
  // Index of the entry the next callback runs. Start sets it back to 0, so the same client can run
  // its list again.
  size_t next = 0;
  // A count rather than a flag, so Run can compare it with the count seen before Start and tell
  // this turn's release from an earlier one.
  int released = 0;
  // Holds the flag of the latest release only.
  bool failed = false;
  void Start(TLoaderService& service) {
    // Connects only on the first Start, because connecting a client that is already connected
    // throws.
    if (!IsConnected()) Connect(service);
    next = 0;
    // Replaced on each Start. It captures this, so the client has to outlive the turn.
    OnReleased = [this](TLoaderClient&, bool f) {
      ++released;
      failed = f;
    };
    // One step per call of the callback; a call past the end of the list does nothing.
    Execute([this](TLoaderClient& c) {
      if (next < steps.size()) steps[next++](c);
    });
  }
};

// Fills a record for the TalkCommand plugin. The tests pass its address to SetData and afterwards
// read Error, Value or Text from the same record, so the record has to stay alive until the turn
// ends.
TTalkCommandRecord Command(uint8_t type, uint32_t address, uint16_t value = 0, std::string text = {},
                           uint32_t length = 0) {
  TTalkCommandRecord record;
  record.Type = type;
  record.Address = address;
  record.Value = value;
  record.Text = std::move(text);
  record.Length = length;
  return record;
}

class LoaderOverSimulator : public LoaderDrive {
 protected:
  // Largest payload one WriteFlashBlock message carries, taken from the talk service's pattern, so
  // the expectations follow whatever size the service allows.
  uint32_t ChunkMax() {
    return dynamic_cast<TBasicTalkService&>(Device().GetService("TalkService")).Patterns.WriteFlashBlock.GetMaxSize();
  }
  // The block writes one gathered block of length bytes at address becomes.
  std::vector<std::pair<uint32_t, uint32_t>> Block(uint32_t address, uint32_t length) {
    std::vector<std::pair<uint32_t, uint32_t>> writes;
    // Splits the block into chunks of ChunkMax bytes with a shorter last one. With a ChunkMax of
    // 200, 512 bytes at 0x030000 give (0x030000, 200), (0x0300C8, 200) and (0x030190, 112); a
    // length of 0 gives no writes.
    for (uint32_t at = 0; at < length; at += ChunkMax()) writes.emplace_back(address + at, std::min(ChunkMax(), length - at));
    return writes;
  }
  bool Run(StepClient& client, int timeoutMs = 10000) {
    // The count before Start is compared afterwards, so a release from an earlier turn doesn't end
    // the wait. Returns false when timeoutMs passes first.
    const int before = client.released;
    client.Start(Loader());
    return PumpUntil([&] { return client.released > before && Loader().WorkState() == TLoaderService::wsIdle; },
                     timeoutMs);
  }
};

TEST_F(LoaderOverSimulator, HexFileLandsInFlashInBlocksOf512Bytes) {
  ASSERT_EQ(Loader().PluginCount(), 4u);
  // 1056 bytes are two whole blocks of 512 plus 32, so the first run of records leaves an
  // unfinished block that only the address jump sends.
  const std::vector<uint8_t> first = Pattern(1056, 1), second = Pattern(40, 2);
  // The upper address record 0x0003 puts address 0x0000 at 0x030000 and 0x2000 at 0x032000, where
  // the Peek calls below read them.
  const std::string path = WriteFile("image.h86", UpperAddress(0x0003) + DataRecords(0x0000, first) +
                                                      DataRecords(0x2000, second) + EndRecord());
  sim.Control("stats-reset");
  ASSERT_TRUE(Load(path));
  EXPECT_EQ(demo.Outcome(), TLoaderDemo::loLoaded) << ::testing::PrintToString(Log());
  EXPECT_EQ(Log().back(), TLoaderDemo::kLoaded);
  EXPECT_EQ(Peek(0x030000, 1056), Hex(first));
  EXPECT_EQ(Peek(0x032000, 40), Hex(second));
  // Contiguous records fill the same block; the jump to 0x032000 sends the
  // unfinished one, and the end sends the last.
  std::vector<std::pair<uint32_t, uint32_t>> expected;
  // Each gathered block is listed with its address and length, then split into the messages Block
  // predicts.
  for (auto [address, length] : {std::pair<uint32_t, uint32_t>{0x030000, 512}, {0x030200, 512}, {0x030400, 32},
                                 {0x032000, 40}})
    for (auto write : Block(address, length)) expected.push_back(write);
  EXPECT_EQ(FlashWrites(), expected);
  // One action line per record read, the end record included.
  const TLoaderDialog& dialog = *Loader().Dialog();
  // One upper address record, 66 data records for 1056 bytes and 3 for 40 (at most 16 bytes each),
  // and the end record give 71.
  EXPECT_EQ(dialog.Action, "Line Nr. " + std::to_string(1 + 66 + 3 + 1));
  EXPECT_GE(dialog.Progress, 99);  // the line feed after the end record is never read
  EXPECT_EQ(dialog.Caption, TLoaderDemo::kTitle);
  EXPECT_EQ(dialog.ButtonText, TLoaderDialog::kClose);
  EXPECT_TRUE(demo.Idle());
}

TEST_F(LoaderOverSimulator, ShippedFirmwareFileLoads) {
  // Erase the sectors the shipped image touches, through "TalkCommand".
  StepClient eraser;
  TTalkCommandRecord erase1 = Command(TTalkCommandRecord::ctEraseFlash, 0x010000);
  TTalkCommandRecord erase4 = Command(TTalkCommandRecord::ctEraseFlash, 0x040000);
  eraser.steps = {
      [&](TLoaderClient& c) {
        c.SetPlugin("TalkCommand");
        c.SetData(0, &erase1, true, 0);
      },
      [&](TLoaderClient& c) { c.SetData(0, &erase4, true, 0); },
      [](TLoaderClient& c) { c.Finish(); },
  };
  ASSERT_TRUE(Run(eraser, 10000));
  ASSERT_FALSE(eraser.failed) << ::testing::PrintToString(Log());
  EXPECT_EQ(erase1.Error, 0);
  EXPECT_EQ(erase4.Error, 0);
  // The erased sector reads as all FF, so the check after the load shows that the image wrote at
  // 0x012000.
  EXPECT_EQ(Peek(0x012000, 4), "FFFFFFFF");
  // The larger file gets 30 seconds instead of Load's default 20.
  ASSERT_TRUE(Load(std::string(DV_PROGRAM_DATA_DIR) + "/Firmware/SIMDRIVE_V1S2.h86", {}, 30000));
  EXPECT_EQ(demo.Outcome(), TLoaderDemo::loLoaded) << ::testing::PrintToString(Log());
  EXPECT_NE(Peek(0x012000, 4), "FFFFFFFF");
}

TEST_F(LoaderOverSimulator, ReadMemoryGivesBackWhatWasLoaded) {
  const std::vector<uint8_t> bytes = Pattern(1300, 5);
  ASSERT_TRUE(Load(WriteFile("image.h86", UpperAddress(0x0003) + DataRecords(0x1000, bytes) + EndRecord())));
  ASSERT_EQ(demo.Outcome(), TLoaderDemo::loLoaded);
  // Read in pieces of 100 bytes (the last one marked last) into a file.
  std::vector<uint8_t> readBack(bytes.size());
  StepClient reader;
  uint32_t offset = 0;
  // Twenty steps are more than needed: 1300 bytes take 13 pieces, the step after them calls
  // Finish, and the rest never run.
  for (int i = 0; i < 20; ++i)
    reader.steps.push_back([&, i](TLoaderClient& c) {
      // Only the first step selects the plugin; the later SetData calls go on with it.
      if (i == 0) c.SetPlugin("ReadMemory");
      if (offset >= readBack.size()) {
        c.Finish();
        return;
      }
      const uint32_t n = std::min<uint32_t>(100, static_cast<uint32_t>(readBack.size()) - offset);
      // 0x031000 is where the load put 0x1000 under upper address 3. The plugin fills readBack in
      // place, and the last flag is set on the piece that reaches 1300, here the 13th.
      c.SetData(0x031000 + offset, readBack.data() + offset, offset + n == readBack.size(), n);
      offset += n;
    });
  ASSERT_TRUE(Run(reader));
  EXPECT_FALSE(reader.failed) << ::testing::PrintToString(Log());
  const std::string path = sim.Dir() + "/readback.bin";
  {
    // The bytes go through a file: written under a temporary name, renamed once the stream is
    // closed at the end of the block, then read back whole.
    std::ofstream out(path + ".tmp", std::ios::binary);
    out.write(reinterpret_cast<const char*>(readBack.data()), static_cast<std::streamsize>(readBack.size()));
  }
  std::filesystem::rename(path + ".tmp", path);
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> fromFile((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(fromFile, bytes);
  // 1300 bytes in 100-byte pieces: blocks of 512, 512 and 276 bytes, each
  // read in chunks no larger than a message allows.
  const uint32_t chunk =
      dynamic_cast<TBasicTalkService&>(Device().GetService("TalkService")).Patterns.ReadBlock.GetMaxSize();
  std::vector<std::pair<uint32_t, uint32_t>> expected, reads;
  for (auto [address, length] : {std::pair<uint32_t, uint32_t>{0x031000, 512}, {0x031200, 512}, {0x031400, 276}})
    for (uint32_t at = 0; at < length; at += chunk) expected.emplace_back(address + at, std::min(chunk, length - at));
  for (const std::string& rx : Sent("30")) {
    // Each sent message is text with two hex digits per byte and one separator, so byte i starts
    // at 3 * i. Bytes 1 to 3 are the address, low byte first, and byte 4 is the count.
    const auto byte = [&](size_t i) { return static_cast<uint32_t>(std::stoul(rx.substr(3 * i, 2), nullptr, 16)); };
    const uint32_t address = byte(1) | (byte(2) << 8) | (byte(3) << 16);
    // Only reads inside the loaded range count, so reads of other addresses don't spoil the
    // comparison.
    if (address >= 0x031000 && address < 0x031000 + 1300) reads.emplace_back(address, byte(4));
  }
  EXPECT_EQ(reads, expected);
}

TEST_F(LoaderOverSimulator, TalkCommandsReadAndWriteWordsAndTexts) {
  TTalkCommandRecord read = Command(TTalkCommandRecord::ctReadWord, 0x001000);
  // Stored low byte first, so Peek shows the word 0x1234 as "3412".
  TTalkCommandRecord write = Command(TTalkCommandRecord::ctWriteWord, 0x001002, 0x1234);
  // Written with a length of 6 for the five letters, while the read below asks for 5.
  TTalkCommandRecord text = Command(TTalkCommandRecord::ctWriteString, 0x001010, 0, "hello", 6);
  TTalkCommandRecord readText = Command(TTalkCommandRecord::ctReadString, 0x001010, 0, "", 5);
  StepClient client;
  client.steps = {
      [&](TLoaderClient& c) {
        c.SetPlugin("TalkCommand");
        c.SetData(0, &read, true, 0);
      },
      [&](TLoaderClient& c) { c.SetData(0, &write, true, 0); },
      [&](TLoaderClient& c) { c.SetData(0, &text, true, 0); },
      [&](TLoaderClient& c) { c.SetData(0, &readText, true, 0); },
      [](TLoaderClient& c) { c.Finish(); },
  };
  ASSERT_TRUE(Run(client));
  EXPECT_FALSE(client.failed) << ::testing::PrintToString(Log());
  // 0xBEEF is what the simulated drive holds at 0x001000.
  EXPECT_EQ(read.Value, 0xBEEF);
  EXPECT_EQ(Peek(0x001002, 2), "3412");
  // Only the first five characters are compared, the count the read asked for.
  EXPECT_EQ(readText.Text.substr(0, 5), "hello");
}

}  // namespace
}  // namespace loadertest
