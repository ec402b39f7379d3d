/*
 * Builds a view's model from the messages service held as its model item's data; no item or no
 * such service gives no model.
 */
#include "messages/MessagesAppView.h"

#include "app/model/ModelItem.h"
#include "messages/MessagesService.h"

std::unique_ptr<TMessagesViewModel> TMessagesViewFactory::MakeModel(TMessagesAppView& view) {
  TMessagesService* service =
      view.ModelItem() != nullptr ? view.ModelItem()->Data().As<TMessagesService>() : nullptr;
  if (service == nullptr) return nullptr;
  return std::make_unique<TMessagesViewModel>(*service);
}
