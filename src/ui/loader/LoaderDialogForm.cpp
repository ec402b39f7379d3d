/*
 * The window for one TLoaderDialog. It repaints from the dialog's fields each time OnChanged
 * fires, and both the button and closing the window go to PressButton. The form hooks itself in as
 * OnChanged on creation and unhooks on destruction, so the dialog never calls a destroyed form.
 */
#include "ui/loader/LoaderDialogForm.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/QtText.h"

TLoaderDialogForm::TLoaderDialogForm(TLoaderDialog& dialog)
    : dialog_(dialog),
      action_(new QLabel(this)),
      progress_(new QProgressBar(this)),
      log_(new QListWidget(this)),
      button_(new QPushButton(this)) {
  setWindowFlag(Qt::Dialog);
  resize(420, 320);
  auto* layout = new QVBoxLayout(this);
  auto* fields = new QFormLayout();
  fields->addRow(QStringLiteral("Action:"), action_);
  fields->addRow(QStringLiteral("Progress:"), progress_);
  layout->addLayout(fields);
  layout->addWidget(new QLabel(QStringLiteral("Log Window:"), this));
  layout->addWidget(log_, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  buttons->addWidget(button_);
  layout->addLayout(buttons);
  progress_->setRange(0, 100);
  connect(button_, &QPushButton::clicked, this, [this] { dialog_.PressButton(); });
  dialog_.OnChanged = [this] { Paint(); };
  Paint();
}

TLoaderDialogForm::~TLoaderDialogForm() { dialog_.OnChanged = nullptr; }

void TLoaderDialogForm::closeEvent(QCloseEvent* event) {
  // Closing the window is the button: an abort while a client is served.
  event->ignore();
  dialog_.PressButton();
}

void TLoaderDialogForm::Paint() {
  setWindowTitle(ToQt(dialog_.Caption));
  action_->setText(ToQt(dialog_.Action));
  progress_->setValue(dialog_.Progress);
  button_->setText(ToQt(dialog_.ButtonText));
  const int lines = static_cast<int>(dialog_.Log.size());
  if (log_->count() > lines) log_->clear();
  const bool added = log_->count() < lines;
  while (log_->count() < lines) log_->addItem(ToQt(dialog_.Log[static_cast<size_t>(log_->count())]));
  // It scrolls only when lines came in, so a repaint for progress alone keeps the user's scroll
  // position.
  if (added) log_->scrollToBottom();
  // The window is shown and hidden only by the dialog's Visible flag.
  if (dialog_.Visible != isVisible()) setVisible(dialog_.Visible);
}

void InstallQtLoaderDialogs() {
  // The returned shared_ptr<void> owns the form, and releasing it deletes the window.
  TLoaderDialog::SetFormMaker([](TLoaderDialog& dialog) -> std::shared_ptr<void> {
    return std::shared_ptr<TLoaderDialogForm>(new TLoaderDialogForm(dialog));
  });
}

void RemoveQtLoaderDialogs() { TLoaderDialog::SetFormMaker(nullptr); }
