#pragma once
// Application views: the right-hand pane that a module tree window shows for
// the selected item. Every kind of view has its factory (a subclass of
// TApplicationViewFactory, named by the model items it opens), which owns
// its views and pools the idle ones. A window takes a view (GetView), hands
// it the item's state object (SetData), attaches it to its panes, and later
// detaches and releases it, getting the state object back for the item's
// entry, so the item shows the same state when it is selected again.
//
// The view lends its panel and status bar (IViewControl) to the window while
// it is attached. The form that implements a view hooks OnNotify and the
// action handlers.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/ports/ViewPorts.h"

class TEntryItem;
class TModelItem;
class TApplicationViewFactory;

// A view's state for one item; each kind of view derives its own.
class TViewData {
 public:
  virtual ~TViewData() = default;
};

enum TViewEvent : uint8_t {
  veDataSet = 0,    // SetData, after the data is stored
  veAttached = 1,   // Attach, after the controls moved into the host
  veDetached = 2,   // Detach, before the controls go back
  veReleased = 3,   // Release, before the data is handed back
  veCreated = 4,    // the factory made the view
  veDestroyed = 5,  // the factory is about to free the view
};

// The host window's generic actions, by tag; every other action has tag 0.
enum TViewActionTag : int32_t {
  atNone = 0,
  atNewProject = 10,   // "&New project..."
  atOpenProject = 11,  // "&Open project..."
  atSave = 12,         // "&Save"
  atSaveAs = 13,       // "Save &As..."
  atSaveAll = 14,      // "Sa&ve All"
  atPrint = 15,        // "&Print"
  atClose = 17,        // "&Close"
  atCloseAll = 18,     // "Close A&ll"
  atExit = 19,         // "E&xit"
  atCut = 22,          // "Cu&t"
  atCopy = 23,         // "&Copy"
  atPaste = 24,        // "&Paste"
  atDelete = 25,       // "&Delete"
};

// An action of the host window as a view sees it. A view that takes it sets
// handled and, when asked to update it, sets Enabled.
struct TViewAction {
  int32_t Tag = atNone;
  bool Enabled = false;
};

class TApplicationView {
 public:
  using ActionHandler = std::function<void(TViewAction& action, bool& handled)>;

  explicit TApplicationView(TApplicationViewFactory& factory);
  virtual ~TApplicationView();
  TApplicationView(const TApplicationView&) = delete;
  TApplicationView& operator=(const TApplicationView&) = delete;

  virtual void Notify(TViewEvent event);
  virtual void ExecuteAction(TViewAction& action, bool& handled);
  virtual void UpdateAction(TViewAction& action, bool& handled);

  // Called once each by the factory right after it made the view's form.
  // Both controls must outlive the view. Raise "panel redefinition not
  // allowed" and "Status bar redefinition not allowed" when called again.
  void SetPanel(IViewControl& control);
  void SetStatusBar(IViewControl& control);

  // The view holds the item's state object while it is attached.
  void SetData(std::unique_ptr<TViewData> data);
  // Moves the controls into the host's panes and shows them; nothing when
  // already attached.
  void Attach(TEntryItem& entry, TViewParent hostPanel, TViewParent hostStatus);
  // Hides the controls and gives them back; nothing when not attached.
  void Detach();
  // Detaches when still attached, hands the state object back and returns
  // the view to its factory's pool. Raises for a view that is in the pool.
  std::unique_ptr<TViewData> Release();

  TApplicationViewFactory& Factory() const { return factory_; }
  TEntryItem* Entry() const { return entry_; }
  TModelItem* ModelItem() const { return modelItem_; }
  TViewData* Data() const { return data_.get(); }
  bool Attached() const { return attached_; }
  bool InPool() const { return inPool_; }
  IViewControl* Panel() const { return panel_; }
  IViewControl* StatusBar() const { return statusBar_; }
  TViewParent HostPanel() const { return hostPanel_; }
  TViewParent HostStatus() const { return hostStatus_; }

  ActionHandler OnExecuteAction;
  ActionHandler OnUpdateAction;
  std::function<void(TViewEvent event)> OnNotify;

 private:
  friend class TApplicationViewFactory;
  static void Lend(IViewControl* control, TViewParent& home, TViewParent host);
  static void GiveBack(IViewControl* control, TViewParent home);

  TApplicationViewFactory& factory_;
  TEntryItem* entry_ = nullptr;
  TModelItem* modelItem_ = nullptr;
  TViewParent panelHome_ = nullptr;
  TViewParent statusHome_ = nullptr;
  IViewControl* panel_ = nullptr;
  IViewControl* statusBar_ = nullptr;
  TViewParent hostPanel_ = nullptr;
  TViewParent hostStatus_ = nullptr;
  bool attached_ = false;
  bool inPool_ = false;
  std::unique_ptr<TViewData> data_;
};

// Owns every view it made. A view should own its form (and the controls it
// lends), so that it is whole until the factory frees it: the base class
// frees the views only after a subclass's own members are gone, unless the
// subclass calls FreeViews() in its destructor.
class TApplicationViewFactory {
 public:
  TApplicationViewFactory() = default;
  virtual ~TApplicationViewFactory() { FreeViews(); }
  TApplicationViewFactory(const TApplicationViewFactory&) = delete;
  TApplicationViewFactory& operator=(const TApplicationViewFactory&) = delete;

  // The view released last, or a new one (which gets veCreated).
  TApplicationView& GetView();
  size_t PoolCount() const { return pool_.size(); }
  size_t ViewCount() const { return views_.size(); }

 protected:
  // A new view of this factory's kind, with its form.
  virtual std::unique_ptr<TApplicationView> CreateView() = 0;
  // Every view gets veDestroyed and is freed; one still lent to a window is
  // detached first (and reported: its window should have released it).
  void FreeViews();

 private:
  friend class TApplicationView;
  void Return(TApplicationView& view);

  std::vector<std::unique_ptr<TApplicationView>> views_;  // all, lent or idle
  std::vector<TApplicationView*> pool_;                   // the idle ones
};
