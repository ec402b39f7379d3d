/*
 * TDeviceDriver attaches to one port driver slot, sends requests only for the holder of its Lock,
 * and routes each received frame: one whose first byte equals the assigned current command goes to
 * that service's queue, and the rest become notification messages addressed as SetNotification
 * set. Virtual filters let a subclass answer a request or consume a response first; TTalkDevice
 * refuses every command but 0x01 while not online. TTalkDeviceList owns devices indexed by handle.
 */
#include "talk/TalkDevice.h"

#include "app/log/DebugLog.h"
#include "app/log/DebugManager.h"
#include "platform/AsciiText.h"
#include "runtime/Exception.h"
#include "runtime/MxMessage.h"
#include "runtime/MxQueue.h"
#include "talk/PortDriver.h"

TDeviceDriver::TDeviceDriver(TPortDriver* portDriver, TMxQueue& sendQueue, uint8_t slot)
    : slot_(slot), sendQueue_(sendQueue) {
  // A return of 0 counts as attached; otherwise portDriver_ stays null and every SendRequest
  // returns kNotAttached.
  if (portDriver != nullptr && portDriver->AttachSlot(slot, [this](std::string_view f) { Receive(f); }) == 0)
    portDriver_ = portDriver;
}

TDeviceDriver::~TDeviceDriver() {
  // Detaches by installing no handler, only when the attach succeeded.
  if (portDriver_ != nullptr) portDriver_->AttachSlot(slot_, nullptr);
}

void TDeviceDriver::AssignCurrentService(int command, TMxQueue* queue) {
  // One current service at a time, released only by passing the same queue.
  if (currentCommand_ >= 0)
    throw Exception(ClassName() + ".AssignCurrentService: current service is already assigned");
  currentCommand_ = command;
  currentQueue_ = queue;
}

void TDeviceDriver::ReleaseCurrentService(TMxQueue* queue) {
  if (queue != currentQueue_) throw Exception(ClassName() + ".ReleaseCurrentService: wrong current service queue");
  currentCommand_ = -1;
  currentQueue_ = nullptr;
}

void TDeviceDriver::SetNotification(uint16_t node, uint8_t domain, uint8_t tag) {
  notifyNode_ = node;
  notifyDomain_ = domain;
  notifyTag_ = tag;
  notifyEnabled_ = true;
}

uint8_t TDeviceDriver::FilterRequest(std::string_view, bool& handled) {
  handled = false;
  return 0;
}

void TDeviceDriver::FilterResponse(std::string_view, bool& handled) { handled = false; }

uint8_t TDeviceDriver::SendRequest(TMxTask& task, std::string_view request) {
  if (portDriver_ == nullptr) return kNotAttached;
  if (!Lock.IsOwner(task)) return kNotLockOwner;
  bool handled = false;
  const uint8_t filtered = FilterRequest(request, handled);
  // A filtered request is not sent; the filter's value becomes the result.
  if (handled) return filtered;
  // The status polling (second byte 3) would drown everything else.
  if (TrafficLog && !request.empty() && !(request.size() >= 2 && static_cast<uint8_t>(request[1]) == 3))
    TrafficLog(static_cast<uint16_t>(256 + static_cast<uint8_t>(request[0])), "Tx: " + HexBytes(request));
  return portDriver_->SendToSlot(slot_, request);
}

void TDeviceDriver::Receive(std::string_view frame) {
  if (frame.empty()) return;
  if (TrafficLog) TrafficLog(static_cast<uint16_t>(512 + static_cast<uint8_t>(frame[0])), "Rx: " + HexBytes(frame));
  bool handled = false;
  FilterResponse(frame, handled);
  if (handled) return;
  // With no current service currentCommand_ is -1, which no byte equals; a match with a null queue
  // is dropped.
  if (static_cast<uint8_t>(frame[0]) == currentCommand_) {
    if (currentQueue_ != nullptr) {
      TMxMessage* message = MxGetMessage();
      message->SetString(frame);
      currentQueue_->PutMessage(message);
    }
    return;
  }
  // Notifications need SetNotification to have run and the send queue to have a node.
  if (!notifyEnabled_ || sendQueue_.Node() == nullptr) return;
  TMxMessage* message = MxGetMessage();
  message->SetString(frame);
  message->SetAddress(notifyNode_, notifyDomain_, notifyTag_);
  try {
    sendQueue_.Node()->Send(message);
  } catch (const std::exception& e) {
    // The client went away; the message is back in its pool.
    DebugWarning(ClassName() + ": notification not delivered: " + e.what());
  }
}

uint8_t TTalkDevice::FilterRequest(std::string_view request, bool& handled) {
  // Empty requests and command 0x01 pass even offline.
  handled = !request.empty() && static_cast<uint8_t>(request[0]) != 0x01 && !online_;
  return handled ? kNotOnline : 0;
}

uint32_t TTalkDeviceList::Add(std::unique_ptr<TTalkDevice> device) {
  // The handle is the size before the push: the first device gets 0, the second 1.
  const auto handle = static_cast<uint32_t>(devices_.size());
  device->Handle = handle;
  devices_.push_back(std::move(device));
  return handle;
}

TTalkDevice* TTalkDeviceList::Find(uint32_t handle) const {
  // Out-of-range handles give null, and so do slots emptied by Take.
  return handle < devices_.size() ? devices_[handle].get() : nullptr;
}

TTalkDevice* TTalkDeviceList::FindByName(std::string_view name) const {
  for (const auto& d : devices_)
    if (d && platform::AsciiEquals(d->Name(), name)) return d.get();
  return nullptr;
}

std::unique_ptr<TTalkDevice> TTalkDeviceList::Take(uint32_t handle) {
  if (handle >= devices_.size()) return nullptr;
  // The slot is left null rather than erased, so later devices keep their handles.
  return std::move(devices_[handle]);
}
