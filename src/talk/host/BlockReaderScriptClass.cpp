/*
 * Script host class "BlockReader", which reads drive memory through the talk patterns of a named
 * device. The constructor takes the device name from the script and hooks the reader's OnDone to
 * complete the script's wait. Setup and ReadBlock take a length and an address and queue the
 * transfer through Prepare. ReadBlock and Execute start it with Run only in phase 0, so the script
 * resumes when the transfer completes the wait. Afterwards GetResult returns the error code,
 * GetSize the count, GetData the words, and GetBinData and GetHexData further bytes.
 */
#include "talk/host/BlockReaderScriptClass.h"

#include "devices/DeviceManager.h"
#include "script/host/HexText.h"
#include "talk/host/TalkPatternLookup.h"

namespace {
constexpr const char* kName = "BlockReader";
// A transfer larger than any drive memory is a script's mistake, not a read.
constexpr int64_t kMaxBytes = int64_t{1} << 24;

std::string Who(const char* method) { return std::string(kName) + "." + method; }
}  // namespace

const std::vector<TBlockReaderScriptInstance::TMethodEntry>& TBlockReaderScriptInstance::Methods() {
  static const std::vector<TMethodEntry> methods = {
      {"GetData", &TBlockReaderScriptInstance::GetData},
      {"GetResult", &TBlockReaderScriptInstance::GetResult},
      {"ReadBlock", &TBlockReaderScriptInstance::ReadBlock},
      {"Reset", &TBlockReaderScriptInstance::Reset},
      {"GetBinData", &TBlockReaderScriptInstance::GetBinData},
      {"GetHexData", &TBlockReaderScriptInstance::GetHexData},
      {"GetSize", &TBlockReaderScriptInstance::GetSize},
      {"Setup", &TBlockReaderScriptInstance::Setup},
      {"Execute", &TBlockReaderScriptInstance::Execute},
  };
  return methods;
}

TBlockReaderScriptInstance::TBlockReaderScriptInstance(const THostEnvironment& environment,
                                                       TContextInterface& context)
    : environment_(environment), deviceName_(context.PopString()) {
  // The result is discarded; the lookup raises at creation if the device has no talk patterns.
  hostclass::TalkPatternsOf(environment_.Need<TDeviceManager>(Who("Create"), "device manager"), deviceName_);
  reader_.OnDone = wait_.Guard([this](TBlockReader&) { wait_.Complete(); });
}

// The talk service is looked up for every transfer: the device may have
// been logged out and in again since the last one.
void TBlockReaderScriptInstance::Prepare(const char* method, uint32_t address, int64_t bytes) {
  TBasicTalkPatterns& talk = hostclass::TalkPatternsOf(environment_.Need<TDeviceManager>(Who(method), "device manager"), deviceName_);
  // bytes is at most kMaxBytes, so it fits in uint32_t.
  reader_.Put(talk, address, static_cast<uint32_t>(bytes));
}

void TBlockReaderScriptInstance::Run(TContextInterface& context) {
  wait_.Start(context, [this] { reader_.Execute(); });
}

// The words from the first byte on, low byte first; an empty array after a
// failed transfer.
void TBlockReaderScriptInstance::GetData(TContextInterface& context) {
  std::vector<int64_t> words;
  if (reader_.Error == 0 && reader_.Count > 0) {
    // Reset before reading makes the data start at the first byte after any earlier GetBinData,
    // and the second Reset leaves the reader at the start again.
    reader_.Reset();
    const std::string bytes = reader_.ReadData(reader_.Count);
    reader_.Reset();
    // Bytes are paired low first, and an odd last byte gets a zero high byte: 0x34, 0x12, 0x07
    // gives 0x1234 and 0x0007.
    for (size_t i = 0; i < bytes.size(); i += 2) {
      const auto low = static_cast<unsigned char>(bytes[i]);
      const auto high = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0u;
      words.push_back(low | (high << 8));
    }
  }
  // The elements are pushed and then the count, and "carr" builds the script array from them.
  for (const int64_t word : words) context.PushInteger(word);
  context.PushInteger(static_cast<int64_t>(words.size()));
  context.ExecuteName("carr");
}

void TBlockReaderScriptInstance::GetResult(TContextInterface& context) { context.PushInteger(reader_.Error); }

void TBlockReaderScriptInstance::ReadBlock(TContextInterface& context) {
  // Only phase 0 takes arguments and starts the transfer.
  if (context.GetPhase() != 0) return;
  // The count is taken before the address, so the script pushes the address first; words range
  // from 0 to 8388608.
  const int64_t words = hostclass::PopRanged(context, Who("ReadBlock"), "word count", 0, kMaxBytes / 2);
  const uint32_t address = hostclass::PopAddress(context, Who("ReadBlock"));
  Prepare("ReadBlock", address, words * 2);
  Run(context);
}

void TBlockReaderScriptInstance::Reset(TContextInterface&) { reader_.Reset(); }

std::string TBlockReaderScriptInstance::NextBytes(TContextInterface& context, const char* method) {
  const int64_t n = hostclass::PopRanged(context, Who(method), "byte count", 0, kMaxBytes);
  return reader_.ReadData(static_cast<size_t>(n));
}

void TBlockReaderScriptInstance::GetBinData(TContextInterface& context) {
  context.PushString(NextBytes(context, "GetBinData"));
}

void TBlockReaderScriptInstance::GetHexData(TContextInterface& context) {
  context.PushString(BinToHex(NextBytes(context, "GetHexData")));
}

void TBlockReaderScriptInstance::GetSize(TContextInterface& context) { context.PushInteger(reader_.Count); }

void TBlockReaderScriptInstance::Setup(TContextInterface& context) {
  const int64_t bytes = hostclass::PopRanged(context, Who("Setup"), "byte count", 0, kMaxBytes);
  const uint32_t address = hostclass::PopAddress(context, Who("Setup"));
  Prepare("Setup", address, bytes);
}

void TBlockReaderScriptInstance::Execute(TContextInterface& context) {
  if (context.GetPhase() != 0) return;
  Run(context);
}
