/*
 * Strips the wanted name down to a base in this order: trailing blanks (when asked), a copy suffix
 * " (n)", blanks again. An empty base becomes "Untitled". Then it asks taken about the base, base
 * (2), base (3) and so on, and returns the first name that is free.
 */
#include "platform/UniqueName.h"

namespace platform {

namespace {

void DropTrailingBlanks(std::string& name) {
  const size_t last = name.find_last_not_of(' ');
  name.erase(last == std::string::npos ? 0 : last + 1);
}

// " (n)" with at least one decimal digit, nothing else.
void DropCopyNumber(std::string& name) {
  if (name.empty() || name.back() != ')') return;
  const size_t open = name.rfind(" (");
  // Needs " (", at least one character, and only digits up to the closing ")"; "A (x)" and "A ()"
  // are kept as they are.
  if (open != std::string::npos && open + 3 < name.size() &&
      name.find_first_not_of("0123456789", open + 2) == name.size() - 1)
    name.erase(open);
}

}  // namespace

std::string UniqueName(std::string_view wanted, const std::function<bool(const std::string&)>& taken,
                       TTrailingBlanks blanks) {
  std::string base(wanted);
  if (blanks == TTrailingBlanks::Remove) DropTrailingBlanks(base);
  DropCopyNumber(base);
  if (blanks == TTrailingBlanks::Remove) DropTrailingBlanks(base);
  if (base.empty()) base = "Untitled";
  std::string unique = base;
  // For example, "Curve (2)" reduces to "Curve"; if "Curve" and "Curve (2)" are both taken, the
  // result is "Curve (3)".
  for (int n = 2; taken(unique); ++n) unique = base + " (" + std::to_string(n) + ")";
  return unique;
}

}  // namespace platform
