#pragma once
// The top of a context's operand stack while the run loop goes through a
// stretch of plain steps (TSLContextImplementation::RunAhead): entries above
// the stack itself, where the integers and truth values those steps compute
// stay plain values. Such a value becomes an object only when the entries
// go back onto the stack: no script has seen it before, so it has no
// identity to keep, and most never need an object at all. Objects taken
// from the stack or pushed as literals keep theirs.
#include <cstdint>

#include "script/BuiltinSemantics.h"
#include "script/SLArray.h"
#include "script/Scalars.h"

class TSLQuickOperands {
 public:
  // Room for the entries pushed here, and below them for those taken from
  // the stack, which then need not move the others.
  static constexpr int kPushRoom = 32;
  static constexpr int kTakeRoom = 16;

  explicit TSLQuickOperands(TSLStack& stack) : stack_(stack), stackCount_(stack.GetCount()) {}
  // Puts the entries back onto the stack.
  ~TSLQuickOperands() { Flush(); }
  TSLQuickOperands(const TSLQuickOperands&) = delete;
  TSLQuickOperands& operator=(const TSLQuickOperands&) = delete;

  // The operands on the stack and here together.
  int Depth() const { return top_ - base_ + stackCount_; }
  bool Full() const { return top_ == kTakeRoom + kPushRoom; }

  // Literals keep their object (the stack holds it as Step would push it).
  void PushObject(TSLObject* object) {
    if (object != nullptr) object->Retain();
    Slot& slot = slots_[top_++];
    slot.kind = Kind::kObject;
    slot.object = object;
  }

  // The built-ins that work here: pop, dup, exch, and add, sub and the
  // order comparisons on integers, with the results BuiltinSemantics.h
  // defines. False (nothing changed) for any other case, errors included,
  // which the procedure itself then meets.
  bool Run(TSLInlineOp op) {
    using Op = TSLInlineOp;
    switch (op) {
      case Op::kPop:
        if (!Hold(slops::OperandsOf(Op::kPop))) return false;
        Drop(1);
        return true;
      case Op::kExch:
        if (!Hold(slops::OperandsOf(Op::kExch))) return false;
        std::swap(slots_[top_ - 1], slots_[top_ - 2]);
        return true;
      case Op::kDup: {
        int64_t value = 0;
        if (Full() || !Hold(slops::OperandsOf(Op::kDup)) || !IntegerAt(0, value)) return false;
        Slot& slot = slots_[top_++];
        slot.kind = Kind::kInteger;
        slot.integer = value;
        return true;
      }
      case Op::kAdd:
      case Op::kSub:
      case Op::kLt:
      case Op::kLe:
      case Op::kGt:
      case Op::kGe:
        return Binary(op);
      default:
        return false;
    }
  }

  // if (withElse false) and ifelse: the plain block to run when the
  // condition and blocks pass the procedure's check, nullptr for a false if
  // (which has nothing to run); false when they do not, or when the block
  // to run is a procedure's. The operands stay for Drop, so that the block
  // is held until its tokenizer holds it.
  bool Choose(bool withElse, TSLBlock*& chosen) {
    if (!Hold(slops::OperandsOf(withElse ? TSLInlineOp::kIfElse : TSLInlineOp::kIf))) return false;
    const slops::TSLBranch branch = slops::ChooseBranch(
        withElse, top_ - base_,
        [this](int index) -> TSLBlock* {
          const Slot& slot = slots_[top_ - 1 - index];
          if (slot.kind != Kind::kObject || slot.object == nullptr || !slot.object->HasKind(kSLKindBlock))
            return nullptr;
          return static_cast<TSLBlock*>(slot.object);
        },
        [this](int index, bool& value) { return BooleanAt(index, value); });
    if (branch.verdict == slops::TSLBranch::Verdict::kNone) {
      chosen = nullptr;
      return true;
    }
    if (branch.verdict != slops::TSLBranch::Verdict::kRun || branch.block->HasKind(kSLKindProcedure)) return false;
    chosen = branch.block;
    return true;
  }

  // Removes the top count entries (held here).
  void Drop(int count) {
    for (; count > 0; --count) {
      Slot& slot = slots_[--top_];
      if (slot.kind == Kind::kObject && slot.object != nullptr) slot.object->Release();
    }
  }

  // Puts every entry back onto the stack, values as new objects.
  void Flush();

 private:
  enum class Kind : uint8_t { kObject, kInteger, kBoolean };
  struct Slot {
    Kind kind;
    union {
      TSLObject* object;  // held: one reference
      int64_t integer;
      bool boolean;
    };
  };

  // Brings the top count operands here, taking them from the stack as far
  // as needed; false when there are not so many.
  bool Hold(int count) {
    if (top_ - base_ >= count) return true;
    return Take(count - (top_ - base_));
  }
  bool Take(int count);
  // The entry count below the top (0: the top), held here.
  bool IntegerAt(int index, int64_t& value) const {
    const Slot& slot = slots_[top_ - 1 - index];
    if (slot.kind == Kind::kInteger) {
      value = slot.integer;
      return true;
    }
    if (slot.kind != Kind::kObject || slot.object == nullptr || !slot.object->HasKind(kSLKindLongint)) return false;
    value = static_cast<const TSLLongint*>(slot.object)->GetInteger();
    return true;
  }
  bool BooleanAt(int index, bool& value) const {
    const Slot& slot = slots_[top_ - 1 - index];
    if (slot.kind == Kind::kBoolean) {
      value = slot.boolean;
      return true;
    }
    if (slot.kind != Kind::kObject || slot.object == nullptr || !slot.object->HasKind(kSLKindBoolean)) return false;
    value = static_cast<const TSLBoolean*>(slot.object)->GetValue();
    return true;
  }
  // add, sub and the order comparisons, which all take two operands.
  bool Binary(TSLInlineOp op) {
    int64_t a = 0, b = 0;
    if (!Hold(slops::OperandsOf(TSLInlineOp::kAdd)) || !IntegerAt(1, a) || !IntegerAt(0, b)) return false;
    Drop(2);
    Slot& slot = slots_[top_++];
    if (slops::IsInlineArithmetic(op)) {
      slot.kind = Kind::kInteger;
      slot.integer = slops::InlineArithmetic(op, a, b);
    } else {
      slot.kind = Kind::kBoolean;
      slot.boolean = slops::InlineOrder(op, a, b);
    }
    return true;
  }
  TSLStack& stack_;
  // The stack's count, which only Take and Flush change while this exists.
  int stackCount_;
  // The entries here are slots_[base_] (the deepest) to slots_[top_ - 1].
  int base_ = kTakeRoom;
  int top_ = kTakeRoom;
  Slot slots_[kTakeRoom + kPushRoom];
};
