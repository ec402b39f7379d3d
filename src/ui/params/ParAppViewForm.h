#pragma once
// The parameter view's window part: the list of a directory's parameters
// with the editor under it, and the status bar with the selected path. It
// paints what its TParameterViewModel holds and forwards keys and clicks.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "params/ParameterAppView.h"
#include "ui/tree/QtViewControl.h"

class TParAppViewForm final : public QWidget, public IParameterViewForm {
 public:
  TParAppViewForm();
  ~TParAppViewForm() override;

  IViewControl& Panel() override { return panelControl_; }
  IViewControl& StatusBar() override { return statusControl_; }
  void Show(TParameterViewModel* model) override;
  std::optional<std::string> AskFile(const std::string& filter, const std::string& defaultExt, bool save) override;
  std::optional<std::string> ChooseOne(const std::string& caption, const std::vector<std::string>& entries) override;
  bool ConfirmWrite(const std::vector<TSetDifference>& differences) override;
  void Beep() override;
  void ShowMessage(const std::string& text) override;
  std::unique_ptr<IPrintTarget> ChoosePrinter() override;

  // Stand-ins for the dialogs (tests); the real dialogs when empty.
  std::function<std::optional<std::string>(const std::string& filter, bool save)> AnswerFile;
  std::function<std::optional<std::string>(const std::vector<std::string>& entries)> AnswerChoice;
  std::function<bool(const std::vector<TSetDifference>& differences)> AnswerConfirm;
  std::function<std::unique_ptr<IPrintTarget>()> AnswerPrinter;
  int Beeps = 0;

  QTreeWidget& List() { return *list_; }
  QLineEdit& Editor() { return *editor_; }
  QLabel& PathLabel() { return *path_; }
  QAction& ShowDetailsAction() { return *showDetails_; }
  QWidget& PanelWidget() { return *panel_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Paint();
  void KeepWidths();
  void ActivateRow(int row);
  void ShowBox(QMessageBox::Icon icon, const std::string& text);

  TParameterViewModel* model_ = nullptr;
  QWidget* panel_;
  QWidget* status_;
  QTreeWidget* list_;
  QLineEdit* editor_;
  QPushButton* enter_;
  QPushButton* cancel_;
  QLabel* count_;
  QLabel* path_;
  QAction* showDetails_;
  TQtViewControl panelControl_;
  TQtViewControl statusControl_;
  bool painting_ = false;
};

// Parameter views get their forms from here while windows exist.
void InstallQtParameterViews();
void RemoveQtParameterViews();
