#include "scope/OsciItemsAppView.h"

#include "app/model/EntryManager.h"
#include "app/model/ModelItem.h"
#include "runtime/Exception.h"
#include "scope/OsciItemsViewModel.h"
#include "scope/OsciService.h"

namespace {

TOsciItemsViewFactory::FormMaker& Maker() {
  static TOsciItemsViewFactory::FormMaker maker;
  return maker;
}

}  // namespace

void TOsciItemsViewFactory::SetFormMaker(FormMaker maker) { Maker() = std::move(maker); }
bool TOsciItemsViewFactory::HasFormMaker() { return static_cast<bool>(Maker()); }

std::unique_ptr<TApplicationView> TOsciItemsViewFactory::CreateView() {
  if (!Maker()) throw Exception("TOsciItemsViewFactory.CreateView: no window for recording lists");
  return std::make_unique<TOsciItemsAppView>(*this, Maker()());
}

TOsciItemsAppView::TOsciItemsAppView(TApplicationViewFactory& factory, std::unique_ptr<IOsciItemsViewForm> form)
    : TApplicationView(factory), form_(std::move(form)) {
  SetPanel(form_->Panel());
  SetStatusBar(form_->StatusBar());
}

TOsciItemsAppView::~TOsciItemsAppView() { Close(); }

void TOsciItemsAppView::Notify(TViewEvent event) {
  if (event == veAttached) Open();
  if (event == veDetached || event == veDestroyed) Close();
  TApplicationView::Notify(event);
}

void TOsciItemsAppView::Open() {
  Close();
  TOsciService* service = ModelItem() != nullptr ? ModelItem()->Data().As<TOsciService>() : nullptr;
  if (service == nullptr) return;
  model_ = std::make_unique<TOsciItemsViewModel>(*service);
  // A setting opens where the engineer would open it: its node in the tree
  // this view is shown in.
  model_->OnOpen = [this](TModelItem& setting) {
    if (Entry() != nullptr) Entry()->Binding().SelectItem(setting);
  };
  form_->Show(model_.get());
}

void TOsciItemsAppView::Close() {
  if (!model_) return;
  form_->Show(nullptr);
  model_.reset();
}
