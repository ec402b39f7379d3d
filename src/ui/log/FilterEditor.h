#pragma once
// The debug filter editor ("Debug Filter"): the filter list with the columns
// "Description", "Code", "Mask", "Action" and the actions Add, Insert, Edit,
// Delete. The list itself (and its evaluation) lives in the debug manager.
#include <QDialog>
#include <functional>
#include <string>
#include <QWidget>

class QAction;
class QButtonGroup;
class QLineEdit;
class QTreeWidget;
class TDebugFilterList;
struct TDebugFilter;

// "Debug Filter" dialog: description, code and mask (hex), action.
class TFilterDialog final : public QDialog {
 public:
  explicit TFilterDialog(QWidget* parent);
  void Reset();
  void Fill(const TDebugFilter& filter);
  // Raises the conversion error for a code or mask that is not hexadecimal.
  TDebugFilter Read() const;
  QLineEdit& Description() { return *description_; }
  QLineEdit& Code() { return *code_; }
  QLineEdit& Mask() { return *mask_; }
  void SetAction(int action);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLineEdit* description_;
  QLineEdit* code_;
  QLineEdit* mask_;
  QButtonGroup* action_;
};

class TFilterEditor final : public QWidget {
 public:
  explicit TFilterEditor(TDebugFilterList& filters);

  // The actions; each opens the dialog unless asked not to (tests drive the
  // dialog themselves through Dialog()).
  void Add();
  void Insert();
  void Edit();
  void Delete();
  TFilterDialog& Dialog() { return *dialog_; }
  QTreeWidget& List() { return *list_; }
  // Runs the dialog and shows a refused entry; replaceable so tests need no
  // nested event loop.
  std::function<bool(TFilterDialog&)> ExecDialog;
  std::function<void(const std::string&)> ShowError;

 private:
  bool ReadDialog(TDebugFilter& filter);
  void Refill();
  void SyncSelection();
  void UpdateActions();

  TDebugFilterList& filters_;
  QTreeWidget* list_;
  TFilterDialog* dialog_;
  QAction* insert_;
  QAction* edit_;
  QAction* delete_;
};
