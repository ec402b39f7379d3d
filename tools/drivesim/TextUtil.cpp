/*
 * Parses the numbers, hex byte strings and quoted words used by the text formats, and formats
 * bytes and values as upper-case hex. Each parser gives nullopt, or an error text, instead of a
 * partial value, so a caller can reject the whole line. The formatters share one digit table and
 * never fail.
 */
#include "TextUtil.h"

#include <cerrno>
#include <cstdlib>

namespace drivesim {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr char kHexUpper[] = "0123456789ABCDEF";

}  // namespace

std::optional<uint64_t> ParseNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  // The prefix needs at least one digit after it. A bare "0x" has size 2, so it skips this branch
  // and then fails in the decimal loop on 'x'.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    // The two prefix characters plus at most 16 digits keep the value within 64 bits, so the hex
    // loop needs no overflow test for each digit.
    if (text.size() > 18) return std::nullopt;
    for (char c : text.substr(2)) {
      const int v = HexValue(c);
      if (v < 0) return std::nullopt;
      value = value * 16 + static_cast<uint64_t>(v);
    }
    return value;
  }
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tests whether value * 10 + digit would exceed UINT64_MAX without computing it. Example: at
    // value 1844674407370955161, digit 5 passes and gives UINT64_MAX, while digit 6 is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<uint64_t> ParseNumberUpTo(std::string_view text, uint64_t max) {
  auto v = ParseNumber(text);
  if (!v || *v > max) return std::nullopt;
  return v;
}

std::optional<double> ParseReal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::string_view rest = text;
  bool negative = false;
  // Takes one leading sign, then tries ParseNumber on the rest, so "-0x10" gives -16 and whole
  // numbers are parsed exactly.
  if (rest[0] == '-' || rest[0] == '+') {
    negative = rest[0] == '-';
    rest.remove_prefix(1);
  }
  if (auto n = ParseNumber(rest)) return negative ? -static_cast<double>(*n) : static_cast<double>(*n);
  // Only plain decimal fractions: digits, one '.', digits.
  bool digits = false, dot = false;
  // Accepts "1.", ".5" and "1.5", but refuses a second '.', exponent letters and a second sign.
  for (char c : rest) {
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !dot) {
      dot = true;
    } else {
      return std::nullopt;
    }
  }
  if (!digits) return std::nullopt;
  const std::string copy(rest);
  const double v = std::strtod(copy.c_str(), nullptr);  // "C" locale: the program never changes it
  return negative ? -v : v;
}

std::optional<Bytes> ParseHexBytes(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  Bytes out;
  out.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = HexValue(text[i]);
    const int lo = HexValue(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  return out;
}

std::string HexWithBlanks(std::span<const uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size() * 3);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += ' ';
    out += kHexUpper[bytes[i] >> 4];
    out += kHexUpper[bytes[i] & 15];
  }
  return out;
}

std::string HexDigits(std::span<const uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    out += kHexUpper[b >> 4];
    out += kHexUpper[b & 15];
  }
  return out;
}

std::string HexNumber(uint64_t value, int digits) {
  // Starts as all '0' and fills from the right. Digits above `digits` are dropped, so
  // HexNumber(0x1234, 2) gives "34".
  std::string out(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i) {
    out[static_cast<size_t>(i)] = kHexUpper[value & 15];
    value >>= 4;
  }
  return out;
}

WordSplit SplitWords(std::string_view line, bool stopAtHash) {
  WordSplit result;
  std::string word;
  bool inWord = false, inQuotes = false;
  for (char c : line) {
    if (inQuotes) {
      if (c == '"') {
        inQuotes = false;
      } else {
        word += c;
      }
      continue;
    }
    // A quote opens a word even if nothing follows, so "" yields an empty word. Quoted text also
    // joins the characters next to it, as in key="a b".
    if (c == '"') {
      inQuotes = true;
      inWord = true;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (inWord) result.words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else if (c == '#' && stopAtHash) {
      break;
    } else {
      word += c;
      inWord = true;
    }
  }
  // On an unterminated quote the words already finished are returned with the error, and the open
  // word is dropped.
  if (inQuotes) {
    result.error = "unterminated quoted string";
    return result;
  }
  if (inWord) result.words.push_back(std::move(word));
  return result;
}

std::optional<std::pair<std::string, std::string>> SplitKeyValue(const std::string& word) {
  const auto eq = word.find('=');
  // A leading '=' would give an empty key, so it is refused. An empty value, as in "key=", is
  // allowed.
  if (eq == std::string::npos || eq == 0) return std::nullopt;
  return std::make_pair(word.substr(0, eq), word.substr(eq + 1));
}

}  // namespace drivesim
