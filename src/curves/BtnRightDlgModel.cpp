/*
 * Holds the number dialog's texts and a value kept within minimum..maximum, both on construction
 * and each time Leave reports what the spin edit shows.
 */
#include "curves/BtnRightDlgModel.h"

#include <algorithm>

TBtnRightDlgModel::TBtnRightDlgModel(std::string caption, std::string text, int minimum, int maximum, int value)
    : caption_(std::move(caption)),
      text_(std::move(text)),
      minimum_(minimum),
      maximum_(std::max(minimum, maximum)),
      value_(std::clamp(value, minimum_, maximum_)) {}

// With limits 0..10, leaving 12 keeps 10 and returns "Value is too large. Max value is 10". The
// cast to int happens only once the value is known to lie within the int limits.
std::optional<std::string> TBtnRightDlgModel::Leave(long long value) {
  if (value > maximum_) {
    value_ = maximum_;
    return "Value is too large. Max value is " + std::to_string(maximum_);
  }
  if (value < minimum_) {
    value_ = minimum_;
    return "Value is too small. Min value is " + std::to_string(minimum_);
  }
  value_ = static_cast<int>(value);
  return std::nullopt;
}
