#include "scope/OsciGraphAppView.h"

#include "app/model/ModelItem.h"
#include "runtime/Exception.h"
#include "scope/OsciClient.h"
#include "scope/OsciGraphViewModel.h"
#include "scope/OsciService.h"

namespace {

TOsciGraphViewFactory::FormMaker& Maker() {
  static TOsciGraphViewFactory::FormMaker maker;
  return maker;
}

}  // namespace

void TOsciGraphViewFactory::SetFormMaker(FormMaker maker) { Maker() = std::move(maker); }
bool TOsciGraphViewFactory::HasFormMaker() { return static_cast<bool>(Maker()); }

std::unique_ptr<TApplicationView> TOsciGraphViewFactory::CreateView() {
  if (!Maker()) throw Exception("TOsciGraphViewFactory.CreateView: no window for oscilloscope graphs");
  return std::make_unique<TOsciGraphAppView>(*this, Maker()());
}

TOsciGraphAppView::TOsciGraphAppView(TApplicationViewFactory& factory, std::unique_ptr<IOsciGraphViewForm> form)
    : TApplicationView(factory), form_(std::move(form)) {
  SetPanel(form_->Panel());
  SetStatusBar(form_->StatusBar());
}

TOsciGraphAppView::~TOsciGraphAppView() { Close(); }

void TOsciGraphAppView::Notify(TViewEvent event) {
  if (event == veAttached) Open();
  if (event == veDetached || event == veDestroyed) Close();
  TApplicationView::Notify(event);
}

void TOsciGraphAppView::Open() {
  Close();
  TOsciClient* client = ModelItem() != nullptr ? ModelItem()->Data().As<TOsciClient>() : nullptr;
  if (client == nullptr || client->Service() == nullptr) return;
  model_ = std::make_unique<TOsciGraphViewModel>(*client->Service(), *client);
  form_->Show(model_.get());
}

void TOsciGraphAppView::Close() {
  if (!model_) return;
  form_->Show(nullptr);
  model_.reset();
}
