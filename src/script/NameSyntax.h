#pragma once
// The characters of names in object text, shared by the scanners that read
// names and the encoder that checks the names it writes.
namespace slsyntax {

constexpr bool IsDigit(int c) { return c >= '0' && c <= '9'; }
constexpr bool IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// A name, and each segment after "." or ":", starts with one of these.
constexpr bool IsNameStart(int c) { return IsLetter(c) || c == '_'; }
constexpr bool IsNameChar(int c) { return IsNameStart(c) || IsDigit(c); }

}  // namespace slsyntax
