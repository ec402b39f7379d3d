#pragma once
// The serial test window: open a port at a baud rate, send hex bytes, and
// watch what comes back, one byte at a time, as hex.
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <memory>

class TCommDriver;
class TCommPortManager;

class TCommTestForm final : public QWidget {
 public:
  explicit TCommTestForm(TCommPortManager& manager);
  ~TCommTestForm() override;

  void OpenPort();
  void ClosePort();
  void SendInput();
  QComboBox& PortCbo() { return *portCbo_; }
  QComboBox& BaudRateCbo() { return *baudRateCbo_; }
  QLineEdit& Edit1() { return *edit1_; }
  QPlainTextEdit& Memo1() { return *memo1_; }

 private:
  void ArmOneByte();
  void ShowReceived(const QString& hex);

  TCommPortManager& manager_;
  std::unique_ptr<TCommDriver> driver_;
  std::array<uint8_t, 1024> buffer_{};
  bool afterSend_ = false;
  QComboBox* portCbo_;
  QComboBox* baudRateCbo_;
  QLineEdit* edit1_;
  QPlainTextEdit* memo1_;
};
