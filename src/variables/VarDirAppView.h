#pragma once
// The section list as the module tree window shows it for a variable
// service's node: an application view whose form the window layer makes,
// and whose logic is a TVarDirViewModel made for the service while the view
// is attached. The variable subsystem keeps the factory; the variable
// manager names it as the service node's view.
#include <functional>
#include <memory>

#include "app/model/ApplicationView.h"

class IViewControl;
class TVarDirViewModel;

// The form of a section list: its panel (the list), its status bar, and the
// model it shows (nullptr while detached). Show hooks the model's dialogs
// and messages (AskName, OnError) and its OnChanged.
class IVarDirViewForm {
 public:
  virtual ~IVarDirViewForm() = default;
  virtual IViewControl& Panel() = 0;
  virtual IViewControl& StatusBar() = 0;
  virtual void Show(TVarDirViewModel* model) = 0;
};

class TVarDirAppView final : public TApplicationView {
 public:
  TVarDirAppView(TApplicationViewFactory& factory, std::unique_ptr<IVarDirViewForm> form);
  ~TVarDirAppView() override;
  void Notify(TViewEvent event) override;
  TVarDirViewModel* Model() const { return model_.get(); }
  IVarDirViewForm& Form() const { return *form_; }

 private:
  void Open();
  void Close();

  std::unique_ptr<IVarDirViewForm> form_;
  std::unique_ptr<TVarDirViewModel> model_;
};

class TVarDirViewFactory final : public TApplicationViewFactory {
 public:
  using FormMaker = std::function<std::unique_ptr<IVarDirViewForm>()>;
  // The window layer's forms; without one (no windows) views get none.
  static void SetFormMaker(FormMaker maker);
  static bool HasFormMaker();

  ~TVarDirViewFactory() override { FreeViews(); }

 protected:
  std::unique_ptr<TApplicationView> CreateView() override;
};
