#include "variables/VarDirAppView.h"

#include "app/model/EntryManager.h"
#include "app/model/ModelItem.h"
#include "variables/VariableService.h"

std::unique_ptr<TVarDirViewModel> TVarDirViewFactory::MakeModel(TVarDirAppView& view) {
  TVariableService* service =
      view.ModelItem() != nullptr ? view.ModelItem()->Data().As<TVariableService>() : nullptr;
  if (service == nullptr) return nullptr;
  auto model = std::make_unique<TVarDirViewModel>(*service);
  // A section opens where the engineer would open it: its node in the tree
  // this view is shown in.
  model->OnOpen = [&view](TModelItem& section) {
    if (view.Entry() != nullptr) view.Entry()->Binding().SelectItem(section);
  };
  return model;
}
