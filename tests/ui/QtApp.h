#pragma once
// One offscreen QApplication for a test binary, set up as the program has it.
#include <QApplication>

inline QApplication& TestApp() {
  static int argc = 1;
  static char name[] = "test_ui";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    auto* created = new QApplication(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return created;
  }();
  return *app;
}

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

// Runs the event loop until pred holds, as the program's own loop would:
// QTest::qWaitFor sleeps 10 ms whenever the queue runs dry, which turns a
// drive conversation of a few thousand round trips into half a minute.
template <class Pred>
bool WaitUntil(Pred pred, int ms) {
  QElapsedTimer clock;
  clock.start();
  QTimer tick;  // wakes the wait now and then to look at pred again
  tick.start(5);
  while (!pred()) {
    if (clock.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}
