#pragma once
// One subsystem's place in the program: what it contributes (its host script
// classes, its managers and how the configuration sets them up, its device
// service classes) and how it takes that away again. The main form holds
// the subsystems in start-up order (TSubsystemList); each one lives in its
// own folder, so adding one touches that folder and one line of the list.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/install/ProgramContext.h"

class TSubsystem {
 public:
  virtual ~TSubsystem() = default;  // removes what Install made
  virtual const char* Name() const = 0;

  // Before anything is installed: the host script classes, by name.
  virtual void OfferScriptClasses(TScriptClassOffers& offers) { (void)offers; }
  // Creates the subsystem's managers and registers them with the program
  // and the managers installed before. Raises on a start-up failure.
  virtual void Install(TProgramContext& program) = 0;
  // The main loop has ended: threads of the subsystem end before the
  // objects their callbacks reach go.
  virtual void StopThreads() {}
  // Before any subsystem is removed: running work that reaches subsystems
  // installed later (scripts reach devices, devices reach units) ends.
  virtual void Release() {}

  // Takes back from the program's services what Provide gave them, last
  // first; the list calls it before the subsystem goes, and a subsystem that
  // frees a manager earlier (in Release) calls it before. Idempotent.
  void Withdraw() {
    for (; !withdrawals_.empty(); withdrawals_.pop_back()) withdrawals_.back()();
  }

 protected:
  // Makes manager findable by its class until Withdraw.
  template <class T>
  void Provide(TProgramContext& program, T* manager) {
    program.services.Provide(manager);
    TProgramServices* services = &program.services;
    withdrawals_.push_back([services, manager] { services->Withdraw(manager); });
  }

 private:
  std::vector<std::function<void()>> withdrawals_;
};

// The subsystems in start-up order. Install runs them forward; shutdown
// stops threads backward, releases work forward, then removes backward.
class TSubsystemList {
 public:
  TSubsystemList() = default;
  ~TSubsystemList() { Remove(); }
  TSubsystemList(const TSubsystemList&) = delete;
  TSubsystemList& operator=(const TSubsystemList&) = delete;

  void Add(std::unique_ptr<TSubsystem> subsystem) { subsystems_.push_back(std::move(subsystem)); }
  // Collects every subsystem's script classes, then installs them in order;
  // a subsystem that fails stops the rest.
  void Install(TProgramContext& program);
  void StopThreads();
  // Release, then every installed subsystem's removal, last first. Idempotent.
  void Remove();
  std::vector<std::string> Names() const;

 private:
  std::vector<std::unique_ptr<TSubsystem>> subsystems_;
  size_t installed_ = 0;  // how many Install reached (the failing one included)
};
