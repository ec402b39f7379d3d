#pragma once
// The name a new entry of a user-named list gets (recordings, curves, data
// objects): the user's name when it is free, otherwise the first free
// " (2)", " (3)", ... after it. A copy's " (n)" goes before counting again,
// so copying "Curve (2)" gives "Curve (3)", not "Curve (2) (2)".
#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class TTrailingBlanks { Keep, Remove };

// An empty name (also one that is empty once its " (n)" and, when asked,
// its trailing blanks are gone) becomes "Untitled". taken answers whether
// another entry of the list has that name.
std::string UniqueName(std::string_view wanted, const std::function<bool(const std::string&)>& taken,
                       TTrailingBlanks blanks = TTrailingBlanks::Keep);

}  // namespace platform
