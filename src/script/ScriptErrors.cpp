/*
 * Builds the texts of the script core's exceptions. A syntax error keeps its parts beside the
 * joined text, and the typecast helper both formats and throws.
 */
#include "script/ScriptErrors.h"

ESLSyntaxError::ESLSyntaxError(const std::string& fileName, int64_t line, const std::string& reason)
    : Exception("[" + fileName + ", " + std::to_string(line) + "] Syntax error: " + reason),
      fileName_(fileName),
      line_(line),
      reason_(reason) {}

namespace slerrors {

void RaiseInvalidCast(const std::string& owner, const std::string& operation,
                      const std::string& expected, const std::string& found) {
  throw EInvalidCast(owner + "." + operation + ": invalid typecast (" + found + " is not a " +
                     expected + ")");
}

}  // namespace slerrors
