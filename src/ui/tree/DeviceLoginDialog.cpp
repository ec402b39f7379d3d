/*
 * Builds the login dialog's widgets once; Execute loads the model into them, runs the dialog
 * modally and, on OK, copies the widgets back so the model decides whether it may close. A profile
 * change updates the model at once, and the port and type lists are enabled or disabled as the
 * model says.
 */
#include "ui/tree/DeviceLoginDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/QtText.h"

TDeviceLoginDialog::TDeviceLoginDialog(TDeviceLoginModel& model, QWidget* parent)
    : QDialog(parent), model_(model) {
  setWindowTitle(QStringLiteral("Device Login"));
  auto* form = new QFormLayout;
  edDeviceName_ = new QLineEdit;
  cbProfile_ = new QComboBox;
  cbDevPort_ = new QComboBox;
  cbDevType_ = new QComboBox;
  edPassword_ = new QLineEdit;
  edPassword_->setEchoMode(QLineEdit::Password);
  // Parented to the dialog but left out of the layout and hidden: it carries the model's userName
  // through without showing it.
  edUserName_ = new QLineEdit(this);
  edUserName_->hide();
  form->addRow(QStringLiteral("Device Caption:"), edDeviceName_);
  form->addRow(QStringLiteral("Device Profile:"), cbProfile_);
  form->addRow(QStringLiteral("Device Port:"), cbDevPort_);
  form->addRow(QStringLiteral("Device Type:"), cbDevType_);
  form->addRow(QStringLiteral("Password:"), edPassword_);
  auto* buttons = new QDialogButtonBox;
  buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  // Disabled until UpdateEnabled applies the model's answer on the first show.
  cbDevPort_->setEnabled(false);
  connect(cbProfile_, &QComboBox::currentIndexChanged, this, [this] { CbProfileChange(); });
}

bool TDeviceLoginDialog::Execute(TLoginChoice& choice) {
  choice_ = &choice;
  model_.Show(choice);
  FormShow();
  // adjustSize first, so rect() has the final size when the dialog is centred on the primary
  // screen's free area; without a primary screen Qt places it.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    adjustSize();
    move(screen->availableGeometry().center() - rect().center());
  }
  const bool accepted = exec() == QDialog::Accepted;
  // Cleared so an accept outside Execute falls back to a local choice.
  choice_ = nullptr;
  return accepted;
}

void TDeviceLoginDialog::FormShow() {
  // Without the blocker, clearing and refilling the profile box would run CbProfileChange and
  // write passing indices into model_.profile.
  const QSignalBlocker blockProfile(cbProfile_);
  const auto fill = [](QComboBox& box, const auto& objects, int selected) {
    box.clear();
    for (const TLoginObject& object : objects) box.addItem(ToQt(object.Caption));
    box.setCurrentIndex(selected);
  };
  fill(*cbProfile_, model_.Profiles(), model_.profile);
  fill(*cbDevPort_, model_.Ports(), model_.port);
  fill(*cbDevType_, model_.Types(), model_.type);
  edDeviceName_->setText(ToQt(model_.displayName));
  // The password is never filled in; it must be typed on every login.
  edPassword_->clear();
  edUserName_->setText(ToQt(model_.userName));
  UpdateEnabled();
}

void TDeviceLoginDialog::CbProfileChange() {
  model_.profile = cbProfile_->currentIndex();
  UpdateEnabled();
}

// A list that does not apply is shown in the dialog's colour, not the
// window colour of an edit: Qt's disabled look does exactly that.
void TDeviceLoginDialog::UpdateEnabled() {
  cbDevPort_->setEnabled(model_.PortEnabled());
  cbDevType_->setEnabled(model_.TypeEnabled());
}

void TDeviceLoginDialog::TakeEdits() {
  // Every field is copied on each OK, so the model sees exactly what the widgets show.
  model_.profile = cbProfile_->currentIndex();
  model_.port = cbDevPort_->currentIndex();
  model_.type = cbDevType_->currentIndex();
  model_.displayName = FromQt(edDeviceName_->text());
  model_.password = FromQt(edPassword_->text());
  model_.userName = FromQt(edUserName_->text());
}

void TDeviceLoginDialog::accept() {
  TakeEdits();
  TLoginChoice fallback;
  // When the model refuses, QDialog::accept is skipped and the dialog stays open with the user's
  // entries.
  if (!model_.Accept(choice_ != nullptr ? *choice_ : fallback)) return;  // stays open
  QDialog::accept();
}
