// Built-in procedures for the local date and time.
#include <ctime>

#include "script/SLBuiltins.h"

using namespace slops;

namespace {

// strftime returns 0 when the result does not fit in 512 bytes, so an overlong result becomes an
// empty string.
std::string Format(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills the local copy instead of a shared static tm.
  localtime_r(&now, &local);
  char text[512];
  const size_t length = std::strftime(text, sizeof text, format, &local);
  return std::string(text, length);
}

// Two-digit day and month and four-digit year, separated by dots.
void Date(TSLContextImplementation& c, const TSLBuiltinProcedure&) { PushStr(c, Format("%d.%m.%Y")); }
void Time(TSLContextImplementation& c, const TSLBuiltinProcedure&) { PushStr(c, Format("%H:%M:%S")); }

void DateTime(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  const std::string& format = Str(c, s, 0);
  // Formats are capped at 200 bytes; an empty format gives an empty string without calling Format.
  if (format.size() > 200) Fail(s, "format too long");
  Replace(c, 1, new TSLString(false, format.empty() ? std::string() : Format(format.c_str())));
}

}  // namespace

void slbuiltins::RegisterTime(TSLDictionary& system) {
  Define(system, "date", Date);
  Define(system, "time", Time);
  Define(system, "datetime", DateTime);
}
