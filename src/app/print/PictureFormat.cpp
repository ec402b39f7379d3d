/*
 * Turns a number into text through a picture format. The format is split at unquoted semicolons,
 * and a section is picked by whether the value is negative or rounds to zero. That section is
 * parsed into a TPicture. The magnitude is then printed with snprintf, and its digits are
 * reshaped: padding, trimming, grouping and an exponent. Prefix, suffix and sign are added last.
 */
#include "app/print/PictureFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// One section of a format taken apart: the text around the digits and
// what the placeholders ask for.
struct TPicture {
  std::string Prefix, Suffix;
  int IntDigits = 0;   // placeholders before the point
  int MinInt = 0;      // of them from the first "0" on
  int FracDigits = 0;  // placeholders after the point
  int MinFrac = 0;     // up to the last "0" after the point
  bool Grouped = false;
  bool Exponent = false;
  bool ExponentPlus = false;  // "E+": the sign of a positive exponent shown too
  int ExponentDigits = 0;
  bool Empty = true;  // no placeholder at all
};

// A semicolon inside quotes does not split, and an unclosed quote runs to the end of the format.
// "a;b;" gives three sections, the last one empty.
std::vector<std::string_view> Sections(std::string_view format) {
  std::vector<std::string_view> sections;
  size_t start = 0;
  char quote = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';') {
      sections.push_back(format.substr(start, i - start));
      start = i + 1;
    }
  }
  sections.push_back(format.substr(start));
  return sections;
}

TPicture Parse(std::string_view section) {
  TPicture p;
  bool afterPoint = false;
  bool digitsSeen = false;
  bool digitsDone = false;
  // Literal text before the first placeholder or point becomes the prefix; text after it becomes
  // the suffix.
  const auto text = [&](char c) { (digitsSeen ? p.Suffix : p.Prefix) += c; };
  for (size_t i = 0; i < section.size(); ++i) {
    const char c = section[i];
    if (c == '\'' || c == '"') {
      const size_t end = section.find(c, i + 1);
      // For an unclosed quote, the quoted text is everything to the end of the section.
      const std::string_view quoted = section.substr(i + 1, end == std::string_view::npos ? end : end - i - 1);
      for (char q : quoted) text(q);
      if (end == std::string_view::npos) break;
      i = end;
    } else if (!digitsDone && (c == '0' || c == '#')) {
      digitsSeen = true;
      p.Empty = false;
      if (afterPoint) {
        ++p.FracDigits;
        // MinFrac is the position of the last "0", so "0.#0" requires both fraction digits.
        if (c == '0') p.MinFrac = p.FracDigits;
      } else {
        ++p.IntDigits;
        // Once a "0" has been seen, every later integer placeholder counts as required: "#0#"
        // gives MinInt 2.
        if (c == '0' || p.MinInt > 0) ++p.MinInt;
      }
    } else if (!digitsDone && c == '.' && !afterPoint) {
      afterPoint = true;
      digitsSeen = true;
      p.Empty = false;
    } else if (!digitsDone && c == ',' && !afterPoint) {
      // A comma anywhere before the point turns grouping on; its position does not matter.
      p.Grouped = true;
    } else if (!digitsDone && digitsSeen && (c == 'E' || c == 'e') && i + 1 < section.size() &&
               (section[i + 1] == '+' || section[i + 1] == '-')) {
      p.Exponent = true;
      p.ExponentPlus = section[i + 1] == '+';
      // This skips the "E" and its sign. At most four "0"s are counted as exponent digits, and any
      // further zero falls into the suffix, since digitsDone is set.
      i += 2;
      while (i < section.size() && section[i] == '0' && p.ExponentDigits < 4) ++p.ExponentDigits, ++i;
      // This steps back onto the last consumed character, because the loop's ++i follows.
      --i;
      digitsDone = true;
    } else {
      // The first literal after the digits ends placeholder scanning, so in "0 kV 0" the suffix is
      // " kV 0".
      if (digitsSeen) digitsDone = true;
      text(c);
    }
  }
  return p;
}

