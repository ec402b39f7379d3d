#pragma once
// The variable list as the module tree window shows it for a section: an
// application view whose form the window layer makes, and whose logic is a
// TVarAppViewModel made for the section while the view is attached. The
// variable manager refers to the factory.
#include <functional>
#include <memory>

#include "app/model/ApplicationView.h"

class IViewControl;
class TVarAppViewModel;
class TVariableManager;

// The form of a variable list: its panel (actions, list, value editor),
// its status bar, and the model it shows (nullptr while detached), whose
// errors and inspector it shows too.
class IVarAppViewForm {
 public:
  virtual ~IVarAppViewForm() = default;
  virtual IViewControl& Panel() = 0;
  virtual IViewControl& StatusBar() = 0;
  virtual void Show(TVarAppViewModel* model) = 0;
};

class TVarAppView final : public TApplicationView {
 public:
  TVarAppView(TApplicationViewFactory& factory, std::unique_ptr<IVarAppViewForm> form, const TVariableManager* manager);
  ~TVarAppView() override;
  void Notify(TViewEvent event) override;
  TVarAppViewModel* Model() const { return model_.get(); }
  IVarAppViewForm& Form() const { return *form_; }

 private:
  void Open();
  void Close();

  std::unique_ptr<IVarAppViewForm> form_;
  const TVariableManager* manager_;
  std::unique_ptr<TVarAppViewModel> model_;
};

class TVarAppViewFactory final : public TApplicationViewFactory {
 public:
  using FormMaker = std::function<std::unique_ptr<IVarAppViewForm>()>;
  // The window layer's forms; without one (no windows) views get none.
  static void SetFormMaker(FormMaker maker);
  static bool HasFormMaker();

  // The column settings come from manager (the program's when nullptr).
  explicit TVarAppViewFactory(const TVariableManager* manager = nullptr) : manager_(manager) {}
  ~TVarAppViewFactory() override { FreeViews(); }

 protected:
  std::unique_ptr<TApplicationView> CreateView() override;

 private:
  const TVariableManager* manager_;
};
