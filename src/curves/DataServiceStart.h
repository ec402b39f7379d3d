#pragma once
// What the curve, data and profile services wait for before they start: the
// device's module service (their data interface goes there) and its drive
// service. A missing one is an error of the configuration, said once.
class TDeviceService;
class TModuleService;

class TDataServiceStart {
 public:
  // True once both services are started. The first call looks them up; a
  // missing one puts service in Error with "couldn't start data service:
  // module service does not exist" (or drive service).
  bool Ready(TDeviceService& service);
  TModuleService* Modules() const { return modules_; }
  void Reset() { modules_ = nullptr, drive_ = nullptr; }

 private:
  TModuleService* modules_ = nullptr;
  TDeviceService* drive_ = nullptr;
};
