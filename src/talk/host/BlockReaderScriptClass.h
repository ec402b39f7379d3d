#pragma once
// "BlockReader": reads blocks of drive memory from a script through a block
// reader on the named device's "TalkService". ReadBlock and Execute wait;
// the bytes are fetched afterwards as words, bytes or hexadecimal text.
#include <string>
#include <vector>

#include "script/host/HostClassBase.h"
#include "script/host/HostWait.h"
#include "talk/BlockReader.h"

class TBlockReaderScriptInstance {
 public:
  static constexpr const char* kScriptName = "BlockReader";
  using TMethodEntry = THostClassOf<TBlockReaderScriptInstance>::TMethodEntry;
  static const std::vector<TMethodEntry>& Methods();

  // Pops the device name; the device must have a talk service.
  TBlockReaderScriptInstance(const THostEnvironment& environment, TContextInterface& context);

  void GetData(TContextInterface& context);
  void GetResult(TContextInterface& context);
  void ReadBlock(TContextInterface& context);
  void Reset(TContextInterface& context);
  void GetBinData(TContextInterface& context);
  void GetHexData(TContextInterface& context);
  void GetSize(TContextInterface& context);
  void Setup(TContextInterface& context);
  void Execute(TContextInterface& context);

 private:
  void Prepare(const char* method, uint32_t address, int64_t bytes);
  void Run(TContextInterface& context);
  std::string NextBytes(TContextInterface& context, const char* method);

  const THostEnvironment& environment_;
  std::string deviceName_;
  THostWait wait_;  // declared before the reader: the reader goes first
  TBlockReader reader_;
};

using TTalkBlkRdScriptClass = THostClassOf<TBlockReaderScriptInstance>;
