#pragma once
// The profile manager window as the module tree window shows it for a
// profile service's node: a view whose form the window layer makes and
// whose logic is a TProfileManagerModel made for the service while the
// view is attached. The profile manager keeps the factory.
#include "app/model/ModelFormView.h"
#include "curves/ProfileManagerModel.h"

using IProfileManagerForm = IModelForm<TProfileManagerModel>;

class TProfileViewFactory final : public TModelViewFactory<TProfileManagerModel> {
 protected:
  const char* ClassName() const override { return "TProfileViewFactory"; }
  std::unique_ptr<TProfileManagerModel> MakeModel(TModelItem& item) override;
};
