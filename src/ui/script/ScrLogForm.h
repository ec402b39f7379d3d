#pragma once
// The script log window ("LogMemo"): a plain and a rich text view (one
// visible), a progress panel with an action text and a bar, and a status
// bar. It mirrors its TLogMemo model and tells it when the user moves,
// resizes or closes it; closing by the user is the model's decision (hide,
// or close and abort the script).
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QWidget>

#include "script/host/LogMemo.h"

class TScrLogForm final : public QWidget, public ILogMemoView {
 public:
  explicit TScrLogForm(TLogMemo& model);

  void AppendLine(bool rich, const TLogMemoRun& run) override;
  void AddToLine(bool rich, const TLogMemoRun& run) override;
  void ClearView(bool rich) override;
  void SetRichMode(bool rich) override;
  void SetPlainFont(const TLogMemoFont& font) override;
  void SetCaption(const std::string& caption) override;
  void SetGeometry(int64_t top, int64_t left, int64_t height, int64_t width) override;
  void SetShown(bool shown) override;
  void ShowStatusBar(bool shown) override;
  void SetStatusMsg(const std::string& text) override;
  void ShowProgressPanel(bool shown) override;
  void SetActionText(const std::string& text) override;
  void SetProgress(int64_t position) override;
  void Dispose() override;
  void Detach() override;

  QPlainTextEdit& PlainView() { return *plain_; }
  QTextEdit& RichView() { return *rich_; }
  QStatusBar& StatusBar() { return *status_; }
  QLabel& StatusPanel() { return *statusPanel_; }
  QWidget& ProgressPanel() { return *progressPanel_; }
  QLabel& ActionLabel() { return *action_; }
  QProgressBar& ProgressBar() { return *progress_; }
  bool Detached() const { return model_ == nullptr; }

  static QFont ToQFont(const TLogMemoFont& font);
  // Red in the low byte; values outside 0..0xFFFFFF are the palette's text colour.
  QColor ToQColor(int64_t color) const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QTextCharFormat FormatOf(const TLogMemoFont& font) const;
  void ReportGeometry();

  TLogMemo* model_;
  QStackedWidget* views_;
  QPlainTextEdit* plain_;
  QTextEdit* rich_;
  QWidget* progressPanel_;
  QLabel* action_;
  QProgressBar* progress_;
  QStatusBar* status_;
  QLabel* statusPanel_;
  bool applyingGeometry_ = false;
};

// Points the LogMemo host class at these windows; RemoveQtLogMemo (before the
// application goes) stops that and closes the windows that remained.
void InstallQtLogMemo();
void RemoveQtLogMemo();
