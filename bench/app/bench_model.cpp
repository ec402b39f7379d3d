// The module tree's refresh into the in-memory tree control: the binding's
// own cost, without a toolkit.
#include "app/ModelBench.h"
#include "app/model/MemoryTreeControl.h"
#include "runtime/MxTimer.h"

int main() {
  {
    TMemoryTreeControl tree;
    bench::RunModelBench("in-memory", tree, [] {});
  }
  TMxTimerQueue::Instance().Shutdown();
  return 0;
}
