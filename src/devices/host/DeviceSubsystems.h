#pragma once
// The device framework as the program installs it: the service client pool
// early, and later the device manager with the "Device" host script class.
// The service classes come with the subsystems that bring them.
#include <memory>

#include "app/install/Subsystem.h"

class TDeviceManager;
class TServiceClientPool;

class TServiceClientSubsystem final : public TSubsystem {
 public:
  TServiceClientSubsystem();
  ~TServiceClientSubsystem() override;
  const char* Name() const override { return "ServiceClients"; }
  void Install(TProgramContext& program) override;

 private:
  std::unique_ptr<TServiceClientPool> pool_;
};

// Devices show their messages to the engineer as error boxes.
class TDeviceManagerSubsystem final : public TSubsystem {
 public:
  TDeviceManagerSubsystem();
  ~TDeviceManagerSubsystem() override;
  const char* Name() const override { return "DeviceManager"; }
  void OfferScriptClasses(TScriptClassOffers& offers) override;
  void Install(TProgramContext& program) override;
  // The devices go before the subsystems whose managers their services
  // reach; their talk actors, queues and service clients go with them.
  void Release() override;

 private:
  std::unique_ptr<TDeviceManager> manager_;
};
