#pragma once
// "BlockWriter": writes blocks to drive memory or flash from a script
// through a block writer on the named device's "TalkService". WriteBlock and
// Execute wait; the result is read afterwards.
#include <string>
#include <vector>

#include "script/host/HostClassBase.h"
#include "script/host/HostWait.h"
#include "talk/BlockWriter.h"

class TBlockWriterScriptInstance {
 public:
  static constexpr const char* kScriptName = "BlockWriter";
  using TMethodEntry = THostClassOf<TBlockWriterScriptInstance>::TMethodEntry;
  static const std::vector<TMethodEntry>& Methods();

  // Pops the device name; the device must have a talk service.
  TBlockWriterScriptInstance(const THostEnvironment& environment, TContextInterface& context);

  void GetResult(TContextInterface& context);
  void WriteBlock(TContextInterface& context);
  void Clear(TContextInterface& context);
  void Put(TContextInterface& context);
  void PutData(TContextInterface& context);
  void PutHexData(TContextInterface& context);
  void PutBinData(TContextInterface& context);
  void Execute(TContextInterface& context);
  void GetSize(TContextInterface& context);

 private:
  void Start(const char* method, uint32_t address, bool toFlash);
  void Run(TContextInterface& context);

  const THostEnvironment& environment_;
  std::string deviceName_;
  THostWait wait_;  // declared before the writer: the writer goes first
  TBlockWriter writer_;
};

using TTalkBlkWrScriptClass = THostClassOf<TBlockWriterScriptInstance>;
