#pragma once
// The "Device Login" dialog over the login model: the widgets show and edit
// the model, the model decides what OK may do. One dialog serves every
// login, so its selections carry over.
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>

#include "app/model/DeviceLoginModel.h"
#include "app/ports/DevicePorts.h"

class TDeviceLoginDialog final : public QDialog, public ILoginDialog {
 public:
  explicit TDeviceLoginDialog(TDeviceLoginModel& model, QWidget* parent = nullptr);

  // Modal; false on Cancel, leaving choice as it was.
  bool Execute(TLoginChoice& choice) override;

  QLineEdit& EdDeviceName() { return *edDeviceName_; }
  QComboBox& CbProfile() { return *cbProfile_; }
  QComboBox& CbDevPort() { return *cbDevPort_; }
  QComboBox& CbDevType() { return *cbDevType_; }
  QLineEdit& EdPassword() { return *edPassword_; }

  void accept() override;

 private:
  void FormShow();
  void CbProfileChange();
  void UpdateEnabled();
  void TakeEdits();

  TDeviceLoginModel& model_;
  TLoginChoice* choice_ = nullptr;
  QLineEdit* edDeviceName_;
  QComboBox* cbProfile_;
  QComboBox* cbDevPort_;
  QComboBox* cbDevType_;
  QLineEdit* edPassword_;
  QLineEdit* edUserName_;
};
