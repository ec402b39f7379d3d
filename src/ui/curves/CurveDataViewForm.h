#pragma once
// The curve data window: one curve's setpoints in a table with the columns
// "Nbr" and "Value [unit]", the curve's name as its caption, and for a
// manual curve the actions to add, insert and remove points and to import
// values. The table reads its cells from the TCurveDataViewModel as it
// paints them (no item per cell, so a curve of the most setpoints opens at
// once); edits and selections go back to the model.
#include <QAbstractTableModel>
#include <QAction>
#include <QTableView>
#include <QToolBar>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "curves/CurveDataViewModel.h"
#include "curves/CurveDataWindows.h"

// The model's grid as Qt's table: row 0 of the grid is the header.
class TCurveDataTable final : public QAbstractTableModel {
 public:
  void Bind(TCurveDataViewModel* model);
  // Rows added or gone: the table starts again; else the cells repaint.
  void Refresh();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 private:
  int Rows() const { return model_ != nullptr ? model_->RowCount() - 1 : 0; }

  TCurveDataViewModel* model_ = nullptr;
  int rows_ = 0;  // what the view was told
};

class TCurveDataViewForm final : public QWidget, public ICurveDataViewForm {
 public:
  TCurveDataViewForm();
  ~TCurveDataViewForm() override;

  void Show(TCurveDataViewModel* model) override;
  void Raise() override;
  void Release() override;

  // A stand-in for the file dialog (tests): the file to import; the real
  // dialog when empty.
  std::function<std::optional<std::string>()> AnswerImportFile;

  TCurveDataViewModel* Model() const { return model_; }
  QTableView& Table() { return *table_; }
  QAction& AddAction() { return *add_; }
  QAction& InsertAction() { return *insert_; }
  QAction& RemoveAction() { return *remove_; }
  QAction& ImportAction() { return *import_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QAction* MakeAction(const QString& text, const QString& hint, const QList<QKeySequence>& keys,
                      TCurveDataAction action);
  void Paint();
  void SelectionToModel();
  void SelectionFromModel();
  std::optional<int> AskNumber(TBtnRightDlgModel& dialog);
  std::optional<std::string> AskImportFile(const std::string& title, const std::string& filter,
                                           const std::string& extension);
  // A dialog of the window runs: a window let go meanwhile goes after it.
  template <class T>
  std::optional<T> InDialog(const std::function<std::optional<T>()>& dialog);

  TCurveDataViewModel* model_ = nullptr;
  TCurveDataTable tableModel_;
  QToolBar* tools_;
  QTableView* table_;
  QAction* add_;
  QAction* insert_;
  QAction* remove_;
  QAction* import_;
  bool painting_ = false;
  bool released_ = false;
  int dialogs_ = 0;
};

// Curve data windows get their forms from here while windows exist.
void InstallQtCurveDataViews();
void RemoveQtCurveDataViews();
