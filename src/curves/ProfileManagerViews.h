#pragma once
// The profile windows as the module tree window shows them: the profile
// manager window on a profile service's node (its logic a
// TProfileManagerModel) and the edit window on a profile's (a
// TProfileEditModel). The profile manager keeps both factories.
#include "curves/CurveWindowFactory.h"
#include "curves/ProfileEditModel.h"
#include "curves/ProfileManagerModel.h"

using IProfileManagerForm = ICurveWindowForm<TProfileManagerModel>;
using IProfileEditForm = ICurveWindowForm<TProfileEditModel>;

class TProfileViewFactory final : public TCurveWindowFactory<TProfileManagerModel> {
 protected:
  const char* ClassName() const override { return "TProfileViewFactory"; }
  std::unique_ptr<TProfileManagerModel> MakeModel(TCurveWindowView<TProfileManagerModel>& view) override;
};

class TProfileEditViewFactory final : public TCurveWindowFactory<TProfileEditModel> {
 protected:
  const char* ClassName() const override { return "TProfileEditViewFactory"; }
  std::unique_ptr<TProfileEditModel> MakeModel(TCurveWindowView<TProfileEditModel>& view) override;
};
