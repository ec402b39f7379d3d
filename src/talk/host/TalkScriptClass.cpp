/*
 * Exposes a device's talk interface to scripts as "TalkInterface". Each command pops its
 * arguments, takes the interface for the device's current talk service and starts the command
 * while the script waits. The interface's completion callback stores address, value and error,
 * then ends the wait. Entered again with a nonzero phase, the command returns at once, and
 * GetAddress, GetData and GetResult read the stored values.
 */
#include "talk/host/TalkScriptClass.h"

#include "devices/DeviceManager.h"
#include "talk/TalkInterface.h"
#include "talk/host/TalkPatternLookup.h"

namespace {
constexpr const char* kName = "TalkInterface";

uint8_t PopInstance(TContextInterface& context, const char* method) {
  // The range 0 to 255 keeps the narrowing cast lossless; errors name the method, e.g.
  // "TalkInterface.ClearInstancePar".
  return static_cast<uint8_t>(hostclass::PopRanged(context, std::string(kName) + "." + method, "instance", 0, 255));
}
}  // namespace

const std::vector<TTalkScriptInstance::TMethodEntry>& TTalkScriptInstance::Methods() {
  // Built once; each entry binds a script name to a member.
  static const std::vector<TMethodEntry> methods = {
      {"GetAddress", &TTalkScriptInstance::GetAddress},
      {"GetData", &TTalkScriptInstance::GetData},
      {"GetResult", &TTalkScriptInstance::GetResult},
      {"ReadMemory", &TTalkScriptInstance::ReadMemory},
      {"WriteMemory", &TTalkScriptInstance::WriteMemory},
      {"WriteFlash", &TTalkScriptInstance::WriteFlash},
      {"StartProgram", &TTalkScriptInstance::StartProgram},
      {"StopProgram", &TTalkScriptInstance::StopProgram},
      {"EraseFlash", &TTalkScriptInstance::EraseFlash},
      {"ResetDevice", &TTalkScriptInstance::ResetDevice},
      {"DeviceLogin", &TTalkScriptInstance::DeviceLogin},
      {"DeviceLogout", &TTalkScriptInstance::DeviceLogout},
      {"ClearInstancePar", &TTalkScriptInstance::ClearInstancePar},
      {"ClearInstanceAll", &TTalkScriptInstance::ClearInstanceAll},
      {"SetInstanceDefPar", &TTalkScriptInstance::SetInstanceDefPar},
      {"CopyRamToFlash", &TTalkScriptInstance::CopyRamToFlash},
  };
  return methods;
}

TTalkScriptInstance::TTalkScriptInstance(const THostEnvironment& environment, TContextInterface& context)
    : environment_(environment), deviceName_(context.PopString()) {
  Interface();  // the device and its talk service must exist now
}

TTalkScriptInstance::~TTalkScriptInstance() = default;

// A device logged out and in again has a new talk service: the interface
// follows it, so that it never works on a freed one.
TTalkInterface& TTalkScriptInstance::Interface() {
  // The error context reads ".Create" whichever method asked.
  TDeviceManager& devices = environment_.Need<TDeviceManager>(std::string(kName) + ".Create", "device manager");
  TBasicTalkPatterns& patterns = hostclass::TalkPatternsOf(devices, deviceName_);
  // The patterns object is the same one as before, compared by address, so the existing interface
  // still fits.
  if (talk_ && patterns_ == &patterns) return *talk_;
  if (talk_ && talk_->Busy != 0) return *talk_;  // raises "interface not ready" at the command
  // The new interface is bound to the current patterns; assigning it to talk_ releases the
  // previous one.
  auto talk = std::make_unique<TTalkInterfaceImplementation>(patterns);
  // Completion goes through the wait's guard to Completed.
  talk->OnDone = wait_.Guard([this](TTalkInterface& done) { Completed(done); });
  talk_ = std::move(talk);
  patterns_ = &patterns;
  return *talk_;
}

void TTalkScriptInstance::Completed(TTalkInterface& talk) {
  // The values are copied before the wait ends, so the continued script reads this command's
  // results.
  address_ = talk.Address;
  data_ = talk.Value;
  result_ = talk.Error;
  wait_.Complete();
}

void TTalkScriptInstance::Run(TContextInterface& context, const std::function<void(TTalkInterface&)>& command) {
  // Taken before the wait is started, so a missing device or talk service raises first.
  TTalkInterface& talk = Interface();
  wait_.Start(context, [&] { command(talk); });
}

void TTalkScriptInstance::GetAddress(TContextInterface& context) { context.PushInteger(address_); }
void TTalkScriptInstance::GetData(TContextInterface& context) { context.PushInteger(data_); }
void TTalkScriptInstance::GetResult(TContextInterface& context) { context.PushInteger(result_); }

