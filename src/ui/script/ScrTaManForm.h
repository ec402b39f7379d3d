#pragma once
// The script task manager window: the running script tasks with their IDs,
// script names and states, refreshed once a second and whenever a task
// comes or goes, and "Abort task" for the selected one.
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>
#include <memory>

#include "script/host/ScrTaManList.h"

class TScrTaManForm final : public QWidget, private IScrTaManQuestions {
 public:
  // questions: who confirms the abort and beeps (the window itself when
  // nullptr). Needs the main scheduler.
  explicit TScrTaManForm(TScriptTaskManager& manager, IScrTaManQuestions* questions = nullptr);
  ~TScrTaManForm() override;

  QTreeWidget& ScriptTaskList() { return *list_; }
  QPushButton& AbortButton() { return *abort_; }
  void Refresh();

 private:
  bool AskWarningYesNo(const std::string& text) override;
  void Beep() override;
  void AbortSelected();

  QTreeWidget* list_;
  QPushButton* abort_;
  std::unique_ptr<TScrTaManList> rows_;
};
