#pragma once
// The debug window: the debug log's memo under a tool panel with "Clear",
// "Break", "Filter..." and "Save...". Closing it only hides it. The memo keeps
// the newest lines only, so a flood of lines cannot grow memory or freeze it.
#include <QPlainTextEdit>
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
};
