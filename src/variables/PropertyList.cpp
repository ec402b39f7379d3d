/*
 * Converts the property entries' texts into values and keeps the list's name index. The string,
 * integer and float entries each check the text before handing the value to the setter, and a
 * refused text raises an Exception that names the entry. Insert keeps names unique under the map's
 * ordering.
 */
#include "variables/PropertyList.h"

#include <cmath>

#include "runtime/Exception.h"
#include "script/NumberText.h"

void TPropertyItem::NoAccess(const char* what) const {
  throw Exception("Property Access Error for '" + Name + "': no " + what + " access function defined");
}

void TStringProperty::SetText(const std::string& text) {
  // A MaxLength of 0 skips the check; with 8, a text whose size() is 9 is refused before the
  // setter runs.
  if (MaxLength != 0 && text.size() > MaxLength)
    throw Exception("Property Value Error for '" + Name + "': string max size is " + std::to_string(MaxLength) +
                    " characters");
  Write(text);
}

std::string TLongintProperty::GetText() const { return std::to_string(Read()); }

void TLongintProperty::SetText(const std::string& text) {
  const sltext::IntegerParse parsed = sltext::ParseInteger(text);
  if (parsed.status != sltext::ParseStatus::kOk)
    throw Exception("Property Value Error for '" + Name + "': '" + text + "' is not a valid integer");
  Write(parsed.value);
}

std::string TDoubleProperty::GetText() const { return sltext::FormatGeneral(Read()); }

void TDoubleProperty::SetText(const std::string& text) {
  const sltext::RealParse parsed = sltext::ParseReal(text);
  // A text that parses to infinity or NaN is refused as well, so only finite values reach the
  // setter.
  if (parsed.status != sltext::ParseStatus::kOk || !std::isfinite(parsed.value))
    throw Exception("Property Value Error for '" + Name + "': '" + text + "' is not a valid float");
  Write(parsed.value);
}

TPropertyItem* TPropertyList::Find(std::string_view name) const {
  const auto it = names_.find(std::string(name));
  return it == names_.end() ? nullptr : it->second;
}

void TPropertyList::Insert(std::unique_ptr<TPropertyItem> entry) {
  // The check runs before either container changes, so a refused entry leaves both untouched; the
  // map keeps the raw pointer, which stays valid after the unique_ptr moves into entries_.
  if (names_.count(entry->Name) != 0)
    throw Exception("TPropertyList.Add: property with name '" + entry->Name + "' already exists");
  names_.emplace(entry->Name, entry.get());
  entries_.push_back(std::move(entry));
}
