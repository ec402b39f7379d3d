#pragma once
// A general-purpose serial channel for scripts ("Comm") and the serial test
// window: receives into a caller's buffer until a stop character, a member of
// a stop set, or a byte count, and announces the end through OnReceiveDone.
// Bytes that arrive while no receive is armed stay in the line's queue.
// Made by the comm port manager, which owns the "CommPortManager" thread.
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "runtime/ThreadManager.h"
#include "talk/CommPort.h"

enum TStopMode : uint8_t { smNone = 0, smStopChar = 1, smStopSet = 2, smByteCount = 3 };

class TCommDriver {
 public:
  using StopSet = std::bitset<256>;

  // Raises "Internal Error: ThreadManager not assigned" without a manager.
  explicit TCommDriver(TThreadManager* threadManager);
  ~TCommDriver();
  TCommDriver(const TCommDriver&) = delete;
  TCommDriver& operator=(const TCommDriver&) = delete;

  void Open();
  void Close();
  bool IsOpen() const { return port_.IsOpen(); }

  // Raise "TCommDriver: configuration not allowed when port is open" while open.
  const std::string& PortName() const { return port_.PortName; }
  void SetPortName(const std::string& name);
  void SetBaudRate(uint32_t baudRate);

  void ReceiveToStop(uint8_t* buffer, uint8_t stopChar, uint32_t maxCount);
  void ReceiveCount(uint8_t* buffer, uint32_t count);
  void CancelReceive();
  void Arm(uint8_t* buffer, uint32_t maxCount, uint8_t stopMode, const StopSet& stopSet, uint8_t stopChar);
  void SendBuffer(const void* data, size_t count) { port_.SendBuffer(data, count); }

  uint32_t Count() const;
  bool Done() const;
  uint8_t LastStop() const;
  TCommPort& Port() { return port_; }

  // Called when an armed receive ends, on the "CommPortManager" thread (or
  // on the caller's thread when it ends at once).
  std::function<void(TCommDriver&)> OnReceiveDone;

 private:
  void OnByte(std::string_view chunk, bool& paused);
  void ProcessPending();
  void Complete(uint8_t stopByte);

  TCommPort port_;
  TThreadManager* threadManager_;
  mutable std::recursive_mutex lock_;
  uint8_t* buffer_ = nullptr;
  uint32_t count_ = 0;
  uint32_t maxCount_ = 0;
  bool storing_ = false;
  bool done_ = true;
  bool pendingValid_ = false;
  uint8_t pendingByte_ = 0;
  uint8_t stopMode_ = smNone;
  uint8_t stopChar_ = 0;
  StopSet stopSet_;
  uint8_t lastStop_ = 0;
};

class TCommPortManager {
 public:
  TCommPortManager() : threads_("CommPortManager", "TCommPortManager") {}
  // A new channel on the manager's thread; the caller owns it.
  std::unique_ptr<TCommDriver> NewDriver() { return std::make_unique<TCommDriver>(&threads_); }
  TThreadManager& ThreadManager() { return threads_; }
  void Stop() { threads_.Stop(); }

 private:
  TThreadManager threads_;
};
