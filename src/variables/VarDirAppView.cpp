#include "variables/VarDirAppView.h"

#include "app/model/EntryManager.h"
#include "app/model/ModelItem.h"
#include "runtime/Exception.h"
#include "variables/VarDirViewModel.h"
#include "variables/VariableService.h"

namespace {

TVarDirViewFactory::FormMaker& Maker() {
  static TVarDirViewFactory::FormMaker maker;
  return maker;
}

}  // namespace

void TVarDirViewFactory::SetFormMaker(FormMaker maker) { Maker() = std::move(maker); }
bool TVarDirViewFactory::HasFormMaker() { return static_cast<bool>(Maker()); }

std::unique_ptr<TApplicationView> TVarDirViewFactory::CreateView() {
  if (!Maker()) throw Exception("TVarDirViewFactory.CreateView: no window for section lists");
  return std::make_unique<TVarDirAppView>(*this, Maker()());
}

TVarDirAppView::TVarDirAppView(TApplicationViewFactory& factory, std::unique_ptr<IVarDirViewForm> form)
    : TApplicationView(factory), form_(std::move(form)) {
  SetPanel(form_->Panel());
  SetStatusBar(form_->StatusBar());
}

TVarDirAppView::~TVarDirAppView() { Close(); }

void TVarDirAppView::Notify(TViewEvent event) {
  if (event == veAttached) Open();
  if (event == veDetached || event == veDestroyed) Close();
  TApplicationView::Notify(event);
}

void TVarDirAppView::Open() {
  Close();
  TVariableService* service = ModelItem() != nullptr ? ModelItem()->Data().As<TVariableService>() : nullptr;
  if (service == nullptr) return;
  model_ = std::make_unique<TVarDirViewModel>(*service);
  // A section opens where the engineer would open it: its node in the tree
  // this view is shown in.
  model_->OnOpen = [this](TModelItem& section) {
    if (Entry() != nullptr) Entry()->Binding().SelectItem(section);
  };
  form_->Show(model_.get());
}

void TVarDirAppView::Close() {
  if (!model_) return;
  form_->Show(nullptr);
  model_.reset();
}
