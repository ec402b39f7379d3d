// Built-in procedures that convert between numbers, strings and names, and
// the number bases of cvrs/cvri (2 to 36) and cvrls/cvrli (35, no "O").
#include <cstdint>
#include <string>
#include <string_view>

#include "script/NumberText.h"
#include "script/SLBuiltins.h"

using namespace slops;

namespace {

void CviReal(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  ReplaceInt(c, 1, Arg<TSLDouble>(c, s, 0, "TSLDouble").GetInteger());
}
void CviInt(TSLContextImplementation& c, const TSLBuiltinProcedure& s) { Replace(c, 1, TSLLongint::New(Int(c, s, 0))); }
void CviStr(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  TSLRef<TSLLongint> value(new TSLLongint(false));
  value->SetString(Str(c, s, 0));
  Replace(c, 1, value.get());
}

void CvrReal(TSLContextImplementation& c, const TSLBuiltinProcedure& s) { Replace(c, 1, TSLDouble::New(Real(c, s, 0))); }
void CvrInt(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  // From the low 32 bits taken as a signed value.
  const auto low = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(Int(c, s, 0))));
  ReplaceReal(c, 1, low);
}
void CvrStr(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  TSLRef<TSLDouble> value(new TSLDouble(false));
  value->SetString(Str(c, s, 0));
  Replace(c, 1, value.get());
}

void CvsNumber(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  Replace(c, 1, new TSLString(false, Number(c, s, 0).GetString()));
}
void CvsIdent(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  Replace(c, 1, new TSLString(false, Arg<TSLIdent>(c, s, 0, "TSLIdent").GetName()));
}

void Cvn(TSLContextImplementation& c, const TSLBuiltinProcedure& s) { Replace(c, 1, new TSLIdent(false, Str(c, s, 0))); }

void ChkI(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  ReplaceBool(c, 1, sltext::ParseInteger(Str(c, s, 0)).status == sltext::ParseStatus::kOk);
}
void ChkR(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  ReplaceBool(c, 1, sltext::ParseReal(Str(c, s, 0)).status == sltext::ParseStatus::kOk);
}

constexpr std::string_view kBase36 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// Like kBase36 without the letter O, so it has 35 symbols and cvrls/cvrli count in base 35.
constexpr std::string_view kBase35 = "0123456789ABCDEFGHIJKLMNPQRSTUVWXYZ";

// value in the base of the alphabet's length, "-" before a negative value.
std::string ToDigits(int64_t value, std::string_view alphabet, uint64_t base) {
  // Negating in unsigned arithmetic also gives the magnitude of the smallest int64 value, which
  // has no positive int64 counterpart.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string digits;
  // A do-while is used, so 0 still gives "0". For example, 255 in base 16 gives "FF", and -10 in
  // base 2 gives "-1010".
  do {
    digits.insert(digits.begin(), alphabet[magnitude % base]);
    magnitude /= base;
  } while (magnitude != 0);
  return value < 0 ? "-" + digits : digits;
}

int64_t CheckedBase(int64_t base) {
  // The limits are 2 and 36 because kBase36 has 36 symbols, and ToDigits indexes that alphabet by
  // value % base.
  if (base < 2 || base > 36) throw Exception("IntToStrBaseX: Base must between 2 and 36");
  return base;
}

int Char36ToInt(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'Z') return ch - 'A' + 10;
  // Lower-case letters count the same as upper-case, so cvri reads "ff" and "FF" alike.
  if (ch >= 'a' && ch <= 'z') return ch - 'a' + 10;
  throw Exception("Char36ToInt: Value has to be '0'..'9', 'A'..'Z' or 'a'..'z'");
}

void CvRS(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  // The base is on top and the value below it; the base is checked before the value is read.
  const auto base = static_cast<uint64_t>(CheckedBase(Int(c, s, 0)));
  Replace(c, 2, new TSLString(false, ToDigits(Int(c, s, 1), kBase36, base)));
}

// Digits after an optional "-"; each digit through digitOf, which answers
// -1 for a byte that is no digit here. Wraps in 64 bits.
template <class DigitOf>
int64_t FromDigits(std::string_view text, uint64_t base, DigitOf digitOf, const char* invalidPrefix) {
  // An empty string, or "-" alone, gives 0.
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  uint64_t value = 0;
  for (char ch : text) {
    const int digit = digitOf(ch);
    // A symbol that is valid in the alphabet but not below the base also fails; "9" in base 8
    // throws.
    if (digit < 0 || static_cast<uint64_t>(digit) >= base)
      throw Exception(std::string(invalidPrefix) + ": Invalid char '" + std::string(1, ch) + "' in string");
    // For example, "-ff" in base 16 builds 15, then 255, and returns -255.
    value = value * base + static_cast<uint64_t>(digit);
  }
  return static_cast<int64_t>(negative ? 0 - value : value);
}

void CvRI(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  const auto base = static_cast<uint64_t>(CheckedBase(Int(c, s, 0)));
  // The text is below the base, as in cvrs.
  const int64_t value = FromDigits(Str(c, s, 1), base, Char36ToInt, "StrBaseXToInt");
  ReplaceInt(c, 2, value);
}

void CvRLS(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  Replace(c, 1, new TSLString(false, ToDigits(Int(c, s, 0), kBase35, kBase35.size())));
}

void CvRLI(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  const auto digitOf = [](char ch) {
    // Only the upper-case symbols of kBase35 are accepted, so lower-case letters and "O" throw.
    const size_t at = kBase35.find(ch);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
  };
  const int64_t value = FromDigits(Str(c, s, 0), kBase35.size(), digitOf, "StrChArrToInt");
  ReplaceInt(c, 1, value);
}

}  // namespace

void slbuiltins::RegisterConversions(TSLDictionary& system) {
  DefinePolymorph(system, "cvi", {{SLIsA<TSLDouble>, 0, CviReal}, {SLIsA<TSLLongint>, 0, CviInt}, {SLIsA<TSLString>, 0, CviStr}});
  DefinePolymorph(system, "cvr", {{SLIsA<TSLDouble>, 0, CvrReal}, {SLIsA<TSLLongint>, 0, CvrInt}, {SLIsA<TSLString>, 0, CvrStr}});
  DefinePolymorph(system, "cvs", {{SLIsA<TSLLongint>, 0, CvsNumber}, {SLIsA<TSLDouble>, 0, CvsNumber}, {SLIsA<TSLIdent>, 0, CvsIdent}});
  Define(system, "cvn", Cvn);
  Define(system, "chki", ChkI);
  Define(system, "chkr", ChkR);
  Define(system, "cvrs", CvRS);
  Define(system, "cvri", CvRI);
  Define(system, "cvrls", CvRLS);
  Define(system, "cvrli", CvRLI);
}
