#include "app/model/ModelManager.h"

#include <algorithm>
#include <exception>

#include "app/model/EntryManager.h"
#include "runtime/Exception.h"
#include "runtime/MxRuntime.h"

TModelManager::TModelManager(TMxScheduler& scheduler, const IImageList* images) : images_(images) {
  root_ = &CreateItem();
  task_ = MakeTask(scheduler);
  task_->OnExecute = [this](TMxTask& task) { Step(task); };
  task_->Start();
}

TModelManager::~TModelManager() {
  task_.reset();
  while (!bindings_.empty()) bindings_.back()->Unbind();
  // Everything goes with the model, so nothing is left unreleased.
  destroying_ = true;
  for (TModelItem* item : items_) item->state_ |= TModelItem::kReleased;
  for (TModelItem* item : items_) delete item;
}

void TModelManager::Adopt(TModelItem& item) {
  items_.push_back(&item);
  item.self_ = std::prev(items_.end());
}

void TModelManager::BeginUpdate() {
  if (refreshing_) throw Exception("TModelManager.BeginUpdate: internal error");
  ++updateCount_;
  changing_ = true;
}

void TModelManager::EndUpdate() {
  if (updateCount_ <= 0) throw Exception("TModelManager.EndUpdate: no update to end");
  if (--updateCount_ > 0) return;
  dirty_ |= 1;
  signal_.SetState(true);
}

// The task is parked on the signal. The outermost EndUpdate wakes it; this
// step arms the refresh and wakes itself, and the next one, a scheduler turn
// later, refreshes: what other tasks change in between comes with it.
void TModelManager::Step(TMxTask& task) {
  signal_.SetState(false);
  task.WaitFor(signal_, kMxInfinite);
  if (refreshPending_) {
    refreshPending_ = false;
    // A failing refresh is reported, but the task must live on: without it
    // no tree would ever change again.
    try {
      Refresh();
    } catch (const std::exception& e) {
      mxruntime::ReportUnhandledTaskException(e.what());
    }
  } else if ((dirty_ & 1) != 0) {
    refreshPending_ = true;
    signal_.SetState(true);
    dirty_ &= static_cast<uint8_t>(~1u);
  }
}

void TModelManager::Refresh() {
  if (updateCount_ > 0 || refreshing_) return;
  changing_ = false;
  refreshing_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{refreshing_};
  // A binding's OnChange may close a window and with it another binding.
  const std::vector<TEntryManager*> bindings = bindings_;
  for (TEntryManager* binding : bindings)
    if (std::find(bindings_.begin(), bindings_.end(), binding) != bindings_.end()) binding->Refresh();
  for (TModelItem* item : touched_) {
    item->changes_ = 0;
    item->touched_ = false;
    item->touchedChildren_.clear();
  }
  touched_.clear();
  for (TModelItem* item : released_) {
    items_.erase(item->self_);
    delete item;
  }
  released_.clear();
}

void TModelManager::Register(TEntryManager& binding) { bindings_.push_back(&binding); }

void TModelManager::Unregister(TEntryManager& binding) {
  bindings_.erase(std::remove(bindings_.begin(), bindings_.end(), &binding), bindings_.end());
}
