#pragma once
// The recording list as the module tree window shows it for an oscilloscope
// service's node: an application view whose form the window layer makes,
// and whose logic is a TOsciItemsViewModel made for the service while the
// view is attached. The oscilloscope subsystem keeps the factory; the
// oscilloscope manager names it as the service node's view.
#include <functional>
#include <memory>

#include "app/model/ApplicationView.h"

class IViewControl;
class TOsciItemsViewModel;

// The form of a recording list: its panel (the list), its status bar, and
// the model it shows (nullptr while detached). Show hooks the model's name
// dialog and messages (AskName, OnError) and its OnChanged.
class IOsciItemsViewForm {
 public:
  virtual ~IOsciItemsViewForm() = default;
  virtual IViewControl& Panel() = 0;
  virtual IViewControl& StatusBar() = 0;
  virtual void Show(TOsciItemsViewModel* model) = 0;
};

class TOsciItemsAppView final : public TApplicationView {
 public:
  TOsciItemsAppView(TApplicationViewFactory& factory, std::unique_ptr<IOsciItemsViewForm> form);
  ~TOsciItemsAppView() override;
  void Notify(TViewEvent event) override;
  TOsciItemsViewModel* Model() const { return model_.get(); }
  IOsciItemsViewForm& Form() const { return *form_; }

 private:
  void Open();
  void Close();

  std::unique_ptr<IOsciItemsViewForm> form_;
  std::unique_ptr<TOsciItemsViewModel> model_;
};

class TOsciItemsViewFactory final : public TApplicationViewFactory {
 public:
  using FormMaker = std::function<std::unique_ptr<IOsciItemsViewForm>()>;
  // The window layer's forms; without one (no windows) views get none.
  static void SetFormMaker(FormMaker maker);
  static bool HasFormMaker();

  ~TOsciItemsViewFactory() override { FreeViews(); }

 protected:
  std::unique_ptr<TApplicationView> CreateView() override;
};
