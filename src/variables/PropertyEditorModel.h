#pragma once
// What the property inspector ("Property Editor") shows and does, without
// its window: the entries of one property list as ten rows of a label and
// an editor, the list's title as its status, and setting an entry from the
// editor's text. The variable list decides which list it shows and takes
// it away before the object behind it goes.
#include <functional>
#include <string>
#include <vector>

class IVariableOwner;
class TPropertyList;

struct TPropertyRow {
  std::string Label;  // the entry's label, or its name
  std::string Value;
  std::string Kind;                // "EDIT" or "COMBO"
  std::vector<std::string> Items;  // a "COMBO"'s choices
  bool ReadOnly = false;
};

class TPropertyInspectorModel {
 public:
  static constexpr int kRows = 10;

  TPropertyInspectorModel() = default;
  TPropertyInspectorModel(const TPropertyInspectorModel&) = delete;
  TPropertyInspectorModel& operator=(const TPropertyInspectorModel&) = delete;

  // The entries of list, changed under owner's lock; nullptr shows nothing.
  void Show(TPropertyList* list, IVariableOwner* owner);
  TPropertyList* List() const { return list_; }
  // The values again (the object changed).
  void Refresh();

  // At most kRows: entries beyond them have no row.
  const std::vector<TPropertyRow>& Rows() const { return rows_; }
  const std::string& Status() const { return status_; }
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);

  // The editor of row left with text: the entry takes it unless it is the
  // shown value or the row is read-only. A refused text is told through
  // OnError; either way the row shows the entry's value afterwards. False
  // when the entry refused it.
  bool Set(int row, const std::string& text);

  std::function<void()> OnChanged;
  std::function<void(const std::string& text)> OnError;

 private:
  void Changed();
  void ReadValues();

  TPropertyList* list_ = nullptr;
  IVariableOwner* owner_ = nullptr;
  std::vector<TPropertyRow> rows_;
  std::string status_;
  bool visible_ = false;
};
