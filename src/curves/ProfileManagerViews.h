#pragma once
// The profile windows as the module tree window shows them: the profile
// manager window on a profile service's node (its logic a
// TProfileManagerModel) and the edit window on a profile's (a
// TProfileEditModel). The profile manager keeps both factories.
#include "app/model/ModelWindowView.h"
#include "curves/ProfileEditModel.h"
#include "curves/ProfileManagerModel.h"

using IProfileManagerForm = IModelWindowForm<TProfileManagerModel>;
using IProfileEditForm = IModelWindowForm<TProfileEditModel>;

class TProfileViewFactory final : public TModelWindowFactory<TProfileManagerModel> {
 protected:
  const char* ClassName() const override { return "TProfileViewFactory"; }
  std::unique_ptr<TProfileManagerModel> MakeModel(TModelWindowView<TProfileManagerModel>& view) override;
};

class TProfileEditViewFactory final : public TModelWindowFactory<TProfileEditModel> {
 protected:
  const char* ClassName() const override { return "TProfileEditViewFactory"; }
  std::unique_ptr<TProfileEditModel> MakeModel(TModelWindowView<TProfileEditModel>& view) override;
};
