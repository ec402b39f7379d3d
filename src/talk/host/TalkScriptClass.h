#pragma once
// "TalkInterface": one drive command at a time from a script, on a talk
// interface of the named device's "TalkService". The commands wait; the
// address, word and result of the last completed one are read afterwards.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "script/host/HostClassBase.h"
#include "script/host/HostWait.h"

class TTalkInterface;

class TTalkScriptInstance {
 public:
  static constexpr const char* kScriptName = "TalkInterface";
  using TMethodEntry = THostClassOf<TTalkScriptInstance>::TMethodEntry;
  static const std::vector<TMethodEntry>& Methods();

  // Pops the device name; the device manager's error when it has no talk service.
  TTalkScriptInstance(const THostEnvironment& environment, TContextInterface& context);
  ~TTalkScriptInstance();

  void GetAddress(TContextInterface& context);
  void GetData(TContextInterface& context);
  void GetResult(TContextInterface& context);
  void ReadMemory(TContextInterface& context);
  void WriteMemory(TContextInterface& context);
  void WriteFlash(TContextInterface& context);
  void StartProgram(TContextInterface& context);
  void StopProgram(TContextInterface& context);
  void EraseFlash(TContextInterface& context);
  void ResetDevice(TContextInterface& context);
  void DeviceLogin(TContextInterface& context);
  void DeviceLogout(TContextInterface& context);
  void ClearInstancePar(TContextInterface& context);
  void ClearInstanceAll(TContextInterface& context);
  void SetInstanceDefPar(TContextInterface& context);
  void CopyRamToFlash(TContextInterface& context);

 private:
  // Starts one command on an interface that works on the device's current
  // talk service and waits for it.
  void Run(TContextInterface& context, const std::function<void(TTalkInterface&)>& command);
  TTalkInterface& Interface();
  void Completed(TTalkInterface& talk);

  const THostEnvironment& environment_;
  std::string deviceName_;
  uint32_t address_ = 0;
  uint32_t data_ = 0;
  uint8_t result_ = 0;
  THostWait wait_;  // declared before the interface: the interface goes first
  std::unique_ptr<TTalkInterface> talk_;
  const void* patterns_ = nullptr;  // the talk service the interface was made for
};

using TTalkScriptClass = THostClassOf<TTalkScriptInstance>;
