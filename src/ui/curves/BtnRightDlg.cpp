#include "ui/curves/BtnRightDlg.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "ui/QtMessageBox.h"
#include "ui/QtText.h"

namespace {

// Wide enough for anything typed: the model, not the spin edit, keeps the
// range, so that it can say what was wrong.
constexpr int kTypedLimit = 999999999;

}  // namespace

TBtnRightDlg::TBtnRightDlg(TBtnRightDlgModel& model, QWidget* parent)
    : QDialog(parent),
      model_(model),
      text_(new QLabel(ToQt(model.Text()), this)),
      spin_(new QSpinBox(this)),
      ok_(new QPushButton(QStringLiteral("OK"), this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)) {
  setWindowTitle(ToQt(model.Caption()));
  spin_->setRange(-kTypedLimit, kTypedLimit);
  spin_->setValue(model.Value());
  spin_->installEventFilter(this);
  // Enter belongs to the spin edit: no button takes it as the default.
  for (QPushButton* button : {ok_, cancel_}) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
  auto* left = new QVBoxLayout;
  left->addWidget(text_);
  left->addWidget(spin_);
  left->addStretch(1);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  buttons->addStretch(1);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  layout->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, [this] { Ok(); });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

bool TBtnRightDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == spin_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      spin_->interpretText();
      return true;
    }
  }
  if (watched == spin_ && event->type() == QEvent::FocusOut) {
    // A click on OK that took the focus with a number out of range only
    // corrects it: the engineer sees the number before it counts.
    const bool byOk = static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason && ok_->underMouse();
    if (!Leave() && byOk) okCorrected_ = true;
  }
  return QDialog::eventFilter(watched, event);
}

bool TBtnRightDlg::Leave() {
  spin_->interpretText();
  const std::optional<std::string> message = model_.Leave(spin_->value());
  spin_->setValue(model_.Value());
  if (!message) return true;
  ShowMessageBox(this, QMessageBox::Warning, *message);
  return false;
}

void TBtnRightDlg::Ok() {
  const bool corrected = okCorrected_;
  okCorrected_ = false;
  if (!corrected && Leave()) accept();
}
