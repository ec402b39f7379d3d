#pragma once
// The parameter view as the module tree window shows it for a parameter
// directory: an application view whose form the window layer makes, and
// whose logic is a TParameterViewModel made for the directory while the
// view is attached. The parameter manager keeps the factory.
#include <functional>
#include <memory>

#include "app/model/ApplicationView.h"
#include "units/UnitSystem.h"

class IViewControl;
class TParameterViewModel;

// The form of a parameter view: its panel (list and editor), its status
// bar, and the model it shows (nullptr while detached).
class IParameterViewForm {
 public:
  virtual ~IParameterViewForm() = default;
  virtual IViewControl& Panel() = 0;
  virtual IViewControl& StatusBar() = 0;
  virtual void Show(TParameterViewModel* model) = 0;
};

class TParameterAppView final : public TApplicationView {
 public:
  TParameterAppView(TApplicationViewFactory& factory, std::unique_ptr<IParameterViewForm> form,
                    std::function<TUnitSystem()> unitSystem);
  ~TParameterAppView() override;
  void Notify(TViewEvent event) override;
  TParameterViewModel* Model() const { return model_.get(); }
  IParameterViewForm& Form() const { return *form_; }

 private:
  void Open();
  void Close();

  std::unique_ptr<IParameterViewForm> form_;
  std::function<TUnitSystem()> unitSystem_;
  std::unique_ptr<TParameterViewModel> model_;
};

class TParAppViewFactory final : public TApplicationViewFactory {
 public:
  using FormMaker = std::function<std::unique_ptr<IParameterViewForm>()>;
  // The window layer's forms; without one (no windows) views get none.
  static void SetFormMaker(FormMaker maker);
  static bool HasFormMaker();

  explicit TParAppViewFactory(std::function<TUnitSystem()> unitSystem) : unitSystem_(std::move(unitSystem)) {}
  ~TParAppViewFactory() override { FreeViews(); }

 protected:
  std::unique_ptr<TApplicationView> CreateView() override;

 private:
  std::function<TUnitSystem()> unitSystem_;
};
