#pragma once
// The program's exception: misuse and bad input raise it with a text that
// names the class and the operation ("TMxTask.Start: ...", or the fixed texts
// of the task runtime). Windows show the text as it stands.
#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
};
