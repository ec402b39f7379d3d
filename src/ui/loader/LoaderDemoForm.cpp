/*
 * The Qt front of TLoaderDemo: the buttons hand the device name and the file path to the demo's
 * Connect and Load. Any std::exception they raise is reported instead of leaving the slot. The
 * browse button only fills in the path field.
 */
#include "ui/loader/LoaderDemoForm.h"

#include <QApplication>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QToolButton>
#include <exception>

#include "ui/QtMessageBox.h"
#include "ui/QtText.h"
#include "ui/shell/QtFileDialog.h"

TLoaderDemoForm::TLoaderDemoForm(TDeviceManager& devices)
    : devices_(devices),
      device_(new QLineEdit(this)),
      file_(new QLineEdit(this)),
      connect_(new QPushButton(QStringLiteral("Connect"), this)),
      load_(new QPushButton(QStringLiteral("Load"), this)) {
  setWindowTitle(QStringLiteral("Loader Demo"));
  auto* layout = new QFormLayout(this);
  auto* deviceRow = new QHBoxLayout();
  deviceRow->addWidget(device_, 1);
  deviceRow->addWidget(connect_);
  layout->addRow(QStringLiteral("Device:"), deviceRow);
  auto* fileRow = new QHBoxLayout();
  auto* browse = new QToolButton(this);
  browse->setText(QStringLiteral("..."));
  fileRow->addWidget(file_, 1);
  fileRow->addWidget(browse);
  fileRow->addWidget(load_);
  layout->addRow(QStringLiteral("Hex-File:"), fileRow);
  connect(connect_, &QPushButton::clicked, this, [this] { Connect(); });
  connect(load_, &QPushButton::clicked, this, [this] { Load(); });
  connect(browse, &QToolButton::clicked, this, [this] { ChooseFile(); });
  // The demo's beep is the platform beep.
  demo_.OnBeep = [] { QApplication::beep(); };
}

TLoaderDemoForm::~TLoaderDemoForm() = default;

void TLoaderDemoForm::Refused(const std::string& text) {
  // When the ShowError hook is set, it takes the text instead of the message box.
  if (ShowError)
    ShowError(text);
  else
    ShowMessageBox(this, QMessageBox::Warning, text);
}

void TLoaderDemoForm::Connect() {
  try {
    // The device name is passed exactly as typed; the demo decides whether it is acceptable.
    demo_.Connect(devices_, FromQt(device_->text()));
  } catch (const std::exception& e) {
    Refused(e.what());
  }
}

void TLoaderDemoForm::Load() {
  try {
    demo_.Load(FromQt(file_->text()));
  } catch (const std::exception& e) {
    Refused(e.what());
  }
}

void TLoaderDemoForm::ChooseFile() {
  // Opens at the current path with the demo's filter. Cancelling returns an empty name and leaves
  // the field unchanged.
  const QString name = QFileDialog::getOpenFileName(this, QStringLiteral("Load Hex-File"), file_->text(),
                                                    QtFilter(QString::fromLatin1(TLoaderDemo::kFileFilter)));
  if (!name.isEmpty()) file_->setText(name);
}
