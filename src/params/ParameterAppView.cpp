#include "params/ParameterAppView.h"

#include "app/model/ModelItem.h"
#include "devices/Device.h"
#include "params/Parameter.h"
#include "params/ParameterService.h"
#include "params/ParameterViewModel.h"
#include "runtime/Exception.h"

namespace {

TParAppViewFactory::FormMaker& Maker() {
  static TParAppViewFactory::FormMaker maker;
  return maker;
}

}  // namespace

void TParAppViewFactory::SetFormMaker(FormMaker maker) { Maker() = std::move(maker); }
bool TParAppViewFactory::HasFormMaker() { return static_cast<bool>(Maker()); }

std::unique_ptr<TApplicationView> TParAppViewFactory::CreateView() {
  if (!Maker()) throw Exception("TParAppViewFactory.CreateView: no window for parameter views");
  return std::make_unique<TParameterAppView>(*this, Maker()(), unitSystem_);
}

TParameterAppView::TParameterAppView(TApplicationViewFactory& factory, std::unique_ptr<IParameterViewForm> form,
                                     std::function<TUnitSystem()> unitSystem)
    : TApplicationView(factory), form_(std::move(form)), unitSystem_(std::move(unitSystem)) {
  SetPanel(form_->Panel());
  SetStatusBar(form_->StatusBar());
}

TParameterAppView::~TParameterAppView() { Close(); }

void TParameterAppView::Notify(TViewEvent event) {
  if (event == veAttached) Open();
  if (event == veDetached || event == veDestroyed) Close();
  TApplicationView::Notify(event);
}

void TParameterAppView::Open() {
  Close();
  TParameter* directory = ModelItem() != nullptr ? ModelItem()->Data().As<TParameter>() : nullptr;
  auto* service = directory != nullptr ? dynamic_cast<TParameterService*>(&directory->Host()) : nullptr;
  if (service == nullptr) return;
  model_ = std::make_unique<TParameterViewModel>(*service, *directory, service->Device().GetProperty("UserName"),
                                                 unitSystem_);
  form_->Show(model_.get());
}

void TParameterAppView::Close() {
  if (!model_) return;
  form_->Show(nullptr);
  model_.reset();
}
