/*
 * Builds the logic object for each profile window from the tree node its view sits on. A node with
 * no item, or with data of another kind, gets nullptr instead of a model.
 */
#include "curves/ProfileManagerViews.h"

#include "app/model/ModelItem.h"
#include "curves/Profile.h"
#include "curves/ProfileService.h"

std::unique_ptr<TProfileManagerModel> TProfileViewFactory::MakeModel(TModelWindowView<TProfileManagerModel>& view) {
  TProfileService* service = view.ModelItem() != nullptr ? view.ModelItem()->Data().As<TProfileService>() : nullptr;
  if (service == nullptr) return nullptr;
  return std::make_unique<TProfileManagerModel>(*service);
}

// A profile that is not yet attached to a service gets no edit model, even when the node holds a
// profile.
std::unique_ptr<TProfileEditModel> TProfileEditViewFactory::MakeModel(TModelWindowView<TProfileEditModel>& view) {
  TProfile* profile = view.ModelItem() != nullptr ? view.ModelItem()->Data().As<TProfile>() : nullptr;
  if (profile == nullptr || profile->Service() == nullptr) return nullptr;
  return std::make_unique<TProfileEditModel>(*profile);
}
