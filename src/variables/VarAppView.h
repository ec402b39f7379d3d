#pragma once
// The variable list as the module tree window shows it for a section: a
// window whose logic is a TVarAppViewModel made for the section while the
// view is attached. The variable manager refers to the factory.
#include <memory>

#include "app/model/ModelWindowView.h"
#include "variables/VarAppViewModel.h"

class TVariableManager;

// The form of a variable list: its panel (actions, list, value editor), its
// status bar, and the model it shows, whose errors and inspector it shows
// too.
using IVarAppViewForm = IModelWindowForm<TVarAppViewModel>;
using TVarAppView = TModelWindowView<TVarAppViewModel>;

class TVarAppViewFactory final : public TModelWindowFactory<TVarAppViewModel> {
 public:
  // The column settings come from manager (the program's when nullptr).
  explicit TVarAppViewFactory(const TVariableManager* manager = nullptr) : manager_(manager) {}
  ~TVarAppViewFactory() override { FreeViews(); }

 protected:
  const char* ClassName() const override { return "TVarAppViewFactory"; }
  std::unique_ptr<TVarAppViewModel> MakeModel(TVarAppView& view) override;

 private:
  const TVariableManager* manager_;
};
