#include "curves/ProfileManagerViews.h"

#include "app/model/ModelItem.h"
#include "curves/Profile.h"
#include "curves/ProfileService.h"

std::unique_ptr<TProfileManagerModel> TProfileViewFactory::MakeModel(TModelItem& item) {
  TProfileService* service = item.Data().As<TProfileService>();
  if (service == nullptr) return nullptr;
  return std::make_unique<TProfileManagerModel>(*service);
}

std::unique_ptr<TProfileEditModel> TProfileEditViewFactory::MakeModel(TModelItem& item) {
  TProfile* profile = item.Data().As<TProfile>();
  if (profile == nullptr || profile->Service() == nullptr) return nullptr;
  return std::make_unique<TProfileEditModel>(*profile);
}
