#pragma once
// One drive on one port driver slot, as the talk server sees it. Its lock
// keeps transactions on the drive strictly one at a time; its receive path
// routes what the drive sends: the awaited answer to the worker that sent the
// request, everything else (late answers, unsolicited frames) to the client
// that opened the device, as a notification message.
//
// All of it runs on the talk scheduler's thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/MxTaskControl.h"

class TMxQueue;
class TPortDriver;

class TDeviceDriver {
 public:
  static constexpr uint8_t kNotAttached = 0x90;
  static constexpr uint8_t kNotLockOwner = 0x91;

  // Attaches to the slot; a refused attach leaves the device unattached.
  TDeviceDriver(TPortDriver* portDriver, TMxQueue& sendQueue, uint8_t slot);
  virtual ~TDeviceDriver();  // detaches from the slot
  TDeviceDriver(const TDeviceDriver&) = delete;
  TDeviceDriver& operator=(const TDeviceDriver&) = delete;

  TMxSemaphore Lock;

  // Raise "TTalkDevice.AssignCurrentService: current service is already
  // assigned" / "...ReleaseCurrentService: wrong current service queue".
  void AssignCurrentService(int command, TMxQueue* queue);
  void ReleaseCurrentService(TMxQueue* queue);
  uint8_t SendRequest(TMxTask& task, std::string_view request);
  void SetNotification(uint16_t node, uint8_t domain, uint8_t tag);
  // Where notifications go, which is also whose device it is: 0 a client in
  // this process, else the remote link of that domain, whose loss closes it.
  uint8_t NotifyDomain() const { return notifyDomain_; }
  // A frame from the drive (the slot's handler).
  void Receive(std::string_view frame);

  bool Attached() const { return portDriver_ != nullptr; }
  TPortDriver* PortDriver() const { return portDriver_; }
  int CurrentCommand() const { return currentCommand_; }
  virtual std::string ClassName() const { return "TDeviceDriver"; }

  // (identifier, text) into the debug log's traffic channel, when set.
  std::function<void(uint16_t, std::string_view)> TrafficLog;

 protected:
  virtual uint8_t FilterRequest(std::string_view request, bool& handled);
  virtual void FilterResponse(std::string_view response, bool& handled);

 private:
  TPortDriver* portDriver_ = nullptr;
  uint8_t slot_;
  TMxQueue& sendQueue_;
  bool notifyEnabled_ = false;
  uint16_t notifyNode_ = 0;
  uint8_t notifyDomain_ = 0;
  uint8_t notifyTag_ = 0;
  int currentCommand_ = -1;
  TMxQueue* currentQueue_ = nullptr;
};

class TTalkDevice final : public TDeviceDriver {
 public:
  static constexpr uint8_t kNotOnline = 0xA0;

  TTalkDevice(std::string name, TPortDriver* portDriver, TMxQueue& sendQueue, uint8_t slot)
      : TDeviceDriver(portDriver, sendQueue, slot), name_(std::move(name)) {}
  std::string ClassName() const override { return "TTalkDevice"; }
  const std::string& Name() const { return name_; }
  bool Online() const { return online_; }
  uint32_t Handle = 0;
  // Closed by its client while a worker still used it: new transactions see
  // no device; the last user lets it go.
  bool Closed = false;
  int Users = 0;
  // An answer went missing: the drive may still send it.
  bool OutOfStep = false;

 protected:
  uint8_t FilterRequest(std::string_view request, bool& handled) override;

 private:
  std::string name_;
  bool online_ = true;  // set at creation and never cleared
};

// Devices by handle: a handle is the list's length when the device was added,
// and a closed device leaves its slot empty, so handles are never reused.
class TTalkDeviceList {
 public:
  uint32_t Add(std::unique_ptr<TTalkDevice> device);
  TTalkDevice* Find(uint32_t handle) const;
  TTalkDevice* FindByName(std::string_view name) const;
  // Takes the device out of the list; the caller decides when it goes.
  std::unique_ptr<TTalkDevice> Take(uint32_t handle);
  std::vector<std::unique_ptr<TTalkDevice>>& All() { return devices_; }

 private:
  std::vector<std::unique_ptr<TTalkDevice>> devices_;
};
