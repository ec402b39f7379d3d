// Built-in procedures on numbers and truth values. Integer arithmetic wraps
// in 64 bits (done in uint64_t, never signed overflow); a real result that
// is not finite and a real that does not fit an integer are errors.
#include <cfenv>
#include <cmath>
#include <cstdint>

#include "script/NumberText.h"
#include "script/SLArray.h"
#include "script/SLBuiltins.h"

using namespace slops;

namespace {

// Converting the uint64_t result to int64_t gives its two's complement value, so 2^63 becomes the
// most negative integer.
int64_t Wrap(uint64_t value) { return static_cast<int64_t>(value); }

// Rejects NaN and both infinities, which come from overflow, 0/0 or a domain error such as the
// square root of a negative number.
double Finite(const TSLBuiltinProcedure& s, double value) {
  if (!std::isfinite(value)) Fail(s, "result is not a finite number");
  return value;
}

// Reals that become integers: finite and inside the 64-bit range.
int64_t ToInteger(const TSLBuiltinProcedure& s, double value) {
  // -2^63 is included and 2^63 excluded, because 2^63 - 1 is no double and rounds up to 2^63; the
  // test comes before the cast, which is undefined outside that range.
  if (!std::isfinite(value) || value < -9223372036854775808.0 || value >= 9223372036854775808.0)
    Fail(s, "real value " + sltext::FormatGeneral(value) + " does not fit an integer");
  return static_cast<int64_t>(value);
}

// The right operand of a number operation, whose left is at index 1.
TSLNumber& Right(TSLContextImplementation& c, const TSLBuiltinProcedure& s) { return Number(c, s, 0); }

// add, sub and mul: on two integers as BuiltinSemantics.h computes them
// (so does the run loop), on reals here.
double AddReals(double a, double b) { return a + b; }
double SubReals(double a, double b) { return a - b; }
double MulReals(double a, double b) { return a * b; }

template <int64_t (*integers)(int64_t, int64_t), double (*reals)(double, double)>
void IntLeft(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  // Integer with integer stays integer and wraps; with a real right operand the left is converted
  // and the result is a real checked to be finite, so 2 add 0.5 gives 2.5.
  TSLNumber& right = Right(c, s);
  const int64_t left = Int(c, s, 1);
  if (auto* integer = SLCast<TSLLongint>(&right))
    ReplaceInt(c, 2, integers(left, integer->GetInteger()));
  else
    ReplaceReal(c, 2, Finite(s, reals(static_cast<double>(left), right.GetReal())));
}

template <double (*reals)(double, double)>
void RealLeft(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  // A real left operand makes the result real whatever the right, which GetReal converts.
  const double right = Right(c, s).GetReal();
  ReplaceReal(c, 2, Finite(s, reals(Real(c, s, 1), right)));
}

void AddStrings(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  // The left operand (index 1) comes first: "ab" add "cd" gives "abcd".
  const std::string& right = Str(c, s, 0);
  Replace(c, 2, new TSLString(false, Str(c, s, 1) + right));
}

void AddToArray(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  // Appends the right operand to the array itself and then drops both operands, so add on an array
  // leaves no result.
  Arg<TSLArray>(c, s, 1, "TSLArray").Add(Any(c, s, 0));
  Drop(c, 2);
}

void Div(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  // Always real, even for two integers: 7 div 2 gives 3.5; the zero test also matches -0.0, and
  // Finite still catches overflow such as 1E308 div 1E-10.
  const double right = Right(c, s).GetReal();
  const double left = Number(c, s, 1).GetReal();
  if (right == 0) Fail(s, "division by zero");
  ReplaceReal(c, 2, Finite(s, left / right));
}

void IDiv(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  const int64_t b = Int(c, s, 0), a = Int(c, s, 1);
  if (b == 0) Fail(s, "division by zero");
  // a / -1 overflows int64_t for the most negative integer, so division by -1 is a wrapped
  // negation, which leaves that value unchanged; other quotients truncate toward zero, so -7 idiv
  // 2 is -3.
  ReplaceInt(c, 2, (b == -1) ? Wrap(0 - static_cast<uint64_t>(a)) : a / b);
}

void Mod(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  const int64_t b = Int(c, s, 0), a = Int(c, s, 1);
  if (b == 0) Fail(s, "division by zero");
  // Any integer mod -1 is 0, and computing it would meet the same overflow as idiv; the remainder
  // takes the dividend's sign, so -7 mod 2 is -1.
  ReplaceInt(c, 2, (b == -1) ? 0 : a % b);
}

void NegInt(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  // Negation in uint64_t wraps, so the most negative integer negates to itself.
  ReplaceInt(c, 1, Wrap(0 - static_cast<uint64_t>(Int(c, s, 0))));
}
// Negating a finite real stays finite, so no Finite check is needed.
void NegReal(TSLContextImplementation& c, const TSLBuiltinProcedure& s) { Replace(c, 1, TSLDouble::New(-Real(c, s, 0))); }
void AbsInt(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  const int64_t value = Int(c, s, 0);
  // The same wrap applies: abs of the most negative integer stays negative.
  ReplaceInt(c, 1, value < 0 ? Wrap(0 - static_cast<uint64_t>(value)) : value);
}
void AbsReal(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  ReplaceReal(c, 1, std::fabs(Real(c, s, 0)));
}

void Sqrt(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  // Integers go through GetReal too; a negative operand gives NaN and fails in Finite.
  ReplaceReal(c, 1, Finite(s, std::sqrt(Number(c, s, 0).GetReal())));
}

// Integers stay as they are; reals go through the rounding function.
template <double (*round)(double)>
void RoundReal(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  // Rounding can give a real beyond the 64-bit range, which ToInteger rejects; with Nearest, 2.5
  // round gives 2 and 3.5 gives 4.
  ReplaceInt(c, 1, ToInteger(s, round(Real(c, s, 0))));
}
void KeepInt(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  ReplaceInt(c, 1, Int(c, s, 0));
}
double Ceil(double v) { return std::ceil(v); }
double Floor(double v) { return std::floor(v); }
double Trunc(double v) { return std::trunc(v); }
// Halves to the even neighbour: the default rounding mode.
double Nearest(double v) { return std::nearbyint(v); }

void Power(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  // Both operands are cut to their low 32 bits and sign-extended, so an exponent of 2^32 + 3 acts
  // as 3; a zero or negative exponent skips the loop and gives 1.
  uint64_t base = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(Int(c, s, 1))));
  int64_t exponent = static_cast<int32_t>(Int(c, s, 0));
  // Repeated multiplication, done by squaring: the same wrapped product.
  uint64_t result = 1;
  // Each set exponent bit multiplies in the current square: 3 power 5 (binary 101) takes 3,
  // squares twice to 81, and ends at 3 * 81 = 243.
  while (exponent > 0) {
    if (exponent & 1) result *= base;
    base *= base;
    exponent >>= 1;
  }
  ReplaceInt(c, 2, Wrap(result));
}

