#pragma once
// The section list as the module tree window shows it for a variable
// service's node: a window whose logic is a TVarDirViewModel made for the
// service while the view is attached. The variable subsystem keeps the
// factory; the variable manager names it as the service node's view.
#include <memory>

#include "app/model/ModelWindowView.h"
#include "variables/VarDirViewModel.h"

// The form of a section list: its panel (the list), its status bar, and the
// model it shows. Show hooks the model's dialogs and messages (AskName,
// OnError) and its OnChanged.
using IVarDirViewForm = IModelWindowForm<TVarDirViewModel>;
using TVarDirAppView = TModelWindowView<TVarDirViewModel>;

class TVarDirViewFactory final : public TModelWindowFactory<TVarDirViewModel> {
 public:
  ~TVarDirViewFactory() override { FreeViews(); }

 protected:
  const char* ClassName() const override { return "TVarDirViewFactory"; }
  std::unique_ptr<TVarDirViewModel> MakeModel(TVarDirAppView& view) override;
};
