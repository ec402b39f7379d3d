/*
 * Runs the subsystem list's life cycle: offers gathered from all subsystems, installation forward
 * with a count of those reached, threads stopped backward, and removal in reverse.
 */
#include "app/install/Subsystem.h"

#include "script/StorageManager.h"

THostEnvironment TProgramContext::HostEnvironment() const {
  THostEnvironment environment;
  environment.storage = services.Find<TStorageManager>();
  environment.services = &services;
  environment.notifier = notifier;
  environment.shell = shell;
  environment.logWindowFactory = logWindows;
  return environment;
}

void TSubsystemList::Install(TProgramContext& program) {
  // All offers are gathered before any Install, so classes of subsystems listed after the storage
  // subsystem are already offered when it announces them.
  for (const auto& subsystem : subsystems_) subsystem->OfferScriptClasses(program.scriptClasses);
  for (const auto& subsystem : subsystems_) {
    // Counted before the call, so a subsystem that raises still gets StopThreads and Release.
    ++installed_;  // a failing one may have made part of its managers
    subsystem->Install(program);
  }
}

void TSubsystemList::StopThreads() {
  for (size_t i = installed_; i > 0; --i) subsystems_[i - 1]->StopThreads();
}

void TSubsystemList::Remove() {
  for (size_t i = 0; i < installed_; ++i) subsystems_[i]->Release();
  // Each subsystem is withdrawn, then destroyed by pop_back, last first.
  for (; !subsystems_.empty(); subsystems_.pop_back()) subsystems_.back()->Withdraw();
  installed_ = 0;
}

std::vector<std::string> TSubsystemList::Names() const {
  std::vector<std::string> names;
  for (const auto& subsystem : subsystems_) names.emplace_back(subsystem->Name());
  return names;
}
