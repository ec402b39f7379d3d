/*
 * Holds the debug filter rows and the editor's selection, evaluates a message code against the
 * rows, and formats and parses the hexadecimal text the editor shows.
 */
#include "app/log/DebugFilter.h"

#include <cstdio>

#include "runtime/Exception.h"

TDebugFilterList::TDebugFilterList()
    : rows_{{"allow all debug messages", 0x0000, 0x0000, faAllow},
            {"deny status request", 0x0103, 0xFFFF, faDeny},
            {"deny status response", 0x0203, 0xFFFF, faDeny}} {}

uint8_t TDebugFilterList::Evaluate(uint16_t code) const {
  uint8_t result = faNone;
  for (const TDebugFilter& row : rows_)
    if ((code & row.Mask) == (row.Code & row.Mask) && row.Action != faNone) result = row.Action;
  return result;
}

void TDebugFilterList::Add(TDebugFilter filter) {
  rows_.push_back(std::move(filter));
  // The added row becomes the selected one.
  selected_ = rows_.size() - 1;
}

void TDebugFilterList::Insert(TDebugFilter filter) {
  if (!selected_) return;
  // The selection keeps its index, which now holds the inserted row.
  rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(*selected_), std::move(filter));
}

void TDebugFilterList::Edit(TDebugFilter filter) {
  if (selected_) rows_[*selected_] = std::move(filter);
}

void TDebugFilterList::Delete() {
  if (!selected_) return;
  const size_t row = *selected_;
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(row));
  if (rows_.empty())
    selected_.reset();
  else
    selected_ = row < rows_.size() ? row : rows_.size() - 1;
}

void TDebugFilterList::Select(std::optional<size_t> row) {
  // An out-of-range row, like nullopt, clears the selection.
  selected_ = row && *row < rows_.size() ? row : std::nullopt;
}

std::string FilterHex(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

std::string FilterActionText(uint8_t action) {
  switch (action) {
    case faNone:
      return "None";
    case faAllow:
      return "Allow";
    case faDeny:
      return "Deny";
    default:
      return "Unknown";
  }
}

uint16_t ParseFilterHex(std::string_view text) {
  if (text.empty()) throw Exception("'' is not a valid hexadecimal number");
  uint64_t value = 0;
  for (const char c : text) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      throw Exception("'" + std::string(text) + "' is not a valid hexadecimal number");
    // Only the last four digits decide the result. Example: "12345" gives 0x2345.
    value = ((value << 4) | static_cast<uint64_t>(digit)) & 0xFFFFFFFFull;  // low bits are all that count
  }
  return static_cast<uint16_t>(value & 0xFFFF);
}
