#include "variables/VarAppView.h"

#include "app/model/ModelItem.h"
#include "devices/Device.h"
#include "runtime/Exception.h"
#include "variables/DirItem.h"
#include "variables/VarAppViewModel.h"
#include "variables/VariableService.h"

namespace {

TVarAppViewFactory::FormMaker& Maker() {
  static TVarAppViewFactory::FormMaker maker;
  return maker;
}

}  // namespace

void TVarAppViewFactory::SetFormMaker(FormMaker maker) { Maker() = std::move(maker); }
bool TVarAppViewFactory::HasFormMaker() { return static_cast<bool>(Maker()); }

std::unique_ptr<TApplicationView> TVarAppViewFactory::CreateView() {
  if (!Maker()) throw Exception("TVarAppViewFactory.CreateView: no window for variable views");
  return std::make_unique<TVarAppView>(*this, Maker()(), manager_);
}

TVarAppView::TVarAppView(TApplicationViewFactory& factory, std::unique_ptr<IVarAppViewForm> form,
                         const TVariableManager* manager)
    : TApplicationView(factory), form_(std::move(form)), manager_(manager) {
  SetPanel(form_->Panel());
  SetStatusBar(form_->StatusBar());
}

TVarAppView::~TVarAppView() { Close(); }

void TVarAppView::Notify(TViewEvent event) {
  if (event == veAttached) Open();
  if (event == veDetached || event == veDestroyed) Close();
  TApplicationView::Notify(event);
}

void TVarAppView::Open() {
  Close();
  TDirItem* section = ModelItem() != nullptr ? ModelItem()->Data().As<TDirItem>() : nullptr;
  auto* service = section != nullptr ? dynamic_cast<TVariableService*>(&section->Owner()) : nullptr;
  if (service == nullptr) return;
  model_ = std::make_unique<TVarAppViewModel>(*service, *section, service->Device().GetProperty("UserName"), manager_);
  form_->Show(model_.get());
}

void TVarAppView::Close() {
  if (!model_) return;
  form_->Show(nullptr);
  model_.reset();
}
