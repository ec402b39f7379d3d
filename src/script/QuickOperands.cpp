#include "script/QuickOperands.h"

bool TSLQuickOperands::Take(int count) {
  if (top_ == base_) base_ = top_ = kTakeRoom;
  if (count > base_ || stackCount_ < count) return false;
  // The stack's references become ours, its top the highest of the slots.
  for (int i = 0; i < count; ++i) {
    Slot& slot = slots_[--base_];
    slot.kind = Kind::kObject;
    slot.object = stack_.TakeTop();
  }
  stackCount_ -= count;
  return true;
}

void TSLQuickOperands::Flush() {
  int next = base_;
  try {
    for (; next < top_; ++next) {
      Slot& slot = slots_[next];
      if (slot.kind == Kind::kInteger)
        stack_.Push(TSLLongint::New(slot.integer));
      else if (slot.kind == Kind::kBoolean)
        stack_.Push(TSLBoolean::New(slot.boolean));
      else
        stack_.PushOwned(slot.object);
    }
  } catch (...) {
    // Out of memory: what could not go back is lost, but nothing leaks.
    for (; next < top_; ++next)
      if (slots_[next].kind == Kind::kObject && slots_[next].object != nullptr) slots_[next].object->Release();
  }
  base_ = top_ = kTakeRoom;
  stackCount_ = stack_.GetCount();
}
