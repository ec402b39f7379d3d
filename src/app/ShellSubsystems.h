#pragma once
// The shell's own floors among the program's subsystems: the log windows,
// the configuration, the main scheduler and the message runtime. The main
// form lists them beside the drive's subsystems (ProgramSubsystems.cpp).
#include <memory>

#include "app/install/Subsystem.h"
#include "app/ports/DevicePorts.h"

class TLogWindowManager;
class TMxBufferSegmentPool;
class TMxMessageDispatcher;
class TMxMessagePool;
class TMxScheduler;
class TProgramRegistry;
class TSLDictionary;

// The log windows' manager; every log window joins the main form's window
// list while it is open.
class TLogWindowSubsystem final : public TSubsystem {
 public:
  TLogWindowSubsystem();
  ~TLogWindowSubsystem() override;
  const char* Name() const override { return "LogWindows"; }
  void Install(TProgramContext& program) override;

 private:
  std::unique_ptr<TLogWindowManager> manager_;
};

// The program registry (the "INIFile" option's entry of the configuration
// archive, "Orvatek.ini" without it) and the view configuration beside the
// program; the directories the main form reads of them must exist.
class TConfigurationSubsystem final : public TSubsystem {
 public:
  TConfigurationSubsystem();
  ~TConfigurationSubsystem() override;
  const char* Name() const override { return "Configuration"; }
  void Install(TProgramContext& program) override;

  TProgramRegistry* ProgramRegistry() const { return programRegistry_.get(); }
  TProgramRegistry* ViewConfigRegistry() const { return viewConfigRegistry_.get(); }
  const std::string& ViewConfigFile() const { return viewConfigFile_; }
  // The registry's "ViewInfo" and "AUTOLOGIN" and the view configuration's
  // "ViewConfig" directories; owned by their registries.
  TSLDictionary* ViewInfo() const { return viewInfo_; }
  TSLDictionary* AutoLoginInfo() const { return autoLoginInfo_; }
  TSLDictionary* ViewConfig() const { return viewConfig_; }
  const TAutoLogin& AutoLogin() const { return autoLogin_; }

 private:
  std::unique_ptr<TProgramRegistry> programRegistry_;
  std::unique_ptr<TProgramRegistry> viewConfigRegistry_;
  std::string viewConfigFile_;
  TSLDictionary* viewInfo_ = nullptr;
  TSLDictionary* autoLoginInfo_ = nullptr;
  TSLDictionary* viewConfig_ = nullptr;
  TAutoLogin autoLogin_;
};

// The main scheduler, run by the main loop: the loop wakes when a task of
// it becomes ready.
class TMainSchedulerSubsystem final : public TSubsystem {
 public:
  TMainSchedulerSubsystem();
  ~TMainSchedulerSubsystem() override;
  const char* Name() const override { return "MainScheduler"; }
  void Install(TProgramContext& program) override;

 private:
  std::unique_ptr<TMxScheduler> scheduler_;
};

// The buffer segment pool, the message pool and the message dispatcher.
class TMessageSubsystem final : public TSubsystem {
 public:
  TMessageSubsystem();
  ~TMessageSubsystem() override;
  const char* Name() const override { return "Messages"; }
  void Install(TProgramContext& program) override;

 private:
  std::unique_ptr<TMxBufferSegmentPool> segmentPool_;
  std::unique_ptr<TMxMessagePool> messagePool_;
  std::unique_ptr<TMxMessageDispatcher> dispatcher_;
};
