/*
 * Implements lending a view's controls to a host window, and the factory's pool. A view goes from
 * GetView through SetData and Attach to Detach and Release. Release moves the data out and pushes
 * the view onto its factory's pool. GetView pops a pooled view or makes one with CreateView.
 * OnNotify hears each step.
 */
#include "app/model/ApplicationView.h"

#include <exception>
#include <string>

#include "app/log/DebugLog.h"
#include "app/model/EntryManager.h"
#include "runtime/Exception.h"

// --- TApplicationView

TApplicationView::TApplicationView(TApplicationViewFactory& factory) : factory_(factory) {}

TApplicationView::~TApplicationView() = default;

void TApplicationView::Notify(TViewEvent event) {
  if (OnNotify) OnNotify(event);
}

void TApplicationView::ExecuteAction(TViewAction& action, bool& handled) {
  if (OnExecuteAction) OnExecuteAction(action, handled);
}

void TApplicationView::UpdateAction(TViewAction& action, bool& handled) {
  if (OnUpdateAction) OnUpdateAction(action, handled);
}

void TApplicationView::SetPanel(IViewControl& control) {
  if (panel_ != nullptr) throw Exception("panel redefinition not allowed");
  panel_ = &control;
  control.SetVisible(false);
  // The host is nullptr before any Attach and after Detach, so the control is then parented to
  // nullptr and its old parent is recorded as home.
  Lend(panel_, panelHome_, hostPanel_);
  if (attached_) control.SetVisible(true);
}

void TApplicationView::SetStatusBar(IViewControl& control) {
  if (statusBar_ != nullptr) throw Exception("Status bar redefinition not allowed");
  statusBar_ = &control;
  control.SetVisible(false);
  Lend(statusBar_, statusHome_, hostStatus_);
  if (attached_) control.SetVisible(true);
}

void TApplicationView::SetData(std::unique_ptr<TViewData> data) {
  data_ = std::move(data);
  Notify(veDataSet);
}

void TApplicationView::Lend(IViewControl* control, TViewParent& home, TViewParent host) {
  if (control == nullptr) return;
  // Remembers the control's own parent so that GiveBack can return it there.
  home = control->Parent();
  control->SetParent(host);
}

void TApplicationView::GiveBack(IViewControl* control, TViewParent home) {
  if (control == nullptr) return;
  control->SetVisible(false);
  control->SetParent(home);
}

void TApplicationView::Attach(TEntryItem& entry, TViewParent hostPanel, TViewParent hostStatus) {
  // A second Attach is ignored and keeps the first entry and hosts.
  if (attached_) return;
  entry_ = &entry;
  modelItem_ = &entry.ModelItem();
  hostPanel_ = hostPanel;
  hostStatus_ = hostStatus;
  Lend(panel_, panelHome_, hostPanel);
  if (panel_ != nullptr) panel_->SetVisible(true);
  Lend(statusBar_, statusHome_, hostStatus);
  if (statusBar_ != nullptr) statusBar_->SetVisible(true);
  attached_ = true;
  Notify(veAttached);
}

void TApplicationView::Detach() {
  if (!attached_) return;
  // Sent while the controls are still in the host and entry_ is still set.
  Notify(veDetached);
  GiveBack(panel_, panelHome_);
  GiveBack(statusBar_, statusHome_);
  entry_ = nullptr;
  modelItem_ = nullptr;
  hostPanel_ = nullptr;
  hostStatus_ = nullptr;
  attached_ = false;
}

std::unique_ptr<TViewData> TApplicationView::Release() {
  if (inPool_) throw Exception("TApplicationView.Release: view is not in use");
  // A pooled view must not keep its controls in a window: the next window
  // that takes it could not attach it.
  Detach();
  Notify(veReleased);
  // Moved out before Return, so a pooled view holds no item's state.
  std::unique_ptr<TViewData> data = std::move(data_);
  factory_.Return(*this);
  return data;
}

// --- TApplicationViewFactory

void TApplicationViewFactory::FreeViews() {
  // Runs in destructors: a failing form is reported, and the rest still go.
  for (const std::unique_ptr<TApplicationView>& view : views_) {
    try {
      if (!view->inPool_) {
        DebugError("TApplicationViewFactory.Destroy: view still in use");
        // Puts its controls back home before the views are freed.
        view->Detach();
      }
      view->Notify(veDestroyed);
    } catch (const std::exception& e) {
      DebugError(std::string("TApplicationViewFactory.Destroy: ") + e.what());
    }
  }
  // Clearing views_ destroys every view; pool_ only held raw pointers into it.
  pool_.clear();
  views_.clear();
}

TApplicationView& TApplicationViewFactory::GetView() {
  if (!pool_.empty()) {
    TApplicationView* view = pool_.back();
    pool_.pop_back();
    view->inPool_ = false;
    return *view;
  }
  std::unique_ptr<TApplicationView> created = CreateView();
  // A view bound to another factory would be returned to that factory's pool by Release, so it is
  // refused here.
  if (!created || &created->factory_ != this)
    throw Exception("TApplicationViewFactory.GetView: CreateView made no view of this factory");
  TApplicationView& view = *created;
  views_.push_back(std::move(created));
  view.Notify(veCreated);
  return view;
}

void TApplicationViewFactory::Return(TApplicationView& view) {
  view.inPool_ = true;
  pool_.push_back(&view);
}
