#include "messages/MessagesAppView.h"

#include "app/model/ModelItem.h"
#include "messages/MessagesService.h"
#include "messages/MessagesViewModel.h"
#include "runtime/Exception.h"

namespace {

TMessagesViewFactory::FormMaker& Maker() {
  static TMessagesViewFactory::FormMaker maker;
  return maker;
}

}  // namespace

void TMessagesViewFactory::SetFormMaker(FormMaker maker) { Maker() = std::move(maker); }
bool TMessagesViewFactory::HasFormMaker() { return static_cast<bool>(Maker()); }

std::unique_ptr<TApplicationView> TMessagesViewFactory::CreateView() {
  if (!Maker()) throw Exception("TMessagesViewFactory.CreateView: no window for messages");
  return std::make_unique<TMessagesAppView>(*this, Maker()());
}

TMessagesAppView::TMessagesAppView(TApplicationViewFactory& factory, std::unique_ptr<IMessagesViewForm> form)
    : TApplicationView(factory), form_(std::move(form)) {
  SetPanel(form_->Panel());
  SetStatusBar(form_->StatusBar());
}

TMessagesAppView::~TMessagesAppView() { Close(); }

void TMessagesAppView::Notify(TViewEvent event) {
  if (event == veAttached) Open();
  if (event == veDetached || event == veDestroyed) Close();
  TApplicationView::Notify(event);
}

void TMessagesAppView::Open() {
  Close();
  TMessagesService* service = ModelItem() != nullptr ? ModelItem()->Data().As<TMessagesService>() : nullptr;
  if (service == nullptr) return;
  model_ = std::make_unique<TMessagesViewModel>(*service);
  form_->Show(model_.get());
}

void TMessagesAppView::Close() {
  if (!model_) return;
  form_->Show(nullptr);
  model_.reset();
}
