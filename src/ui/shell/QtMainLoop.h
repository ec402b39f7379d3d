#pragma once
// The main loop with windows: Qt's event loop, with the main scheduler as its
// idle handler. A zero-interval timer runs one scheduler step per timer event,
// so window events are handled between two steps; the timer stops while no
// task is ready (no CPU use) and before each step, so a modal dialog opened
// inside a step neither re-enters the scheduler nor spins.
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "app/ports/UiPorts.h"

class TMxScheduler;
namespace platform {
class TerminationSignals;
}

class TQtMainLoop final : public QObject, public IMainLoopHost {
 public:
  TQtMainLoop(platform::TerminationSignals* termination, std::function<void()> onSignal);

  void AttachScheduler(TMxScheduler& scheduler);
  void Wake() override;
  void PostToMain(std::function<void()> call) override;
  void Quit(int exitCode) override;
  int Run() override;
  // False while no task is ready or while a step runs: the loop then idles.
  bool IdleTimerActive() const { return idle_.isActive(); }

 private:
  void OnIdle();
  void Kick();
  void DrainPosted();

  TMxScheduler* scheduler_ = nullptr;
  QTimer idle_;
  std::unique_ptr<QSocketNotifier> signalNotifier_;
  platform::TerminationSignals* signals_;
  std::function<void()> onSignal_;
  std::mutex postedLock_;
  std::deque<std::function<void()>> posted_;
};