void Exp(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  // The left operand is raised to the right: 2 exp 10 gives 1024; a negative base with a
  // fractional exponent gives NaN and fails.
  const double exponent = Real(c, s, 0);
  ReplaceReal(c, 2, Finite(s, std::pow(Real(c, s, 1), exponent)));
}

template <double (*function)(double)>
void RealFunction(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  // ln and the other logarithms give -infinity at 0 and NaN below it, both rejected by Finite.
  ReplaceReal(c, 1, Finite(s, function(Real(c, s, 0))));
}
double Ln(double v) { return std::log(v); }
double Log2(double v) { return std::log2(v); }
double Log10(double v) { return std::log10(v); }
double Sin(double v) { return std::sin(v); }
double Cos(double v) { return std::cos(v); }

void LogX(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  // Both operands must be integers: x is the right one and the base the left, so 2 logx 8 gives 3
  // up to rounding; base 1 divides by log 1 = 0 and fails in Finite.
  const double x = static_cast<double>(Int(c, s, 0));
  const double base = static_cast<double>(Int(c, s, 1));
  ReplaceReal(c, 2, Finite(s, std::log(x) / std::log(base)));
}

void ATan(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  // The left operand is y and the right x, so the quadrant follows both signs; atan2 of finite
  // inputs is finite and goes unchecked.
  const double x = Real(c, s, 0);
  ReplaceReal(c, 2, std::atan2(Real(c, s, 1), x));
}

int64_t ShiftCount(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  const int64_t n = Int(c, s, 0);
  // A negative count fails instead of shifting the other way.
  if (n < 0) Fail(s, "negative shift count " + std::to_string(n));
  return n;
}
void Shl(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  const int64_t n = ShiftCount(c, s);
  const uint64_t value = static_cast<uint64_t>(Int(c, s, 1));
  // Shifting a 64-bit value by 64 or more is undefined in C++, so such counts give 0 directly.
  ReplaceInt(c, 2, n >= 64 ? 0 : Wrap(value << n));
}
void Shr(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  const int64_t n = ShiftCount(c, s);
  const uint64_t value = static_cast<uint64_t>(Int(c, s, 1));
  // The shift works on the unsigned pattern, so it is logical: -1 shr 1 gives 2^63 - 1.
  ReplaceInt(c, 2, n >= 64 ? 0 : Wrap(value >> n));
}

