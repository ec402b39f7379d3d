/*
 * The Qt debug window behind IDebugSink. AppendLine queues lines, and a zero-interval single-shot
 * timer flushes the queue into the read-only memo as one append. The tool buttons clear it, call
 * the manager's OnBreak hook, bring up the filter editor, and save the memo to a file.
 */
#include "ui/log/DebugWindow.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

#include "app/log/DebugManager.h"
#include "runtime/Exception.h"
#include "ui/QtText.h"
#include "ui/log/FilterEditor.h"

TDebugWindow::TDebugWindow(TDebugManager& manager, TFilterEditor& filterEditor)
    : manager_(manager), filterEditor_(filterEditor), memo_(new QPlainTextEdit(this)) {
  setWindowTitle(QStringLiteral("DebugWindow"));
  auto* clear = new QPushButton(QStringLiteral("Clear"), this);
  auto* brk = new QPushButton(QStringLiteral("Break"), this);
  auto* filter = new QPushButton(QStringLiteral("Filter..."), this);
  auto* save = new QPushButton(QStringLiteral("Save..."), this);
  connect(clear, &QPushButton::clicked, this, [this] { Clear(); });
  connect(brk, &QPushButton::clicked, this, [this] {
    if (manager_.OnBreak) manager_.OnBreak();
  });
  connect(filter, &QPushButton::clicked, this, [this] {
    // The filter editor is a separate window that is shown and brought to the front, not run
    // modally.
    filterEditor_.show();
    filterEditor_.raise();
  });
  connect(save, &QPushButton::clicked, this, [this] { Save(); });

  auto* tools = new QHBoxLayout;
  for (QPushButton* b : {clear, brk, filter, save}) tools->addWidget(b);
  tools->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(tools);
  layout->addWidget(memo_);

  memo_->setReadOnly(true);
  // No keyboard cursor: a blinking caret would repaint an idle window twice a second.
  memo_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The memo drops its oldest lines beyond kMaxLines.
  memo_->setMaximumBlockCount(kMaxLines);
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo_->appendPlainText(QStringLiteral("Debug Window"));
  // With a zero interval and a single shot, the timer fires once at the next turn of the event
  // loop after the first queued line.
  flushTimer_.setSingleShot(true);
  flushTimer_.setInterval(0);
  connect(&flushTimer_, &QTimer::timeout, this, [this] { Flush(); });
  resize(640, 400);
}

void TDebugWindow::AppendLine(std::string_view line) {
  // Lines beyond what the memo keeps would be dropped at once: drop them here.
  if (pending_.size() >= kMaxLines) pending_.removeFirst();
  pending_.append(ToQt(line));
  // Only the first line of a batch starts the timer; later lines join the same batch.
  if (!flushTimer_.isActive()) flushTimer_.start();
}

void TDebugWindow::Flush() {
  // Stopped so that a direct call takes the place of the pending timeout.
  flushTimer_.stop();
  if (pending_.isEmpty()) return;
  // The whole batch goes in as one append instead of one per line.
  memo_->appendPlainText(pending_.join(QLatin1Char('\n')));
  pending_.clear();
}

void TDebugWindow::Clear() {
  // Queued lines are dropped too, or they would show up after the clear.
  pending_.clear();
  memo_->clear();
}

void TDebugWindow::closeEvent(QCloseEvent* event) {
  // The close is ignored and the window hidden, so it stays alive and keeps taking lines while out
  // of sight.
  event->ignore();
  hide();
}

void TDebugWindow::SaveTo(const QString& fileName) {
  QSaveFile file(fileName);  // written beside and renamed: a failed save keeps the old file
  if (!file.open(QIODevice::WriteOnly))
    throw Exception("TDebugWindow.Save: can't create file " + FromQt(fileName));
  // Queued lines are appended first so the file holds every line received so far.
  Flush();
  QByteArray bytes = memo_->toPlainText().toLatin1();
  bytes.append('\n');
  if (file.write(bytes) != bytes.size() || !file.commit())
    throw Exception("TDebugWindow.Save: can't write file " + FromQt(fileName));
}

void TDebugWindow::Save() {
  QFileDialog dialog(this, QStringLiteral("Save"), QString(), QStringLiteral("Debug Text (*.txt)"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  // If the user cancels or no file is chosen, nothing is saved.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  try {
    SaveTo(dialog.selectedFiles().first());
  } catch (const std::exception& e) {
    // Failures from SaveTo come up in a critical message box.
    QMessageBox::critical(this, QStringLiteral("Dravoneth"), ToQt(e.what()));
  }
}
