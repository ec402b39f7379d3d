/*
 * Builds the log window: a read-only text area above a fixed-height panel holding the Abort
 * button, which stays centred because the window watches the panel's resizes. Lines are appended
 * as plain text, and an Abort click goes to whatever callback was set. A close only goes through
 * after CloseByManager has set its flag, and Qt then deletes the window.
 */
#include "ui/log/LogWindow.h"

#include <QCloseEvent>
#include <QEvent>
#include <QVBoxLayout>

#include "ui/QtText.h"

TLogWindow::TLogWindow(const std::string& title)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint),
      memo_(new QPlainTextEdit(this)),
      panel_(new QWidget(this)),
      abort_(new QPushButton(QStringLiteral("&Abort"), panel_)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(ToQt(title));
  memo_->setReadOnly(true);
  // The panel is the button's preferred height plus 12 pixels, and CentreAbort splits the spare
  // height evenly above and below the button.
  panel_->setFixedHeight(abort_->sizeHint().height() + 12);
  panel_->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(memo_);
  layout->addWidget(panel_);
  connect(abort_, &QPushButton::clicked, this, [this] {
    if (onAbort_) onAbort_();
  });
  resize(420, 240);
}

std::string TLogWindow::Caption() const { return FromQt(windowTitle()); }

void TLogWindow::ShowWindow() {
  show();
  CentreAbort();
}

void TLogWindow::AddLine(std::string_view text) { memo_->appendPlainText(ToQt(text)); }

void TLogWindow::CloseByManager() {
  closingByManager_ = true;
  close();  // WA_DeleteOnClose frees it
}

void TLogWindow::closeEvent(QCloseEvent* event) {
  if (closingByManager_)
    event->accept();
  else
    event->ignore();  // the window manager's close would leave the manager holding a dead window
}

bool TLogWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == panel_ && event->type() == QEvent::Resize) CentreAbort();
  return QWidget::eventFilter(watched, event);
}

void TLogWindow::CentreAbort() {
  abort_->move(panel_->width() / 2 - abort_->width() / 2, (panel_->height() - abort_->height()) / 2);
}
