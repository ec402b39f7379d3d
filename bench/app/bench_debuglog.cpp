// Debug lines per second into the log: the debug window's memo hidden and
// shown (offscreen), lines written on the main thread and from a talk-like
// thread through the cross-thread queue. The memo keeps a bounded number of
// lines, so memory stays flat however long the flood lasts.
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <thread>

#include "app/log/DebugManager.h"
#include "ui/log/DebugWindow.h"
#include "ui/log/FilterEditor.h"

namespace {

double LinesPerSecond(TDebugManager& manager, int lines, bool fromOtherThread) {
  QElapsedTimer timer;
  timer.start();
  if (fromOtherThread) {
    int written = 0;
    while (written < lines) {
      const int batch = std::min(lines - written, static_cast<int>(TDebugManager::kQueueLimit / 2));
      std::thread([&] {
        for (int i = 0; i < batch; ++i) manager.Output(1, 0x0201, "A5 01 02 03 04 05 06 07 ");
      }).join();
      manager.Drain();
      written += batch;
    }
  } else {
    for (int i = 0; i < lines; ++i) manager.Info("a line of the debug log of typical length");
  }
  QApplication::processEvents();  // let a shown memo paint what it got
  return lines / (timer.nsecsElapsed() / 1e9);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  TDebugManager manager;
  TFilterEditor filters(manager.Filters());
  TDebugWindow window(manager, filters);
  manager.SetOutputMemo(&window);
  constexpr int kLines = 200000;
  for (bool shown : {false, true}) {
    if (shown) window.show();
    for (bool other : {false, true}) {
      const double rate = LinesPerSecond(manager, kLines, other);
      std::printf("debug lines/s, window %s, %s: %.0f k  (memo holds %d lines, cap %d)\n", shown ? "open" : "closed",
                  other ? "from another thread" : "main thread", rate / 1000, window.Memo().blockCount(),
                  TDebugWindow::kMaxLines);
    }
  }
  return 0;
}
