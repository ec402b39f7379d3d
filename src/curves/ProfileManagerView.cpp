/*
 * Makes a manager model only for an item whose data is a profile service; any other item gets
 * nullptr.
 */
#include "curves/ProfileManagerView.h"

#include "app/model/ModelItem.h"
#include "curves/ProfileService.h"

std::unique_ptr<TProfileManagerModel> TProfileViewFactory::MakeModel(TModelItem& item) {
  TProfileService* service = item.Data().As<TProfileService>();
  if (service == nullptr) return nullptr;
  return std::make_unique<TProfileManagerModel>(*service);
}
