#pragma once
// The talk server's view of a port: a protocol driver with device slots.
// Both drivers carry one device (slot 0). Slot and state errors are result
// codes (128 slot out of range, 129 driver not open, 130 slot taken), never
// exceptions: the talk server turns them into replies.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TMxScheduler;
class TThreadManager;

class TPortDriver {
 public:
  using SlotHandler = std::function<void(std::string_view frame)>;
  static constexpr uint8_t kSlotOutOfRange = 128;
  static constexpr uint8_t kNotOpen = 129;
  static constexpr uint8_t kSlotTaken = 130;

  explicit TPortDriver(uint8_t slotCount) : slotCount_(slotCount) {}
  virtual ~TPortDriver() = default;  // subclasses close themselves
  TPortDriver(const TPortDriver&) = delete;
  TPortDriver& operator=(const TPortDriver&) = delete;

  virtual void Open(TMxScheduler& scheduler, TThreadManager& threadManager);
  virtual void Close();
  // Hands a request to the line; 0 when it went out.
  virtual uint8_t Send(uint8_t slot, std::string_view frame) = 0;

  // True while frames that came from the line are still on their way to the
  // device (half received, or queued for delivery). The next request waits
  // for them, so that an answer the drive sent twice cannot pass for the
  // answer to that request.
  virtual bool ReceivePending() const { return false; }

  // The line's rate for its next open; a driver whose line has a fixed rate
  // keeps to it.
  virtual void SetBaudRate(uint32_t baudRate) { (void)baudRate; }

  uint8_t AttachSlot(uint8_t slot, SlotHandler handler);  // an empty handler detaches
  uint8_t SendToSlot(uint8_t slot, std::string_view frame);
  void Deliver(uint8_t slot, std::string_view frame);
  bool Opened() const { return opened_; }
  uint8_t SlotCount() const { return slotCount_; }

 protected:
  TMxScheduler* scheduler_ = nullptr;
  TThreadManager* threadManager_ = nullptr;

 private:
  const uint8_t slotCount_;
  bool opened_ = false;
  std::vector<SlotHandler> slots_;
};
