#pragma once
// Small text helpers shared by the image file, the control socket and the
// frame log: numbers as "decimal or 0x hexadecimal", hex byte strings, and
// blank-separated words with double-quoted strings.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace drivesim {

using Bytes = std::vector<uint8_t>;

// "123" or "0x7B"; nothing else (no sign, no trailing text).
std::optional<uint64_t> ParseNumber(std::string_view text);
// A number that must lie in [0, max].
std::optional<uint64_t> ParseNumberUpTo(std::string_view text, uint64_t max);
// A decimal fraction such as "1.5", "-3" or "0x10".
std::optional<double> ParseReal(std::string_view text);
// Unbroken hex digits, an even number of them (empty text gives no bytes).
std::optional<Bytes> ParseHexBytes(std::string_view text);

// "0A 1B FF": upper-case, one blank between bytes.
std::string HexWithBlanks(std::span<const uint8_t> bytes);
// "0A1BFF".
std::string HexDigits(std::span<const uint8_t> bytes);
// value as exactly `digits` upper-case hex digits.
std::string HexNumber(uint64_t value, int digits);

struct WordSplit {
  std::vector<std::string> words;
  std::string error;  // empty when the line was well formed
};
// Splits at blanks and tabs; "double quoted" parts may hold blanks and are
// taken without their quotes, also inside key="value". With stopAtHash a
// '#' outside quotes ends the line.
WordSplit SplitWords(std::string_view line, bool stopAtHash);

// "key=value" → {key, value}; a word without '=' gives nullopt.
std::optional<std::pair<std::string, std::string>> SplitKeyValue(const std::string& word);

}  // namespace drivesim
