/*
 * A serial test window. The user picks one of COM1..COM8 and a baud rate, opens a driver made by
 * the comm port manager, sends typed text as bytes, and sees the replies in hex. Reception is one
 * byte at a time: each completion is queued to the GUI thread, shown, and armed again at once. The
 * first byte after a send starts a new "<- " line, and later bytes are added to that line.
 */
#include "ui/comm/CommTestForm.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QMetaObject>
#include <QTextCursor>
#include <QVBoxLayout>

#include "app/log/DebugManager.h"
#include "talk/CommDriver.h"
#include "talk/CommTestText.h"
#include "ui/QtText.h"

TCommTestForm::TCommTestForm(TCommPortManager& manager)
    : manager_(manager),
      portCbo_(new QComboBox(this)),
      baudRateCbo_(new QComboBox(this)),
      edit1_(new QLineEdit(this)),
      memo1_(new QPlainTextEdit(this)) {
  setWindowTitle(QStringLiteral("Comm Window"));
  for (int i = 1; i <= 8; ++i) portCbo_->addItem(QStringLiteral("COM%1").arg(i));
  for (const char* rate : {"4800", "9600", "19200", "38400", "57600", "115200"})
    baudRateCbo_->addItem(QString::fromLatin1(rate));
  auto* open = new QPushButton(QStringLiteral("Open Port"), this);
  auto* close = new QPushButton(QStringLiteral("Close Port"), this);
  auto* send = new QPushButton(QStringLiteral("Send"), this);
  auto* clear = new QPushButton(QStringLiteral("Clear"), this);
  connect(open, &QPushButton::clicked, this, [this] { OpenPort(); });
  connect(close, &QPushButton::clicked, this, [this] { ClosePort(); });
  connect(send, &QPushButton::clicked, this, [this] { SendInput(); });
  connect(edit1_, &QLineEdit::returnPressed, this, [this] { SendInput(); });
  connect(clear, &QPushButton::clicked, this, [this] { memo1_->clear(); });
  memo1_->setReadOnly(true);

  auto* top = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{portCbo_, baudRateCbo_, open, close}) top->addWidget(w);
  auto* input = new QHBoxLayout;
  input->addWidget(edit1_);
  input->addWidget(send);
  input->addWidget(clear);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(input);
  layout->addWidget(memo1_);
  resize(520, 360);
}

// The driver is closed before the window and buffer_ that its receive writes into are destroyed.
TCommTestForm::~TCommTestForm() { ClosePort(); }

void TCommTestForm::OpenPort() {
  // Only one driver exists at a time, so Open Port does nothing while a port is open.
  if (driver_) return;
  const QString name = portCbo_->currentText();
  try {
    driver_ = manager_.NewDriver();
    driver_->SetPortName(FromQt(name));
    // toUInt reads the selected entry of the rate list, e.g. "38400" gives 38400.
    driver_->SetBaudRate(baudRateCbo_->currentText().toUInt());
    // Receives end on the "CommPortManager" thread; the window is the GUI's.
    driver_->OnReceiveDone = [this](TCommDriver& d) {
      // The first d.Count() bytes of buffer_ are turned into hex on the port's thread. Only that
      // QString is carried to the GUI thread.
      const std::string bytes(reinterpret_cast<const char*>(buffer_.data()), d.Count());
      const QString hex = ToQt(HexBytes(bytes));
      QMetaObject::invokeMethod(this, [this, hex] { ShowReceived(hex); }, Qt::QueuedConnection);
    };
    driver_->Open();
    memo1_->appendPlainText(QStringLiteral("Port ") + name + QStringLiteral(" opened."));
    // The first receive is armed only once Open has succeeded.
    ArmOneByte();
  } catch (const std::exception& e) {
    // A failed open drops the half-set-up driver, so the next Open Port starts afresh.
    driver_.reset();
    QMessageBox::critical(this, QStringLiteral("Comm Window"), ToQt(e.what()));
  }
}

void TCommTestForm::ClosePort() {
  if (!driver_) return;
  const QString name = ToQt(driver_->PortName());
  driver_->Close();
  driver_.reset();
  memo1_->appendPlainText(QStringLiteral("Port ") + name + QStringLiteral(" closed."));
}

void TCommTestForm::ArmOneByte() {
  if (driver_) driver_->ReceiveCount(buffer_.data(), 1);
}

void TCommTestForm::SendInput() {
  if (!driver_) return;
  // The text is upper-cased before CommTestBytes turns it into bytes, while the memo echoes the
  // text as typed.
  const std::string bytes = CommTestBytes(FromQt(edit1_->text().toUpper()));
  try {
    driver_->SendBuffer(bytes.data(), bytes.size());
    memo1_->appendPlainText(QStringLiteral("-> ") + edit1_->text());
    // This flag makes the next received byte start a new "<- " line.
    afterSend_ = true;
  } catch (const std::exception& e) {
    QMessageBox::critical(this, QStringLiteral("Comm Window"), ToQt(e.what()));
  }
}

void TCommTestForm::ShowReceived(const QString& hex) {
  if (afterSend_) {
    memo1_->appendPlainText(QStringLiteral("<- ") + hex);
    afterSend_ = false;
  } else {
    // With no send before it, the byte's hex is inserted at the document's end, so each later byte
    // of a reply joins the same line.
    QTextCursor end(memo1_->document());
    end.movePosition(QTextCursor::End);
    end.insertText(hex);
  }
  // Straight to the next receive: a cancel in between would let the port's
  // thread read and drop a byte that arrives in that moment.
  ArmOneByte();
}
