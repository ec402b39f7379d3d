/*
 * Exposes a block writer to scripts as "BlockWriter". Each script call pops its arguments and
 * looks up the named device's talk patterns, then feeds addresses and data to the writer.
 * WriteBlock or Execute start the writer and hold the script until the writer's completion
 * callback ends the wait. A waiting method is entered again afterwards with a nonzero phase and
 * then returns at once, and the outcome is read through GetResult and GetSize.
 */
#include "talk/host/BlockWriterScriptClass.h"

#include "devices/DeviceManager.h"
#include "script/host/HexText.h"
#include "talk/host/TalkPatternLookup.h"

namespace {
constexpr const char* kName = "BlockWriter";

// Prefixes the class name to a method name for error texts, e.g. "BlockWriter.WriteBlock".
std::string Who(const char* method) { return std::string(kName) + "." + method; }
}  // namespace

const std::vector<TBlockWriterScriptInstance::TMethodEntry>& TBlockWriterScriptInstance::Methods() {
  // Built once on the first call; each entry binds a name the script uses to a member.
  static const std::vector<TMethodEntry> methods = {
      {"GetResult", &TBlockWriterScriptInstance::GetResult},
      {"WriteBlock", &TBlockWriterScriptInstance::WriteBlock},
      {"Clear", &TBlockWriterScriptInstance::Clear},
      {"Put", &TBlockWriterScriptInstance::Put},
      {"PutData", &TBlockWriterScriptInstance::PutData},
      {"PutHexData", &TBlockWriterScriptInstance::PutHexData},
      {"PutBinData", &TBlockWriterScriptInstance::PutBinData},
      {"Execute", &TBlockWriterScriptInstance::Execute},
      {"GetSize", &TBlockWriterScriptInstance::GetSize},
  };
  return methods;
}

TBlockWriterScriptInstance::TBlockWriterScriptInstance(const THostEnvironment& environment,
                                                       TContextInterface& context)
    : environment_(environment), deviceName_(context.PopString()) {
  // Called only to fail early: an unknown device, or one without a basic talk service, raises here
  // at creation.
  hostclass::TalkPatternsOf(environment_.Need<TDeviceManager>(Who("Create"), "device manager"), deviceName_);
  // Wrapped by the wait, so that the writer's completion ends the script's wait.
  writer_.OnDone = wait_.Guard([this](TBlockWriter&) { wait_.Complete(); });
}

// The talk service is looked up for every block: the device may have been
// logged out and in again since the last one.
void TBlockWriterScriptInstance::Start(const char* method, uint32_t address, bool toFlash) {
  TBasicTalkPatterns& talk = hostclass::TalkPatternsOf(environment_.Need<TDeviceManager>(Who(method), "device manager"), deviceName_);
  writer_.Put(talk, address, toFlash);
}

void TBlockWriterScriptInstance::Run(TContextInterface& context) {
  wait_.Start(context, [this] { writer_.Execute(); });
}

void TBlockWriterScriptInstance::GetResult(TContextInterface& context) { context.PushInteger(writer_.Error); }

// The text is converted before anything is queued: a bad character never
// reaches the drive.
void TBlockWriterScriptInstance::WriteBlock(TContextInterface& context) {
  // A nonzero phase means the wait has ended and the call is repeated, so nothing is popped or
  // started again.
  if (context.GetPhase() != 0) return;
  // Popped in reverse of pushing: the script pushes the address, then the hexadecimal text, then
  // the flash flag.
  const bool toFlash = context.PopBoolean();
  const std::string bytes = HexToBin(context.PopString());
  const uint32_t address = hostclass::PopAddress(context, Who("WriteBlock"));
  writer_.Clear();
  Start("WriteBlock", address, toFlash);
  writer_.PutData(bytes);
  Run(context);
}

void TBlockWriterScriptInstance::Clear(TContextInterface&) { writer_.Clear(); }

// Unlike WriteBlock this does not wait: it only hands the writer an address and the flash flag.
// Data follows through PutData, PutHexData or PutBinData, and Execute starts the writing.
void TBlockWriterScriptInstance::Put(TContextInterface& context) {
  const bool toFlash = context.PopBoolean();
  const uint32_t address = hostclass::PopAddress(context, Who("Put"));
  Start("Put", address, toFlash);
}

// Takes hexadecimal text, exactly like PutHexData.
void TBlockWriterScriptInstance::PutData(TContextInterface& context) { PutHexData(context); }

void TBlockWriterScriptInstance::PutHexData(TContextInterface& context) {
  writer_.PutData(HexToBin(context.PopString()));
}

// The string's characters go on unconverted, as raw bytes.
void TBlockWriterScriptInstance::PutBinData(TContextInterface& context) { writer_.PutData(context.PopString()); }

void TBlockWriterScriptInstance::Execute(TContextInterface& context) {
  if (context.GetPhase() != 0) return;
  Run(context);
}

void TBlockWriterScriptInstance::GetSize(TContextInterface& context) { context.PushInteger(writer_.Total); }
