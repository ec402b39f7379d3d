#pragma once
// The debug log's filter list, as the filter editor shows and edits it: rows
// of (code, mask, action) read top to bottom, the last matching row with an
// action deciding. Every run starts from the three default rows.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum TFilterAction : uint8_t { faNone = 0, faAllow = 1, faDeny = 2 };

struct TDebugFilter {
  std::string Description;
  uint16_t Code = 0;
  uint16_t Mask = 0;
  uint8_t Action = faNone;
};

class TDebugFilterList {
 public:
  TDebugFilterList();  // the default rows

  // faAllow, faDeny or faNone (no matching row with an action).
  uint8_t Evaluate(uint16_t code) const;

  // The editor's operations; each leaves the selection as the editor shows it.
  void Add(TDebugFilter filter);
  void Insert(TDebugFilter filter);  // before the selected row; needs a selection
  void Edit(TDebugFilter filter);    // replaces the selected row; needs a selection
  void Delete();                     // the selected row; needs a selection
  void Select(std::optional<size_t> row);

  const std::vector<TDebugFilter>& Rows() const { return rows_; }
  std::optional<size_t> Selected() const { return selected_; }

 private:
  std::vector<TDebugFilter> rows_;
  std::optional<size_t> selected_;
};

// How the editor shows a row: "0103", "Deny"; any other action "Unknown".
std::string FilterHex(uint16_t value);
std::string FilterActionText(uint8_t action);
// The filter dialog's reading of a code or mask: hexadecimal digits only, no
// prefix, the low 16 bits kept. Raises "'%s' is not a valid hexadecimal number".
uint16_t ParseFilterHex(std::string_view text);
