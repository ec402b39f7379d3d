#pragma once
// A recording setting's graph window as the module tree window shows it for
// the setting's node: a window whose logic is a TOsciGraphViewModel made for
// the setting while the view is attached. The oscilloscope subsystem keeps
// the factory; the oscilloscope manager names it as every setting node's
// view.
#include <memory>

#include "app/model/ModelWindowView.h"
#include "scope/OsciGraphViewModel.h"

// The form of a graph window: its panel (actions and plot), its status bar,
// and the model it shows. Show hooks the model's callbacks: the plot's
// redraw, the dialogs, the messages, the printer and the plot's place in a
// printout.
using IOsciGraphViewForm = IModelWindowForm<TOsciGraphViewModel>;
using TOsciGraphAppView = TModelWindowView<TOsciGraphViewModel>;

class TOsciGraphViewFactory final : public TModelWindowFactory<TOsciGraphViewModel> {
 public:
  ~TOsciGraphViewFactory() override { FreeViews(); }

 protected:
  const char* ClassName() const override { return "TOsciGraphViewFactory"; }
  std::unique_ptr<TOsciGraphViewModel> MakeModel(TOsciGraphAppView& view) override;
};