enum class Logic { kAnd, kOr, kXor };
template <Logic op>
void IntLogic(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  const int64_t b = Int(c, s, 0), a = Int(c, s, 1);
  ReplaceInt(c, 2, op == Logic::kAnd ? (a & b) : op == Logic::kOr ? (a | b) : (a ^ b));
}
template <Logic op>
void BoolLogic(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  const bool b = Bool(c, s, 0), a = Bool(c, s, 1);
  // Both operands are read before combining, so there is no short circuit; xor on truth values is
  // inequality.
  ReplaceBool(c, 2, op == Logic::kAnd ? (a && b) : op == Logic::kOr ? (a || b) : (a != b));
}
// Every bit flips: not 0 is -1.
void NotInt(TSLContextImplementation& c, const TSLBuiltinProcedure& s) { Replace(c, 1, TSLLongint::New(~Int(c, s, 0))); }
void NotBool(TSLContextImplementation& c, const TSLBuiltinProcedure& s) { Replace(c, 1, TSLBoolean::New(!Bool(c, s, 0))); }

constexpr auto IsInt = SLIsA<TSLLongint>;
constexpr auto IsReal = SLIsA<TSLDouble>;

}  // namespace

void slbuiltins::RegisterArithmetic(TSLDictionary& system) {
  // Each entry pairs a type test, the operand index it tests and a handler; binary operations
  // choose by the left operand at index 1, so integer add real goes to IntLeft, which then looks
  // at the right.
  DefinePolymorph(system, "add", {{IsInt, 1, IntLeft<AddIntegers, AddReals>}, {IsReal, 1, RealLeft<AddReals>},
                                  {SLIsA<TSLString>, 1, AddStrings}, {SLIsA<TSLArray>, 1, AddToArray}});
  DefinePolymorph(system, "sub", {{IsInt, 1, IntLeft<SubIntegers, SubReals>}, {IsReal, 1, RealLeft<SubReals>}});
  DefinePolymorph(system, "mul", {{IsInt, 1, IntLeft<MulIntegers, MulReals>}, {IsReal, 1, RealLeft<MulReals>}});
  // div and sqrt take either number type with one handler, which converts through GetReal.
  DefinePolymorph(system, "div", {{IsInt, 1, Div}, {IsReal, 1, Div}});
  // idiv, mod, power, logx and the shifts read their operands through Int, so they take integers
  // only.
  Define(system, "idiv", IDiv);
  Define(system, "mod", Mod);
  DefinePolymorph(system, "neg", {{IsInt, 0, NegInt}, {IsReal, 0, NegReal}});
  DefinePolymorph(system, "abs", {{IsInt, 0, AbsInt}, {IsReal, 0, AbsReal}});
  DefinePolymorph(system, "sqrt", {{IsInt, 0, Sqrt}, {IsReal, 0, Sqrt}});
  // ceil, floor, round and trunc leave integers as they are and turn reals into integers.
  DefinePolymorph(system, "ceil", {{IsInt, 0, KeepInt}, {IsReal, 0, RoundReal<Ceil>}});
  DefinePolymorph(system, "floor", {{IsInt, 0, KeepInt}, {IsReal, 0, RoundReal<Floor>}});
  DefinePolymorph(system, "round", {{IsInt, 0, KeepInt}, {IsReal, 0, RoundReal<Nearest>}});
  DefinePolymorph(system, "trunc", {{IsInt, 0, KeepInt}, {IsReal, 0, RoundReal<Trunc>}});
  Define(system, "power", Power);
  Define(system, "exp", Exp);
  Define(system, "ln", RealFunction<Ln>);
  Define(system, "log2", RealFunction<Log2>);
  Define(system, "log10", RealFunction<Log10>);
  Define(system, "logx", LogX);
  Define(system, "sin", RealFunction<Sin>);
  Define(system, "cos", RealFunction<Cos>);
  Define(system, "atan", ATan);
  Define(system, "shl", Shl);
  Define(system, "shr", Shr);
  DefinePolymorph(system, "and", {{IsInt, 1, IntLogic<Logic::kAnd>}, {SLIsA<TSLBoolean>, 1, BoolLogic<Logic::kAnd>}});
  DefinePolymorph(system, "or", {{IsInt, 1, IntLogic<Logic::kOr>}, {SLIsA<TSLBoolean>, 1, BoolLogic<Logic::kOr>}});
  DefinePolymorph(system, "xor", {{IsInt, 1, IntLogic<Logic::kXor>}, {SLIsA<TSLBoolean>, 1, BoolLogic<Logic::kXor>}});
  DefinePolymorph(system, "not", {{IsInt, 0, NotInt}, {SLIsA<TSLBoolean>, 0, NotBool}});
}
