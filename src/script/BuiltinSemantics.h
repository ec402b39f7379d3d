#pragma once
// What the built-ins that the interpreter also runs on its fast paths mean:
// how many operands each takes, what add, sub and the order comparisons
// answer, in which order if and ifelse check their operands (and so which
// error they meet first), and how a result takes its operands' place. The
// procedures (Proc*.cpp) are made of these functions, and so are the run
// loop's shortcut, its stretches (RunAhead) and the quick operands: a fast
// path only decides whether a case is its own and leaves every other one,
// errors included, to the procedure.
#include <cstdint>
#include <type_traits>

#include "script/SLArray.h"
#include "script/SLRef.h"
#include "script/Scalars.h"

// The built-ins that the run loop does itself for their commonest operands
// (integers, truth values and plain blocks); TSLBuiltinProcedure::InlineOp
// names a procedure's.
enum class TSLInlineOp : uint8_t { kNone, kPop, kDup, kExch, kAdd, kSub, kLt, kLe, kGt, kGe, kIf, kIfElse };

namespace slops {

// The operands the built-in reads: fewer on the stack is its underflow.
constexpr int OperandsOf(TSLInlineOp op) {
  switch (op) {
    case TSLInlineOp::kPop:
    case TSLInlineOp::kDup: return 1;
    case TSLInlineOp::kIfElse: return 3;
    case TSLInlineOp::kNone: return 0;
    default: return 2;
  }
}

// Integer arithmetic wraps in 64 bits: done in uint64_t, never as a signed
// overflow.
inline int64_t AddIntegers(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
inline int64_t SubIntegers(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
inline int64_t MulIntegers(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

// The order comparisons compare numbers as reals, so that 1 and 1.0 are
// equal; with NaN on either side every order is false.
enum class TSLOrder : uint8_t { kLt, kLe, kGt, kGe };
inline bool OrderReals(TSLOrder order, double a, double b) {
  switch (order) {
    case TSLOrder::kLt: return a < b;
    case TSLOrder::kLe: return a <= b;
    case TSLOrder::kGt: return a > b;
    default: return a >= b;
  }
}
inline bool OrderIntegers(TSLOrder order, int64_t a, int64_t b) {
  return OrderReals(order, static_cast<double>(a), static_cast<double>(b));
}
// Strings by their three-way comparison (negative: a before b).
inline bool OrderHolds(TSLOrder order, int threeWay) { return OrderReals(order, threeWay, 0); }

// The fast paths' integer built-ins, by their op.
inline bool IsInlineArithmetic(TSLInlineOp op) { return op == TSLInlineOp::kAdd || op == TSLInlineOp::kSub; }
inline bool IsInlineOrder(TSLInlineOp op) { return op >= TSLInlineOp::kLt && op <= TSLInlineOp::kGe; }
inline int64_t InlineArithmetic(TSLInlineOp op, int64_t a, int64_t b) {
  return op == TSLInlineOp::kAdd ? AddIntegers(a, b) : SubIntegers(a, b);
}
inline bool InlineOrder(TSLInlineOp op, int64_t a, int64_t b) {
  static_assert(static_cast<int>(TSLInlineOp::kGe) - static_cast<int>(TSLInlineOp::kLt) ==
                    static_cast<int>(TSLOrder::kGe) - static_cast<int>(TSLOrder::kLt),
                "the order ops stand in TSLOrder's order");
  return OrderIntegers(static_cast<TSLOrder>(static_cast<int>(op) - static_cast<int>(TSLInlineOp::kLt)), a, b);
}

// What if (withElse false) or ifelse does with its operands, the block(s)
// on top and the condition below them: the block to run, none (a false if),
// or the first operand, in the procedure's order of checks, that is
// missing or of the wrong class. Small enough to come back in registers.
struct TSLBranch {
  enum class Verdict : uint8_t { kNone, kRun, kMissing, kNotABlock, kNotATruth };
  TSLBlock* block = nullptr;  // kRun: a block as the operand's class test takes it (procedures too)
  int place = 0;              // kMissing: the operands needed; otherwise the wrong one's place (0: the top)
  Verdict verdict = Verdict::kNone;
  // The class that the operand at place should have been.
  const char* Expected() const { return verdict == Verdict::kNotABlock ? "TSLBlock" : "TSLBoolean"; }
};
// Of count operands on the stack, blockAt(place) answers the block at that
// place (0: the top) or nullptr for another class, and truthAt(place,
// value) whether a truth value is there.
template <class BlockAt, class TruthAt>
TSLBranch ChooseBranch(bool withElse, int count, BlockAt blockAt, TruthAt truthAt) {
  using Verdict = TSLBranch::Verdict;
  const int needed = OperandsOf(withElse ? TSLInlineOp::kIfElse : TSLInlineOp::kIf);
  TSLBlock* blocks[2] = {nullptr, nullptr};
  for (int i = 0; i < needed - 1; ++i) {
    if (count <= i) return {nullptr, i + 1, Verdict::kMissing};
    if ((blocks[i] = blockAt(i)) == nullptr) return {nullptr, i, Verdict::kNotABlock};
  }
  if (count < needed) return {nullptr, needed, Verdict::kMissing};
  bool condition = false;
  if (!truthAt(needed - 1, condition)) return {nullptr, needed - 1, Verdict::kNotATruth};
  // ifelse: the block below the top runs when the condition holds.
  TSLBlock* chosen = withElse ? blocks[condition ? 1 : 0] : (condition ? blocks[0] : nullptr);
  return {chosen, 0, chosen != nullptr ? Verdict::kRun : Verdict::kNone};
}

// Drops count operands (which the caller has read) and puts a T
// holding value in their place. When the deepest of them is already exactly
// a T that only the stack holds (no other holder, no debug information), it
// takes the value in place instead: nobody can tell the difference, and the
// hot arithmetic of loops allocates nothing.
template <class T, class V>
void ReplaceWith(TSLStack& stack, int count, V value) {
  static_assert(std::is_final_v<T>, "a descendant would lose its class in place");
  TSLObject* deepest = stack.At(count - 1);
  if (deepest != nullptr && deepest->HasKind(TSLKindOf<T>::kBit) && deepest->GetRefCount() == 1 &&
      deepest->GetDbgInfo() == nullptr) {
    auto* reused = static_cast<T*>(deepest);
    if constexpr (std::is_same_v<T, TSLLongint>)
      reused->T::SetInteger(value);
    else if constexpr (std::is_same_v<T, TSLDouble>)
      reused->T::SetReal(value);
    else
      reused->SetValue(value);
    for (int i = 1; i < count; ++i) stack.DropTop();
    return;
  }
  // The stack's own replacement takes up to three; the bound also spares
  // the common case a call to copy the operands it releases.
  if (count <= 3) {
    stack.ReplaceTop(count, T::New(value));
    return;
  }
  TSLRef<TSLObject> result(T::New(value));
  for (int i = 0; i < count; ++i) stack.DropTop();
  stack.Push(result.get());
}
inline void ReplaceInt(TSLStack& stack, int count, int64_t value) { ReplaceWith<TSLLongint>(stack, count, value); }
inline void ReplaceReal(TSLStack& stack, int count, double value) { ReplaceWith<TSLDouble>(stack, count, value); }
inline void ReplaceBool(TSLStack& stack, int count, bool value) { ReplaceWith<TSLBoolean>(stack, count, value); }

}  // namespace slops
