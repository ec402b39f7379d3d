#pragma once
// The main loop of -NoForm: no toolkit at all. It steps the main scheduler
// while tasks are ready and otherwise sleeps in poll() on an eventfd (written
// by the scheduler's wake hook and PostToMain) and the termination signals.
// Timeouts live on the timer thread, so poll needs no timeout of its own.
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

#include "app/ports/UiPorts.h"
#include "platform/EventFd.h"

class TMxScheduler;
namespace platform {
class TerminationSignals;
}

class THeadlessMainLoop final : public IMainLoopHost {
 public:
  // signals may be nullptr (tests); onSignal runs on the loop's thread.
  THeadlessMainLoop(platform::TerminationSignals* signals, std::function<void()> onSignal);

  void AttachScheduler(TMxScheduler& scheduler) { scheduler_ = &scheduler; }
  void Wake() override { wake_.Set(); }
  void PostToMain(std::function<void()> call) override;
  void Quit(int exitCode) override;
  int Run() override;

 private:
  bool DrainPosted();

  platform::TerminationSignals* signals_;
  std::function<void()> onSignal_;
  TMxScheduler* scheduler_ = nullptr;
  platform::EventFd wake_;
  std::mutex postedLock_;
  std::deque<std::function<void()>> posted_;
  bool quit_ = false;
  int exitCode_ = 0;
};
