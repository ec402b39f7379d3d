#include "talk/CommTestText.h"

#include "platform/AsciiText.h"

std::string CommTestBytes(std::string_view input) {
  std::string bytes;
  int value = 0;
  bool inRun = false;
  // The appended blank ends a run that reaches the end of the text.
  for (size_t i = 0; i <= input.size() && bytes.size() < 255; ++i) {
    const int digit = i < input.size() ? platform::AsciiHexDigit(input[i]) : -1;
    if (digit >= 0) {
      value = ((value << 4) | digit) & 0xFF;
      inRun = true;
    } else if (inRun) {
      bytes.push_back(static_cast<char>(value));
      value = 0;
      inRun = false;
    }
  }
  return bytes;
}
