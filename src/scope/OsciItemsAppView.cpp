#include "scope/OsciItemsAppView.h"

#include "app/model/EntryManager.h"
#include "app/model/ModelItem.h"
#include "scope/OsciService.h"

std::unique_ptr<TOsciItemsViewModel> TOsciItemsViewFactory::MakeModel(TOsciItemsAppView& view) {
  TOsciService* service = view.ModelItem() != nullptr ? view.ModelItem()->Data().As<TOsciService>() : nullptr;
  if (service == nullptr) return nullptr;
  auto model = std::make_unique<TOsciItemsViewModel>(*service);
  // A setting opens where the engineer would open it: its node in the tree
  // this view is shown in.
  model->OnOpen = [&view](TModelItem& setting) {
    if (view.Entry() != nullptr) view.Entry()->Binding().SelectItem(setting);
  };
  return model;
}
