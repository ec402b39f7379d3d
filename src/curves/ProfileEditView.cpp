/*
 * Makes an edit model only for an item whose data is a profile in a service; any other item gets
 * nullptr instead of the model's exception.
 */
#include "curves/ProfileEditView.h"

#include "app/model/ModelItem.h"
#include "curves/Profile.h"

std::unique_ptr<TProfileEditModel> TProfileEditViewFactory::MakeModel(TModelItem& item) {
  TProfile* profile = item.Data().As<TProfile>();
  if (profile == nullptr || profile->Service() == nullptr) return nullptr;
  return std::make_unique<TProfileEditModel>(*profile);
}