void TTalkScriptInstance::ReadMemory(TContextInterface& context) {
  // A repeated entry after the wait pops nothing and starts nothing.
  if (context.GetPhase() != 0) return;
  const uint32_t address = hostclass::PopAddress(context, std::string(kName) + ".ReadMemory");
  Run(context, [&](TTalkInterface& talk) { talk.ReadMemory(address); });
}

void TTalkScriptInstance::WriteMemory(TContextInterface& context) {
  if (context.GetPhase() != 0) return;
  const std::string who = std::string(kName) + ".WriteMemory";
  // Data may lie from INT32_MIN to UINT32_MAX, and the cast turns -1 into 0xFFFFFFFF. The data is
  // popped before the address, so the script pushes the address and then the data.
  const auto data = static_cast<uint32_t>(hostclass::PopRanged(context, who, "data", INT32_MIN, UINT32_MAX));
  const uint32_t address = hostclass::PopAddress(context, who);
  Run(context, [&](TTalkInterface& talk) { talk.WriteMemory(address, data); });
}

void TTalkScriptInstance::WriteFlash(TContextInterface& context) {
  if (context.GetPhase() != 0) return;
  const std::string who = std::string(kName) + ".WriteFlash";
  // As in WriteMemory, -1 is sent as 0xFFFFFFFF and the script pushes the address before the data.
  const auto data = static_cast<uint32_t>(hostclass::PopRanged(context, who, "data", INT32_MIN, UINT32_MAX));
  const uint32_t address = hostclass::PopAddress(context, who);
  Run(context, [&](TTalkInterface& talk) { talk.WriteFlash(address, data); });
}

void TTalkScriptInstance::StartProgram(TContextInterface& context) {
  if (context.GetPhase() != 0) return;
  const uint32_t address = hostclass::PopAddress(context, std::string(kName) + ".StartProgram");
  Run(context, [&](TTalkInterface& talk) { talk.StartProgram(address); });
}

void TTalkScriptInstance::StopProgram(TContextInterface& context) {
  if (context.GetPhase() != 0) return;
  Run(context, [](TTalkInterface& talk) { talk.StopProgram(); });
}

void TTalkScriptInstance::EraseFlash(TContextInterface& context) {
  if (context.GetPhase() != 0) return;
  const uint32_t address = hostclass::PopAddress(context, std::string(kName) + ".EraseFlash");
  Run(context, [&](TTalkInterface& talk) { talk.EraseFlash(address); });
}

void TTalkScriptInstance::ResetDevice(TContextInterface& context) {
  // No arguments: only the phase check runs before the command.
  if (context.GetPhase() != 0) return;
  Run(context, [](TTalkInterface& talk) { talk.ResetDevice(); });
}

void TTalkScriptInstance::DeviceLogin(TContextInterface& context) {
  if (context.GetPhase() != 0) return;
  const std::string text = context.PopString();
  Run(context, [&](TTalkInterface& talk) { talk.LoginDevice(text); });
}

void TTalkScriptInstance::DeviceLogout(TContextInterface& context) {
  if (context.GetPhase() != 0) return;
  Run(context, [](TTalkInterface& talk) { talk.DeviceLogout(); });
}

void TTalkScriptInstance::ClearInstancePar(TContextInterface& context) {
  if (context.GetPhase() != 0) return;
  const uint8_t instance = PopInstance(context, "ClearInstancePar");
  Run(context, [&](TTalkInterface& talk) { talk.ClearInstancePar(instance); });
}

void TTalkScriptInstance::ClearInstanceAll(TContextInterface& context) {
  if (context.GetPhase() != 0) return;
  const uint8_t instance = PopInstance(context, "ClearInstanceAll");
  Run(context, [&](TTalkInterface& talk) { talk.ClearInstanceAll(instance); });
}

void TTalkScriptInstance::SetInstanceDefPar(TContextInterface& context) {
  if (context.GetPhase() != 0) return;
  const uint8_t instance = PopInstance(context, "SetInstanceDefPar");
  Run(context, [&](TTalkInterface& talk) { talk.SetInstanceDefPar(instance); });
}

// The three values go to the interface in the order they were pushed.
void TTalkScriptInstance::CopyRamToFlash(TContextInterface& context) {
  if (context.GetPhase() != 0) return;
  const std::string who = std::string(kName) + ".CopyRamToFlash";
  // Limited to 0 through 65535 so that the length fits its 16-bit parameter.
  const auto length = static_cast<uint16_t>(hostclass::PopRanged(context, who, "length", 0, UINT16_MAX));
  // Popped in reverse of pushing: the length, then the second address, then the first.
  const uint32_t second = hostclass::PopAddress(context, who);
  const uint32_t first = hostclass::PopAddress(context, who);
  Run(context, [&](TTalkInterface& talk) { talk.CopyRamToFlash(first, second, length); });
}
