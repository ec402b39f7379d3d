// Built-in procedures on the operand stack itself and on object identity.
#include "script/SLBuiltins.h"

using namespace slops;

namespace {

void Pop(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  // Checks against the same operand count the inline pop of TSLQuickOperands uses, so both paths
  // fail on the same stacks.
  Need(c, s, OperandsOf(TSLInlineOp::kPop));
  Drop(c, 1);
}

void Dup(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  // The result of Copy is pushed above the original, so the stack grows by one.
  TSLRef<TSLObject> copy = Copy(Any(c, s, 0));
  Push(c, copy.get());
}

void Exch(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  Need(c, s, OperandsOf(TSLInlineOp::kExch));
  // The count check comes first; ExchangeTop then swaps the two top entries in place.
  c.OperandStack().Stack()->ExchangeTop();
}

void Index(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  // n counts from the operand just below n itself, so with stack a b c 1 (Count 4) n may be 0..2,
  // and n = 1 reads index 2, which is b.
  const int64_t n = Int(c, s, 0);
  if (n < 0 || n >= c.OperandStack().Count() - 1)
    Fail(s, "index " + std::to_string(n) + " out of range (" + std::to_string(c.OperandStack().Count() - 1) +
                " operands below it)");
  // The copy replaces n, so a b c 1 becomes a b c b.
  TSLRef<TSLObject> copy = Copy(Any(c, s, static_cast<int>(n) + 1));
  Replace(c, 1, copy.get());
}

void Assign(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  // The target lies below the source on the stack, and AssignObject changes the target object
  // itself, so every holder of it sees the new value.
  TSLObject* target = Any(c, s, 1);
  TSLObject* source = Any(c, s, 0);
  if (target == nullptr) Fail(s, "target is nil");
  // "/flag true def flag false assign" would otherwise make every script's
  // true false until the program ends.
  if (target->HasKind(kSLKindConstant)) Fail(s, "target is a constant of the system dictionary");
  target->AssignObject(source);
  // Only the source is dropped; the changed target stays on top.
  Drop(c, 1);
}

void ObjToInt(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  TSLObject* object = Any(c, s, 0);
  if (object == nullptr) Fail(s, "nil has no handle");
  // The handle is the integer that inttoobj turns back into this object through ObjectOfHandle.
  const int64_t handle = c.HandleOf(object);
  ReplaceInt(c, 1, handle);
}

void IntToObj(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  TSLObject* object = c.ObjectOfHandle(Int(c, s, 0));
  // An unknown handle throws a plain Exception rather than a Fail naming the procedure.
  if (object == nullptr) throw Exception("invalid object handle");
  Replace(c, 1, object);
}

}  // namespace

void slbuiltins::RegisterStack(TSLDictionary& system) {
  Define(system, "pop", Pop);
  Define(system, "dup", Dup);
  Define(system, "exch", Exch);
  Define(system, "index", Index);
  Define(system, "assign", Assign);
  Define(system, "objtoint", ObjToInt);
  Define(system, "inttoobj", IntToObj);
}
