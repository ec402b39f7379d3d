/*
 * Tests that the Qt main loop drives a task scheduler. A step that opens a modal dialog holds back
 * other steps and the idle timer until it returns. A task waiting on a signal leaves the loop idle
 * until another thread sets the signal. Calls posted from a worker thread run on the GUI thread.
 * The fixture attaches the kit's scheduler to the loop, so each test only spawns tasks and calls
 * Run.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <thread>

#include "runtime/MxTaskControl.h"
#include "tests/runtime/TaskTestKit.h"
#include "tests/ui/QtApp.h"
#include "ui/shell/QtMainLoop.h"

namespace {

struct QtLoopFixture : ::testing::Test {
  QtLoopFixture() {
    TestApp();
    loop.AttachScheduler(kit.scheduler);
    // The kit's own hook is for its own loop; this loop is woken instead.
    kit.scheduler.SetWakeHook([this] { loop.Wake(); });
    // Quitting with -1 rather than 0 makes each EXPECT_EQ(loop.Run(), 0) fail instead of hanging.
    QTimer::singleShot(5000, [this] { loop.Quit(-1); });  // watchdog
  }
  TaskTestKit kit;
  TQtMainLoop loop{nullptr, nullptr};
};

TEST_F(QtLoopFixture, ModalDialogInsideAStepNeitherReentersNorSpins) {
  // These start at values the checks reject, so a dialog timer that never fired fails the test.
  int otherSteps = 0, otherStepsDuringDialog = -1;
  bool busyDuringDialog = false, timerDuringDialog = true;
  kit.Spawn([&](TMxTask& t) {
    QDialog dialog;
    // Parented to the dialog, this timer fires inside exec()'s nested loop 50 ms in. It records
    // the state seen from inside the step, then accepts so exec returns.
    QTimer::singleShot(50, &dialog, [&] {
      otherStepsDuringDialog = otherSteps;
      busyDuringDialog = kit.scheduler.IsBusy();
      timerDuringDialog = loop.IdleTimerActive();
      dialog.accept();
    });
    const int before = otherSteps;
    dialog.exec();
    EXPECT_EQ(otherStepsDuringDialog, before) << "another step ran inside the dialog";
    t.Terminate();
  });
  kit.Spawn([&](TMxTask& t) {
    // On its third step this task ends itself and the loop with 0, so otherSteps reaching 3 shows
    // scheduling went on after the dialog closed.
    if (++otherSteps == 3) {
      t.Terminate();
      loop.Quit(0);
    }
  });
  EXPECT_EQ(loop.Run(), 0);
  EXPECT_TRUE(busyDuringDialog);
  EXPECT_FALSE(timerDuringDialog) << "the idle timer ran while the dialog was open";
  EXPECT_EQ(otherSteps, 3);
}

TEST_F(QtLoopFixture, SignalFromAnotherThreadWakesAnIdleLoop) {
  TMxSignal signal;
  int steps = 0;
  bool idleBeforeSignal = false;
  kit.Spawn([&](TMxTask& t) {
    if (++steps == 1) {
      signal.SetState(false);
      t.WaitFor(signal, kMxInfinite);
      // Returning ends step one; step two runs only after the wait is granted. join keeps the
      // captured references alive while the signal is set.
      QTimer::singleShot(30, [&] {
        idleBeforeSignal = !loop.IdleTimerActive();
        std::thread([&] { signal.SetState(true); }).join();
      });
      return;
    }
    EXPECT_EQ(t.WaitResult(), wrGranted);
    t.Terminate();
    loop.Quit(0);
  });
  EXPECT_EQ(loop.Run(), 0);
  EXPECT_TRUE(idleBeforeSignal) << "the loop spun while no task was ready";
  EXPECT_EQ(steps, 2);
}

TEST_F(QtLoopFixture, PostedCallsRunOnTheGuiThread) {
  const auto gui = std::this_thread::get_id();
  bool ranOnGui = false;
  std::thread([&] {
    // The worker is joined before Run, so this call stays queued until Run's loop delivers it.
    loop.PostToMain([&] {
      ranOnGui = std::this_thread::get_id() == gui;
      loop.Quit(0);
    });
  }).join();
  EXPECT_EQ(loop.Run(), 0);
  EXPECT_TRUE(ranOnGui);
}

}  // namespace
