#pragma once
// One drive command at a time by name, for loaders and scripts: read or
// write a word, program start and stop, flash erase, reset, login and
// logout, copy RAM to flash, instance commands. Each completes through
// OnDone with the actor's result in Error (and the word read in Value).
//
// The implementation owns one actor from the talk client for its whole life
// and works on the pattern instances of one basic talk service.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "talk/TalkClient.h"

struct TBasicTalkPatterns;

class TTalkInterface {
 public:
  virtual ~TTalkInterface() = default;

  std::function<void(TTalkInterface&)> OnDone;
  uint32_t Value = 0;    // the word of the last read
  uint32_t Address = 0;  // the last address argument
  std::string Text;      // the last text argument (login)
  uint8_t Error = 0;     // the actor's result of the last command
  uint8_t Busy = 0;      // 0 idle, else the code of the command in progress

  virtual void ReadMemory(uint32_t address) = 0;
  virtual void WriteMemory(uint32_t address, uint32_t value) = 0;
  virtual void WriteFlash(uint32_t address, uint32_t value) = 0;
  virtual void StartProgram(uint32_t address) = 0;
  virtual void StopProgram() = 0;
  virtual void EraseFlash(uint32_t address) = 0;
  virtual void ResetDevice() = 0;
  virtual void LoginDevice(const std::string& text) = 0;
  virtual void DeviceLogout() = 0;
  virtual void CopyRamToFlash(uint32_t first, uint32_t second, uint16_t length) = 0;
  virtual void ClearInstancePar(uint8_t instance) = 0;
  virtual void ClearInstanceAll(uint8_t instance) = 0;
  virtual void SetInstanceDefPar(uint8_t instance) = 0;
};

class TTalkInterfaceImplementation : public TTalkInterface {
 public:
  // Command codes, as Busy shows them.
  enum : uint8_t {
    kReadMemory = 1, kWriteMemory, kWriteFlash, kStartProgram, kStopProgram, kEraseFlash, kResetDevice,
    kLoginDevice, kDeviceLogout, kClearInstancePar, kClearInstanceAll, kSetInstanceDefPar, kCopyRamToFlash
  };

  // client: the program's talk client when none.
  explicit TTalkInterfaceImplementation(TBasicTalkPatterns& talk, TTalkClient* client = nullptr);

  void ReadMemory(uint32_t address) override;
  void WriteMemory(uint32_t address, uint32_t value) override;
  void WriteFlash(uint32_t address, uint32_t value) override;
  void StartProgram(uint32_t address) override;
  void StopProgram() override;
  void EraseFlash(uint32_t address) override;
  void ResetDevice() override;
  void LoginDevice(const std::string& text) override;
  void DeviceLogout() override;
  void CopyRamToFlash(uint32_t first, uint32_t second, uint16_t length) override;
  void ClearInstancePar(uint8_t instance) override;
  void ClearInstanceAll(uint8_t instance) override;
  void SetInstanceDefPar(uint8_t instance) override;

  TBasicTalkPatterns& Talk() const { return talk_; }

 private:
  // Refuses while busy, clears the actor, lets `put` add the record and
  // sends it.
  void Run(const char* name, uint8_t code, const std::function<void()>& put);
  void Completed();

  TBasicTalkPatterns& talk_;
  TPooledActor actor_;
};

// Makes talk interfaces for devices by name (scripts and loaders know only
// the device's name). Start-up creates one and registers it in the object
// registry as "TalkInterfaceFactory".
class TTalkInterfaceFactory {
 public:
  static constexpr const char* kRegistryName = "TalkInterfaceFactory";
  virtual ~TTalkInterfaceFactory() = default;
  virtual std::unique_ptr<TTalkInterface> CreateInterface(const std::string& deviceName) = 0;
  virtual void DestroyInterface(std::unique_ptr<TTalkInterface> talkInterface) { talkInterface.reset(); }
};
