#pragma once
// A recording setting's graph window as the module tree window shows it for
// the setting's node: an application view whose form the window layer
// makes, and whose logic is a TOsciGraphViewModel made for the setting
// while the view is attached. The oscilloscope subsystem keeps the factory;
// the oscilloscope manager names it as every setting node's view.
#include <functional>
#include <memory>

#include "app/model/ApplicationView.h"

class IViewControl;
class TOsciGraphViewModel;

// The form of a graph window: its panel (actions and plot), its status bar,
// and the model it shows (nullptr while detached). Show hooks the model's
// callbacks: the plot's redraw, the dialogs, the messages, the printer and
// the plot's place in a printout.
class IOsciGraphViewForm {
 public:
  virtual ~IOsciGraphViewForm() = default;
  virtual IViewControl& Panel() = 0;
  virtual IViewControl& StatusBar() = 0;
  virtual void Show(TOsciGraphViewModel* model) = 0;
};

class TOsciGraphAppView final : public TApplicationView {
 public:
  TOsciGraphAppView(TApplicationViewFactory& factory, std::unique_ptr<IOsciGraphViewForm> form);
  ~TOsciGraphAppView() override;
  void Notify(TViewEvent event) override;
  TOsciGraphViewModel* Model() const { return model_.get(); }
  IOsciGraphViewForm& Form() const { return *form_; }

 private:
  void Open();
  void Close();

  std::unique_ptr<IOsciGraphViewForm> form_;
  std::unique_ptr<TOsciGraphViewModel> model_;
};

class TOsciGraphViewFactory final : public TApplicationViewFactory {
 public:
  using FormMaker = std::function<std::unique_ptr<IOsciGraphViewForm>()>;
  // The window layer's forms; without one (no windows) views get none.
  static void SetFormMaker(FormMaker maker);
  static bool HasFormMaker();

  ~TOsciGraphViewFactory() override { FreeViews(); }

 protected:
  std::unique_ptr<TApplicationView> CreateView() override;
};
