// The module tree's refresh into the Qt tree control, shown offscreen; each
// figure includes Qt's own layout and paint of the change.
#include <QApplication>

#include "app/ModelBench.h"
#include "runtime/MxTimer.h"
#include "ui/tree/QtTreeControl.h"

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  {
    TQtTreeControl tree;
    tree.resize(400, 800);
    tree.show();
    bench::RunModelBench("Qt", tree, [&tree] {
      tree.repaint();
      QApplication::processEvents();
    });
  }
  TMxTimerQueue::Instance().Shutdown();
  return 0;
}
