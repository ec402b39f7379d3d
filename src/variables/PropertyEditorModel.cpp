/*
 * Turns one property list into at most ten display rows and carries the editors' texts back to its
 * entries. Show copies each entry's label, editor kind, split combo choices and read-only flag
 * into a row, then reads all values; Refresh only reads the values again. Set hands a changed text
 * to its entry, under the owner's lock when an owner was given, reports a refusal through OnError
 * and reads every value again. Show, Refresh, SetVisible and Set each end by calling OnChanged.
 */
#include "variables/PropertyEditorModel.h"

#include <exception>

#include "variables/PropertyList.h"
#include "variables/VarItem.h"

namespace {

// Splits at every comma without trimming: "a,,b" gives "a", "" and "b", "a," gives only "a", and
// an empty text gives no items.
std::vector<std::string> SplitItems(const std::string& text) {
  std::vector<std::string> items;
  size_t start = 0;
  for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
    items.push_back(text.substr(start, comma - start));
  if (start < text.size()) items.push_back(text.substr(start));
  return items;
}

}  // namespace

void TPropertyInspectorModel::Changed() {
  if (OnChanged) OnChanged();
}

void TPropertyInspectorModel::Show(TPropertyList* list, IVariableOwner* owner) {
  list_ = list;
  owner_ = owner;
  rows_.clear();
  status_.clear();
  if (list_ != nullptr) {
    status_ = list_->Title;
    // Entries from index kRows on get no row, so ReadValues and Set, which go by rows_, never
    // reach them.
    for (int i = 0; i < list_->Count() && i < kRows; ++i) {
      const TPropertyItem& entry = list_->At(i);
      TPropertyRow row;
      row.Label = entry.Shown();
      row.Kind = entry.EditorKind;
      if (entry.EditorKind == TPropertyItem::kCombo) row.Items = SplitItems(entry.ComboItems);
      row.ReadOnly = entry.ReadOnly;
      rows_.push_back(std::move(row));
    }
  }
  ReadValues();
  Changed();
}

void TPropertyInspectorModel::Refresh() {
  ReadValues();
  Changed();
}

void TPropertyInspectorModel::ReadValues() {
  for (size_t i = 0; i < rows_.size(); ++i) {
    // An entry that cannot be read shows nothing; setting it tells why.
    try {
      // Row i is entry i, because Show built the rows in list order starting at index 0.
      rows_[i].Value = list_->At(static_cast<int>(i)).GetText();
    } catch (const std::exception&) {
      rows_[i].Value.clear();
    }
  }
}

void TPropertyInspectorModel::SetVisible(bool visible) {
  visible_ = visible;
  Changed();
}

bool TPropertyInspectorModel::Set(int row, const std::string& text) {
  // No list or a row out of range counts as taken, so the caller sees no refusal.
  if (list_ == nullptr || row < 0 || row >= static_cast<int>(rows_.size())) return true;
  TPropertyRow& shown = rows_[static_cast<size_t>(row)];
  // Leaving an editor unchanged is no change: an invalid value's empty
  // text must not be entered as a value.
  if (shown.ReadOnly || text == shown.Value) return true;
  bool taken = true;
  try {
    if (owner_ == nullptr) {
      list_->At(row).SetText(text);
    } else {
      TVariableLock lock(*owner_);
      list_->At(row).SetText(text);
    }
  } catch (const std::exception& e) {
    taken = false;
    if (OnError) OnError(e.what());
  }
  // Read again after success and failure alike, so a refused row shows the entry's real value
  // again.
  ReadValues();
  Changed();
  return taken;
}
