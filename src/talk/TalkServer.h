#pragma once
// The talk server: owns the serial ports and the drives on them and runs
// talk transactions for clients that reach it only through messages, in this
// process or (through a remote node) in another one. "OpenDevice" and
// "CloseDevice" arrive on the control queue; transaction messages on the
// transaction queue, served by ten workers. Everything runs on the
// "TalkScheduler" thread; the ports' receive events on the "TalkServer"
// thread manager. One server per process, made by start-up.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/AsciiText.h"
#include "runtime/MessageText.h"
#include "runtime/MxQueue.h"
#include "runtime/MxScheduler.h"
#include "runtime/ThreadManager.h"
#include "talk/TalkDevice.h"

class TPortDriver;
class TServerActor;

class TTalkServer {
 public:
  static constexpr int kWorkers = 10;

  TTalkServer();
  ~TTalkServer();
  TTalkServer(const TTalkServer&) = delete;
  TTalkServer& operator=(const TTalkServer&) = delete;

  // Start-up, before any message: false when the name is taken.
  bool AddPort(const std::string& name, std::unique_ptr<TPortDriver> driver);
  // Effective at the port's next opening; false for an unknown port.
  bool SetBaudRate(const std::string& name, uint32_t baudRate);
  size_t PortCount() const { return ports_.size(); }
  std::string PortNameAt(size_t index) const;
  TPortDriver* Port(const std::string& name) const;

  // On the talk scheduler's thread (the control task); raise the server's
  // error texts ("TalkServer: port %s is occupied", ...).
  uint32_t OpenDevice(const std::string& name, uint16_t notifyNode, uint8_t notifyDomain, uint8_t notifyTag);
  void CloseDevice(uint32_t handle);

  // Where clients send: transaction queue and control queue.
  uint16_t TransactionNode() const { return transactionQueue_.Node()->NodeIndex(); }
  uint16_t ControlNode() const { return controlQueue_.Node()->NodeIndex(); }

  // How long a worker waits for an answer, and for the final answer after a
  // pending one (2000 and 25000 ms); tests shorten them.
  void SetAnswerTimeouts(uint32_t answerMs, uint32_t pendingMs);
  uint32_t AnswerTimeout() const { return answerTimeout_; }
  uint32_t PendingTimeout() const { return pendingTimeout_; }

  // Any thread: the remote link of that domain is gone, so the devices
  // opened through it close (on the talk scheduler, in their turn).
  void CloseDevicesOfDomain(uint8_t domain);

  // Shutdown: no more steps, every device and port closed, threads joined.
  void Stop();

  TMxScheduler& Scheduler() { return scheduler_; }
  TThreadManager& ThreadManager() { return threadManager_; }
  TMxQueue& TransactionQueue() { return transactionQueue_; }
  TTalkDeviceList& Devices() { return devices_; }
  // A worker let go of a device; a closed one goes once nobody uses it.
  void DeviceLetGo(TTalkDevice* device);

 private:
  void ControlStep(TMxTask& task);
  void LostDomainStep(TMxTask& task);
  void Dispose(std::unique_ptr<TTalkDevice> device);

  TMxScheduler scheduler_{"TalkScheduler"};
  TThreadManager threadManager_{"TalkServer", "TThreadManager"};
  std::map<std::string, std::unique_ptr<TPortDriver>, platform::AsciiLess> ports_;
  TTalkDeviceList devices_;
  std::vector<std::unique_ptr<TTalkDevice>> closing_;  // closed, still used by a worker
  TMxQueue transactionQueue_;
  std::vector<std::unique_ptr<TServerActor>> workers_;
  TMessageReader reader_;
  TMessageWriter writer_;
  TMxQueue controlQueue_;
  TMxTaskPtr controlTask_;
  // Never logged on, so no one can address it: one message per lost
  // domain, the domain in its tag.
  TMxQueue lostDomains_;
  TMxTaskPtr lostDomainTask_;
  uint32_t answerTimeout_ = 2000;
  uint32_t pendingTimeout_ = 25000;
  bool stopped_ = false;
};
