/*
 * Wraps one pooled actor and runs one transaction at a time on it. Each operation puts its pattern
 * through Run's callback, sets Busy to its code and executes; the actor's completion calls
 * Completed, which takes the error, reads the word for a successful ReadMemory, clears Busy and
 * calls OnDone.
 */
#include "talk/TalkInterface.h"

#include "runtime/Exception.h"
#include "talk/BasicTalkPatterns.h"
#include "talk/TalkClient.h"

TTalkInterfaceImplementation::TTalkInterfaceImplementation(TBasicTalkPatterns& talk, TTalkClient* client)
    : talk_(talk), actor_(client, "TalkInterface", [this] { Completed(); }) {}

void TTalkInterfaceImplementation::Run(const char* name, uint8_t code, const std::function<void()>& put) {
  // A nonzero Busy means a transaction is still running, so a second call raises.
  if (Busy != 0) throw Exception(std::string("TalkInterface.") + name + ": interface not ready");
  actor_->Clear();
  put();
  Busy = code;
  // If Execute raises, Busy returns to 0 so the interface can be used again.
  try {
    actor_->Execute();
  } catch (...) {
    Busy = 0;
    throw;
  }
}

void TTalkInterfaceImplementation::Completed() {
  actor_->Reset();
  Error = actor_->GetError();
  // Value changes only on a successful ReadMemory; other operations leave it as it was.
  if (Busy == kReadMemory && Error == 0) Value = talk_.ReadWord.GetValue(*actor_);
  // Cleared before OnDone, so the handler can start the next operation at once.
  Busy = 0;
  actor_->Clear();
  if (OnDone) OnDone(*this);
}

void TTalkInterfaceImplementation::ReadMemory(uint32_t address) {
  Run("ReadMemory", kReadMemory, [&] { talk_.ReadWord.Put(*actor_, address); });
  // Recorded only after Run returns, so a raising call leaves Address unchanged.
  Address = address;
}
void TTalkInterfaceImplementation::WriteMemory(uint32_t address, uint32_t value) {
  Run("WriteMemory", kWriteMemory, [&] { talk_.WriteWord.Put(*actor_, address, value); });
  Address = address;
}
void TTalkInterfaceImplementation::WriteFlash(uint32_t address, uint32_t value) {
  Run("WriteFlash", kWriteFlash, [&] { talk_.WriteFlashWord.Put(*actor_, address, value); });
  Address = address;
}
void TTalkInterfaceImplementation::StartProgram(uint32_t address) {
  Run("StartProgram", kStartProgram, [&] { talk_.StartProgram.Put(*actor_, address); });
  Address = address;
}
void TTalkInterfaceImplementation::StopProgram() {
  Run("StopProgram", kStopProgram, [&] { talk_.StopProgram.Put(*actor_); });
}
void TTalkInterfaceImplementation::EraseFlash(uint32_t address) {
  Run("EraseFlash", kEraseFlash, [&] { talk_.EraseFlash.Put(*actor_, address); });
  Address = address;
}
void TTalkInterfaceImplementation::ResetDevice() {
  Run("ResetDevice", kResetDevice, [&] { talk_.ResetDevice.Put(*actor_); });
}
void TTalkInterfaceImplementation::LoginDevice(const std::string& text) {
  Run("LoginDevice", kLoginDevice, [&] { talk_.Login.Put(*actor_, text); });
  // Like Address, kept only once the transaction has started.
  Text = text;
}
void TTalkInterfaceImplementation::DeviceLogout() {
  Run("DeviceLogout", kDeviceLogout, [&] { talk_.Logout.Put(*actor_); });
}
void TTalkInterfaceImplementation::CopyRamToFlash(uint32_t first, uint32_t second, uint16_t length) {
  Run("CopyRamToFlash", kCopyRamToFlash, [&] { talk_.CopyBlock.Put(*actor_, first, second, length); });
  // Only the first of the two addresses is kept.
  Address = first;
}
void TTalkInterfaceImplementation::ClearInstancePar(uint8_t instance) {
  Run("ClearInstancePar", kClearInstancePar, [&] { talk_.ClearInstancePar.Put(*actor_, instance); });
}
void TTalkInterfaceImplementation::ClearInstanceAll(uint8_t instance) {
  Run("ClearInstanceAll", kClearInstanceAll, [&] { talk_.ClearInstanceAll.Put(*actor_, instance); });
}
void TTalkInterfaceImplementation::SetInstanceDefPar(uint8_t instance) {
  Run("SetInstanceDefPar", kSetInstanceDefPar, [&] { talk_.SetInstanceDefPar.Put(*actor_, instance); });
}
