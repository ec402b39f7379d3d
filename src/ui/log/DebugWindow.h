#pragma once
// The debug window: the debug log's memo under a tool panel with "Clear",
// "Break", "Filter..." and "Save...". Closing it only hides it. Lines are
// gathered and appended in batches at the next turn of the event loop, and
// the memo keeps the newest lines only, so a flood of lines can neither grow
// memory nor freeze the window.
#include <QPlainTextEdit>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "app/ports/UiPorts.h"

class TDebugManager;
class TFilterEditor;

class TDebugWindow final : public QWidget, public IDebugSink {
 public:
  static constexpr int kMaxLines = 100000;

  TDebugWindow(TDebugManager& manager, TFilterEditor& filterEditor);
  void AppendLine(std::string_view line) override;
  void Clear() override;
  // Appends the gathered lines now (the event loop does it by itself).
  void Flush();
  QPlainTextEdit& Memo() { return *memo_; }
  // Writes the memo's lines to the file, LF-ended; raises on failure.
  void SaveTo(const QString& fileName);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Save();
  TDebugManager& manager_;
  TFilterEditor& filterEditor_;
  QPlainTextEdit* memo_;
  QStringList pending_;
  QTimer flushTimer_;
};
