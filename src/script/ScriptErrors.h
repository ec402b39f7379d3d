#pragma once
// The exceptions of the script core. Every text follows the program's
// convention ("TClass.Op: reason"); the classes only let callers tell a
// conversion or typecast failure from other misuse, and let the storage layer
// read the file and line of a syntax error without parsing the text.
#include <cstdint>
#include <string>

#include "runtime/Exception.h"

// A value of the wrong class was given where one class is required (typed
// accessors, AssignObject, record decoding).
class EInvalidCast : public Exception {
 public:
  using Exception::Exception;
};

// A text or number could not be converted (integer and real parsing, real to
// integer conversions out of range).
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A failure while decoding object text, carrying the "[file, line] Syntax
// error: " prefix in its text and the parts separately.
class ESLSyntaxError : public Exception {
 public:
  ESLSyntaxError(const std::string& fileName, int64_t line, const std::string& reason);

  const std::string& FileName() const { return fileName_; }
  int64_t Line() const { return line_; }
  // The failure without the prefix.
  const std::string& Reason() const { return reason_; }

 private:
  std::string fileName_;
  int64_t line_;
  std::string reason_;
};

namespace slerrors {

// "<owner>.<operation>: invalid typecast (<found> is not a <expected>)"; found
// is "nil" for a missing object.
[[noreturn]] void RaiseInvalidCast(const std::string& owner, const std::string& operation,
                                   const std::string& expected, const std::string& found);

}  // namespace slerrors

// Thrown by a built-in procedure for a script-level error: the interpreter
// raises the text as a script exception (a dictionary holding it under
// "Msg"), exactly as raisese would, without counting it as a host error.
class ESLScriptError : public Exception {
 public:
  using Exception::Exception;
};

// A run of a script ended with an error nothing caught. The text is the
// bare message; the context formats it with the script's file and line.
class ESLRuntimeError : public Exception {
 public:
  using Exception::Exception;
};
