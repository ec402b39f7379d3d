#pragma once
// The profile edit window as the module tree window shows it for a
// profile's node: a view whose form the window layer makes and whose logic
// is a TProfileEditModel made for the profile while the view is attached.
// The profile manager keeps the factory.
#include "app/model/ModelFormView.h"
#include "curves/ProfileEditModel.h"

using IProfileEditForm = IModelForm<TProfileEditModel>;

class TProfileEditViewFactory final : public TModelViewFactory<TProfileEditModel> {
 protected:
  const char* ClassName() const override { return "TProfileEditViewFactory"; }
  std::unique_ptr<TProfileEditModel> MakeModel(TModelItem& item) override;
};
