#pragma once
// Drive communication as the program installs it, in start-up order: the
// serial port manager of scripts and the serial test window, the talk
// server with its port drivers, the talk client with its patterns, and the
// talk service with the talk interface factory.
#include <memory>

#include "app/install/Subsystem.h"

class TCommPortManager;
class TTalkClient;
class TTalkInterfaceFactoryImplementation;
class TTalkServer;

class TCommPortSubsystem final : public TSubsystem {
 public:
  TCommPortSubsystem();
  ~TCommPortSubsystem() override;
  const char* Name() const override { return "CommPorts"; }
  void OfferScriptClasses(TScriptClassOffers& offers) override;
  void Install(TProgramContext& program) override;
  void StopThreads() override;

 private:
  std::unique_ptr<TCommPortManager> manager_;
};

// "COM1".."COM8" at the baud rate of the option "TP2BAUD" or, over it, the
// configuration's "COMMUNICATION\TP2BAUD" (38400 without either), then
// "OTP1" and "OTP2"; the configuration's port map, then the environment's,
// say which device each name opens.
class TTalkServerSubsystem final : public TSubsystem {
 public:
  TTalkServerSubsystem();
  ~TTalkServerSubsystem() override;
  const char* Name() const override { return "TalkServer"; }
  void Install(TProgramContext& program) override;
  void StopThreads() override;

 private:
  void ApplyCommunication(TProgramContext& program);

  std::unique_ptr<TTalkServer> server_;
};

class TTalkClientSubsystem final : public TSubsystem {
 public:
  TTalkClientSubsystem();
  ~TTalkClientSubsystem() override;
  const char* Name() const override { return "TalkClient"; }
  void Install(TProgramContext& program) override;

 private:
  std::unique_ptr<TTalkClient> client_;
};

class TTalkServiceSubsystem final : public TSubsystem {
 public:
  TTalkServiceSubsystem();
  ~TTalkServiceSubsystem() override;
  const char* Name() const override { return "TalkService"; }
  void OfferScriptClasses(TScriptClassOffers& offers) override;
  void Install(TProgramContext& program) override;

 private:
  std::unique_ptr<TTalkInterfaceFactoryImplementation> factory_;
};
