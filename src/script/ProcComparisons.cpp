// Built-in procedures that compare: equality through the values' own IsEqual,
// order over numbers (as reals) or strings (upper-cased, byte by byte).
#include <string>

#include "script/SLBuiltins.h"

using namespace slops;

namespace {

// The operand below the top (first) against the one on top (second):
// numbers as BuiltinSemantics.h orders them (so does the run loop), strings
// by their three-way comparison.
template <TSLOrder order>
void Compare(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  if (SLCast<TSLNumber>(Any(c, s, 0)) != nullptr) {
    const double second = Number(c, s, 0).GetReal(), first = Number(c, s, 1).GetReal();
    ReplaceBool(c, 2, OrderReals(order, first, second));
    return;
  }
  const std::string second = AsciiUpper(Str(c, s, 0)), first = AsciiUpper(Str(c, s, 1));
  ReplaceBool(c, 2, OrderHolds(order, first.compare(second)));
}

bool TopEqualsOther(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  Need(c, s, 2);
  const TSLObject* top = Any(c, s, 0);
  const TSLObject* other = Any(c, s, 1);
  if (top == nullptr) return other == nullptr;
  return top->IsEqual(other);
}
void Eq(TSLContextImplementation& c, const TSLBuiltinProcedure& s) { Replace(c, 2, TSLBoolean::New(TopEqualsOther(c, s))); }
void Ne(TSLContextImplementation& c, const TSLBuiltinProcedure& s) { Replace(c, 2, TSLBoolean::New(!TopEqualsOther(c, s))); }

}  // namespace

void slbuiltins::RegisterComparisons(TSLDictionary& system) {
  Define(system, "eq", Eq);
  Define(system, "ne", Ne);
  Define(system, "lt", Compare<TSLOrder::kLt>);
  Define(system, "le", Compare<TSLOrder::kLe>);
  Define(system, "gt", Compare<TSLOrder::kGt>);
  Define(system, "ge", Compare<TSLOrder::kGe>);
}
