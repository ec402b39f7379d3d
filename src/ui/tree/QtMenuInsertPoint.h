#pragma once
// A hidden placeholder action in a QMenu ("_FormList", "_ViewList") where a
// menu list shows its entries, each as an action right after it. A click on
// one goes to the list. The menu owns the actions; the point takes them out
// again when the list releases it.
#include <QAction>
#include <QMenu>
#include <QPointer>
#include <functional>
#include <map>

#include "app/model/MenuList.h"

class TQtMenuInsertPoint final : public IMenuInsertPoint {
 public:
  // Makes the hidden placeholder, named name, at the end of menu.
  TQtMenuInsertPoint(QMenu& menu, const QString& name);
  ~TQtMenuInsertPoint() override;
  TQtMenuInsertPoint(const TQtMenuInsertPoint&) = delete;
  TQtMenuInsertPoint& operator=(const TQtMenuInsertPoint&) = delete;

  QAction& Placeholder() const { return *placeholder_; }
  // The list whose entries this point shows; set it before attaching.
  void SetList(TMenuList* list) { list_ = list; }
  // Whether an entry can be chosen here (a tool window this program lacks
  // shows greyed); unset: every entry.
  std::function<bool(const TMenuListItem& item)> Available;

  void InsertItem(int offset, TMenuListItem& item) override;
  void RemoveItem(TMenuListItem& item) override;
  void CaptionChanged(TMenuListItem& item) override;

 private:
  QPointer<QMenu> menu_;
  QAction* placeholder_;
  TMenuList* list_ = nullptr;
  std::map<TMenuListItem*, QPointer<QAction>> actions_;
};
