#pragma once
// What the curve, data and profile services wait for before they start: the
// device's module service (their data interface goes there) and its drive
// service. A missing one is an error of the configuration, said once. It
// also keeps the service's data interface registered with the module
// service from start to stop.
class TDataInterface;
class TDeviceService;
class TModuleService;

class TDataServiceStart {
 public:
  // True once both services are started. The first call looks them up; a
  // missing one puts service in Error with "couldn't start data service:
  // module service does not exist" (or drive service).
  bool Ready(TDeviceService& service);
  // After Ready: the interface goes to the module service. A refusal puts
  // service in Error with "couldn't start data service: " and the reason,
  // and gives false.
  bool Register(TDeviceService& service, TDataInterface& dataInterface);
  // Takes a registered interface back, while the device still has that
  // module service (also from a service's destructor, when the module
  // service may have gone first), and forgets both services.
  void Stop(TDeviceService& service);

 private:
  TModuleService* modules_ = nullptr;
  TDeviceService* drive_ = nullptr;
  TDataInterface* registered_ = nullptr;
};
