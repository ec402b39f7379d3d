#pragma once
// The profile windows as the module tree window shows them: the profile
// manager window on a profile service's node (its logic a
// TProfileManagerModel) and the edit window on a profile's (a
// TProfileEditModel), each model made for the node while the view is
// attached, each form made by the window layer. The profile manager keeps
// both factories.
#include "app/model/ModelFormView.h"
#include "curves/ProfileEditModel.h"
#include "curves/ProfileManagerModel.h"

using IProfileManagerForm = IModelForm<TProfileManagerModel>;
using IProfileEditForm = IModelForm<TProfileEditModel>;

class TProfileViewFactory final : public TModelViewFactory<TProfileManagerModel> {
 protected:
  const char* ClassName() const override { return "TProfileViewFactory"; }
  std::unique_ptr<TProfileManagerModel> MakeModel(TModelItem& item) override;
};

class TProfileEditViewFactory final : public TModelViewFactory<TProfileEditModel> {
 protected:
  const char* ClassName() const override { return "TProfileEditViewFactory"; }
  std::unique_ptr<TProfileEditModel> MakeModel(TModelItem& item) override;
};
