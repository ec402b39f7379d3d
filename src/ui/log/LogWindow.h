#pragma once
// A log window: title, lines, and "&Abort" centred in the bottom panel. It
// has no close box and refuses every close that does not come from the log
// window manager, which frees it.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>
#include <functional>

#include "app/ports/LogWindowPorts.h"

class TLogWindow final : public QWidget, public ILogWindow {
 public:
  explicit TLogWindow(const std::string& title);
  std::string Caption() const override;
  void ShowWindow() override;
  void AddLine(std::string_view text) override;
  void SetOnAbort(std::function<void()> onAbort) override { onAbort_ = std::move(onAbort); }
  void CloseByManager() override;
  QPushButton& AbortButton() { return *abort_; }
  QPlainTextEdit& OutMemo() { return *memo_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CentreAbort();
  QPlainTextEdit* memo_;
  QWidget* panel_;
  QPushButton* abort_;
  std::function<void()> onAbort_;
  bool closingByManager_ = false;
};

class TQtLogWindowFactory final : public ILogWindowFactory {
 public:
  ILogWindow* Create(const std::string& title) override { return new TLogWindow(title); }
};
