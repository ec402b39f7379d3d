#pragma once
// The text of the exception a call raises, for tests that compare messages.
#include <exception>
#include <string>

namespace testkit {

// "<no error>" when f returns normally.
template <class F>
std::string ErrorOf(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

}  // namespace testkit
