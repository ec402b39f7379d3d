#pragma once
// A script value read where one class is required (an entry of a table
// read from a file): the value as that class, or the invalid-cast error of
// the reader naming the class found.
#include <string>

#include "script/SLObject.h"
#include "script/ScriptErrors.h"

namespace slerrors {

template <class T>
T& CastOrRaise(TSLObject* object, const std::string& owner, const std::string& operation, const char* expected) {
  auto* typed = dynamic_cast<T*>(object);
  if (typed == nullptr) RaiseInvalidCast(owner, operation, expected, SLClassName(object));
  return *typed;
}

}  // namespace slerrors
