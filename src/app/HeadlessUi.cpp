/*
 * Flattens multi-line text into one stderr line for the headless notifier and debug sink. The
 * notifier ignores the message kind.
 */
#include "app/HeadlessUi.h"

#include <string>

#include "platform/Stderr.h"

std::string OneLine(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      line.push_back(' ');
      // CR LF counts as one break, so "a\r\nb" gives "a b" rather than "a  b".
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line.push_back(c);
    }
  }
  return line;
}

void THeadlessNotifier::Message(std::string_view text, MsgKind) { platform::WriteStderrLine(OneLine(text)); }

void TStderrDebugSink::AppendLine(std::string_view text) { platform::WriteStderrLine(OneLine(text)); }
