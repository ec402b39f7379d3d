#pragma once
// The module tree model: the items every device and service shows, and the
// trees bound to it. Services change it from anywhere on the GUI thread, each
// change inside BeginUpdate/EndUpdate; the bound trees are brought up to date
// lazily, by the model's own task, two scheduler turns after the outermost
// EndUpdate of a batch, so a batch of any size costs one refresh, and changes
// made by other tasks in between are shown by the same refresh.
//
// The program has one model, owned by the device manager; every module tree
// window binds its tree to it (TEntryManager) and must unbind first.
#include <cstdint>
#include <list>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/model/ModelItem.h"
#include "runtime/MxTaskControl.h"

class IImageList;
class TEntryManager;

class TModelManager {
 public:
  // The refresh task runs on scheduler (the main scheduler in the program).
  explicit TModelManager(TMxScheduler& scheduler, const IImageList* images = nullptr);
  // Bindings still registered are unbound (their trees emptied); every item
  // is freed.
  ~TModelManager();
  TModelManager(const TModelManager&) = delete;
  TModelManager& operator=(const TModelManager&) = delete;

  // A new item owned by the model: Item's constructor takes the model first,
  // then args.
  template <class Item = TModelItem, class... Args>
  Item& CreateItem(Args&&... args) {
    static_assert(std::is_base_of_v<TModelItem, Item>, "model items derive from TModelItem");
    Item* item = new Item(*this, std::forward<Args>(args)...);
    Adopt(*item);
    return *item;
  }

  TModelItem& Root() const { return *root_; }
  const IImageList* Images() const { return images_; }

  // Raises "TModelManager.BeginUpdate: internal error" while a refresh runs.
  void BeginUpdate();
  // The outermost EndUpdate wakes the refresh task.
  void EndUpdate();
  int32_t UpdateCount() const { return updateCount_; }
  bool Changing() const { return changing_; }
  bool Refreshing() const { return refreshing_; }

  // Brings every bound tree up to date now (nothing inside a bracket) and
  // frees the released items.
  void Refresh();

  size_t ItemCount() const { return items_.size(); }
  const std::vector<TEntryManager*>& Bindings() const { return bindings_; }
  // Items released since the last refresh, about to be freed by it.
  const std::vector<TModelItem*>& ReleasedItems() const { return released_; }
  TMxTask& Task() const { return *task_; }

 private:
  friend class TModelItem;
  friend class TEntryManager;
  void Adopt(TModelItem& item);
  void Step(TMxTask& task);
  void Register(TEntryManager& binding);
  void Unregister(TEntryManager& binding);

  std::list<TModelItem*> items_;  // owned, in creation order
  TModelItem* root_ = nullptr;
  int32_t updateCount_ = 0;
  bool refreshing_ = false;
  bool changing_ = false;
  bool destroying_ = false;
  std::vector<TEntryManager*> bindings_;
  const IImageList* images_;
  TMxSignal signal_;
  bool refreshPending_ = false;
  uint8_t dirty_ = 0;
  std::vector<TModelItem*> touched_;   // items whose Touched() is set
  std::vector<TModelItem*> released_;  // released since the last purge
  TMxTaskPtr task_;
};

// BeginUpdate/EndUpdate for one scope, so that an exception between them
// cannot leave the model locked.
class TModelUpdate {
 public:
  explicit TModelUpdate(TModelManager& model) : model_(model) { model_.BeginUpdate(); }
  ~TModelUpdate() { model_.EndUpdate(); }
  TModelUpdate(const TModelUpdate&) = delete;
  TModelUpdate& operator=(const TModelUpdate&) = delete;

 private:
  TModelManager& model_;
};
