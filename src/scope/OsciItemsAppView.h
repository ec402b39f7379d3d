#pragma once
// The recording list as the module tree window shows it for an oscilloscope
// service's node: a window whose logic is a TOsciItemsViewModel made for the
// service while the view is attached. The oscilloscope subsystem keeps the
// factory; the oscilloscope manager names it as the service node's view.
#include <memory>

#include "app/model/ModelWindowView.h"
#include "scope/OsciItemsViewModel.h"

// The form of a recording list: its panel (the list), its status bar, and
// the model it shows. Show hooks the model's name dialog and messages
// (AskName, OnError) and its OnChanged.
using IOsciItemsViewForm = IModelWindowForm<TOsciItemsViewModel>;
using TOsciItemsAppView = TModelWindowView<TOsciItemsViewModel>;

class TOsciItemsViewFactory final : public TModelWindowFactory<TOsciItemsViewModel> {
 public:
  ~TOsciItemsViewFactory() override { FreeViews(); }

 protected:
  const char* ClassName() const override { return "TOsciItemsViewFactory"; }
  std::unique_ptr<TOsciItemsViewModel> MakeModel(TOsciItemsAppView& view) override;
};
