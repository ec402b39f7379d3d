#pragma once
// The "&Loader Demo" tool window: the name of a logged-in device, a HEX
// file, and the buttons that connect to the device's loader service and
// load the file into its flash. Refusals come up in a message box.
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <string>

#include "loader/LoaderDemo.h"

class TDeviceManager;

class TLoaderDemoForm final : public QWidget {
 public:
  explicit TLoaderDemoForm(TDeviceManager& devices);
  ~TLoaderDemoForm() override;

  QLineEdit& DeviceEdit() { return *device_; }
  QLineEdit& FileEdit() { return *file_; }
  QPushButton& ConnectButton() { return *connect_; }
  QPushButton& LoadButton() { return *load_; }
  TLoaderDemo& Demo() { return demo_; }
  // A stand-in for the message box (tests).
  std::function<void(const std::string&)> ShowError;

 private:
  void Connect();
  void Load();
  void ChooseFile();
  void Refused(const std::string& text);

  TDeviceManager& devices_;
  TLoaderDemo demo_;
  QLineEdit* device_;
  QLineEdit* file_;
  QPushButton* connect_;
  QPushButton* load_;
};
