#pragma once
// The loader dialog on the screen: the client's title as the window's
// caption, the action line, the progress bar, the log that follows its last
// line, and the one button. It paints its TLoaderDialog and forwards the
// button; the dialog's content lives on without it.
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include "loader/LoaderDialog.h"

class TLoaderDialogForm final : public QWidget {
 public:
  explicit TLoaderDialogForm(TLoaderDialog& dialog);
  ~TLoaderDialogForm() override;

  QLabel& ActionLabel() { return *action_; }
  QProgressBar& ProgressBar() { return *progress_; }
  QListWidget& LogList() { return *log_; }
  QPushButton& Button() { return *button_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Paint();

  TLoaderDialog& dialog_;
  QLabel* action_;
  QProgressBar* progress_;
  QListWidget* log_;
  QPushButton* button_;
};

// Loader dialogs get their windows from here while windows exist.
void InstallQtLoaderDialogs();
void RemoveQtLoaderDialogs();
