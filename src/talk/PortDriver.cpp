/*
 * Keeps the slot handlers and an opened flag. SendToSlot checks the state and the slot range
 * before calling the subclass's Send, and Deliver calls the handler attached to the slot.
 */
#include "talk/PortDriver.h"

void TPortDriver::Open(TMxScheduler& scheduler, TThreadManager& threadManager) {
  if (opened_) return;
  scheduler_ = &scheduler;
  threadManager_ = &threadManager;
  // Open empties every slot, so handlers attached before Open are dropped.
  slots_.assign(slotCount_, nullptr);
  opened_ = true;
}

void TPortDriver::Close() {
  if (!opened_) return;
  opened_ = false;
  slots_.clear();
}

uint8_t TPortDriver::AttachSlot(uint8_t slot, SlotHandler handler) {
  if (slot >= slotCount_) return kSlotOutOfRange;
  if (slots_.size() < slotCount_) slots_.resize(slotCount_);
  // Adding a handler over an existing one is refused; an empty handler always clears the slot.
  if (handler && slots_[slot]) return kSlotTaken;
  slots_[slot] = std::move(handler);
  return 0;
}

uint8_t TPortDriver::SendToSlot(uint8_t slot, std::string_view frame) {
  if (!opened_) return kNotOpen;
  if (slot >= slotCount_) return kSlotOutOfRange;
  return Send(slot, frame.substr(0, 255));
}

void TPortDriver::Deliver(uint8_t slot, std::string_view frame) {
  if (slot < slots_.size() && slots_[slot]) slots_[slot](frame);
}