std::string Grouped(const std::string& digits) {
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each group of three counted from the right: "1234567" becomes
    // "1,234,567".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// magnitude >= 0, already rounded to p.FracDigits places by the caller's
// printf; intText and fracText are its digits.
std::string Digits(const TPicture& p, std::string intText, std::string fracText) {
  // A lone "0" integer part is dropped, so "#.00" shows 0.5 as ".50"; MinInt pads zeros back where
  // the format asks for them.
  if (intText == "0") intText.clear();
  while (static_cast<int>(intText.size()) < p.MinInt) intText.insert(intText.begin(), '0');
  while (static_cast<int>(fracText.size()) > p.MinFrac && fracText.back() == '0') fracText.pop_back();
  std::string out = p.Grouped ? Grouped(intText) : intText;
  if (!fracText.empty()) out += "." + fracText;
  return out;
}

std::string Plain(const TPicture& p, double magnitude) {
  char buffer[400];
  // "%.*f" rounds to FracDigits places; Digits then trims optional trailing zeros down to MinFrac.
  std::snprintf(buffer, sizeof buffer, "%.*f", p.FracDigits, magnitude);
  const std::string text = buffer;
  const size_t point = text.find('.');
  // With FracDigits 0, printf writes no point at all.
  if (point == std::string::npos) return Digits(p, text, "");
  return Digits(p, text.substr(0, point), text.substr(point + 1));
}

std::string Scientific(const TPicture& p, double magnitude) {
  char buffer[64];
  // For example, 12345 with "0.00E+00" prints "1.23e+04", which gives the mantissa "1.23", the
  // exponent 4 and the result "1.23E+04".
  std::snprintf(buffer, sizeof buffer, "%.*e", p.FracDigits, magnitude);
  const std::string text = buffer;
  const size_t e = text.find('e');
  const std::string mantissa = text.substr(0, e);
  const int exponent = std::stoi(text.substr(e + 1));
  const size_t point = mantissa.find('.');
  TPicture one = p;
  // This is always 1, so the mantissa keeps exactly its one leading digit, and a zero mantissa
  // still shows "0".
  one.MinInt = std::max(1, p.MinInt > 0 ? 1 : 0);
  std::string out = point == std::string::npos ? Digits(one, mantissa, "")
                                               : Digits(one, mantissa.substr(0, point), mantissa.substr(point + 1));
  // The exponent's magnitude is zero-padded to ExponentDigits; its sign is written separately.
  std::string power = std::to_string(std::abs(exponent));
  while (static_cast<int>(power.size()) < p.ExponentDigits) power.insert(power.begin(), '0');
  out += 'E';
  if (exponent < 0) out += '-';
  else if (p.ExponentPlus) out += '+';
  return out + power;
}

bool RoundsToZero(const TPicture& p, double magnitude) {
  // With an exponent, only an exact zero counts as zero.
  if (p.Exponent) return magnitude == 0;
  char buffer[400];
  // The test uses the printed form, so -0.004 with "0.00" counts as zero: it gets no minus sign
  // and takes the zero section.
  std::snprintf(buffer, sizeof buffer, "%.*f", p.FracDigits, magnitude);
  for (const char* c = buffer; *c != 0; ++c)
    if (*c >= '1' && *c <= '9') return false;
  return true;
}

}  // namespace

std::string FormatPicture(double value, std::string_view format) {
  // Non-finite values ignore the format entirely.
  if (!std::isfinite(value)) return std::isnan(value) ? "NAN" : value > 0 ? "INF" : "-INF";
  if (format.empty()) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
  }
  const std::vector<std::string_view> sections = Sections(format);
  TPicture p = Parse(sections[0]);
  const double magnitude = std::fabs(value);
  bool sign = value < 0 && !RoundsToZero(p, magnitude);
  // The zero section takes precedence over the negative one, but only when it is present and not
  // empty.
  if (RoundsToZero(p, magnitude) && sections.size() > 2 && !sections[2].empty()) {
    p = Parse(sections[2]);
    sign = false;
  } else if (value < 0 && sections.size() > 1 && !sections[1].empty()) {
    // The negative section writes its own sign, as "(0)" does.
    p = Parse(sections[1]);
    sign = false;
  }
  // A section without placeholders shows only its text, never the value.
  if (p.Empty) return p.Prefix + p.Suffix;
  const std::string number = p.Exponent ? Scientific(p, magnitude) : Plain(p, magnitude);
  // The minus sign stands before the prefix.
  return (sign ? "-" : "") + p.Prefix + number + p.Suffix;
}
