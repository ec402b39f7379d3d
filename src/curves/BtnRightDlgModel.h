#pragma once
// What the number dialog asks and keeps, without its window: a caption, a
// question, and a whole number the engineer may set between a minimum and
// a maximum. The spin edit lets any number be typed; leaving it puts a
// number outside the range back to the nearer limit and says why.
#include <optional>
#include <string>

class TBtnRightDlgModel {
 public:
  // A maximum below the minimum is taken as the minimum: nothing can be
  // offered then but the minimum itself.
  TBtnRightDlgModel(std::string caption, std::string text, int minimum, int maximum, int value);

  const std::string& Caption() const { return caption_; }
  const std::string& Text() const { return text_; }
  int Minimum() const { return minimum_; }
  int Maximum() const { return maximum_; }
  int Value() const { return value_; }

  // The spin edit lost the focus showing value: keeps it, or the limit it
  // passed, and answers the message for a value that was out of range.
  std::optional<std::string> Leave(long long value);

 private:
  std::string caption_, text_;
  int minimum_, maximum_, value_;
};
