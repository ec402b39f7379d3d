// Built-in procedures that compare: equality through the values' own IsEqual,
// order over numbers (as reals) or strings (upper-cased, byte by byte).
#include <cmath>
#include <string>

#include "script/SLBuiltins.h"

using namespace slops;

namespace {

// Three-way order of the operands below the top (first) and on top (second).
int Order(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  if (SLCast<TSLNumber>(Any(c, s, 0)) != nullptr) {
    const double second = Number(c, s, 0).GetReal(), first = Number(c, s, 1).GetReal();
    return first < second ? -1 : first > second ? 1 : 0;
  }
  const std::string second = AsciiUpper(Str(c, s, 0)), first = AsciiUpper(Str(c, s, 1));
  const int order = first.compare(second);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// Comparing with NaN is false for every order.
bool HasNaN(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  for (int i = 0; i < 2; ++i)
    if (auto* real = SLCast<TSLDouble>(Any(c, s, i)); real && std::isnan(real->GetReal())) return true;
  return false;
}

template <bool (*accept)(int)>
void Compare(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  const int order = Order(c, s);
  ReplaceBool(c, 2, !HasNaN(c, s) && accept(order));
}
bool Lt(int order) { return order < 0; }
bool Le(int order) { return order <= 0; }
bool Gt(int order) { return order > 0; }
bool Ge(int order) { return order >= 0; }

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
  Define(system, "lt", Compare<Lt>);
  Define(system, "le", Compare<Le>);
  Define(system, "gt", Compare<Gt>);
  Define(system, "ge", Compare<Ge>);
}
