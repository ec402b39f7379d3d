#pragma once
// The parameter view as the module tree window shows it for a parameter
// directory: an application view whose form the window layer makes, and
// whose logic is a TParameterViewModel made for the directory while the
// view is attached. The parameter manager keeps the factory.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/ApplicationView.h"
#include "units/UnitSystem.h"

class IPrintTarget;
class IViewControl;
class TParameterTreePrint;
class TParameterViewModel;
class TStorageManager;
struct TSetDifference;

// The form of a parameter view: its panel (list and editor), its status
// bar, and the model it shows (nullptr while detached).
class IParameterViewForm {
 public:
  virtual ~IParameterViewForm() = default;
  virtual IViewControl& Panel() = 0;
  virtual IViewControl& StatusBar() = 0;
  virtual void Show(TParameterViewModel* model) = 0;
  // The dialogs of the view's actions (not inside a scheduler step: the
  // actions come from the window). nullopt or false: cancelled.
  virtual std::optional<std::string> AskFile(const std::string& filter, const std::string& defaultExt, bool save) = 0;
  virtual std::optional<std::string> ChooseOne(const std::string& caption, const std::vector<std::string>& entries) = 0;
  // Lists what a set would change on the drive; true to write those.
  virtual bool ConfirmWrite(const std::vector<TSetDifference>& differences) = 0;
  virtual void Beep() = 0;
  virtual void ShowMessage(const std::string& text) = 0;
  // The printer (print dialog); nullptr when cancelled.
  virtual std::unique_ptr<IPrintTarget> ChoosePrinter() = 0;
};

class TParameterAppView final : public TApplicationView {
 public:
  TParameterAppView(TApplicationViewFactory& factory, std::unique_ptr<IParameterViewForm> form,
                    std::function<TUnitSystem()> unitSystem, TStorageManager* storage);
  ~TParameterAppView() override;
  void Notify(TViewEvent event) override;
  TParameterViewModel* Model() const { return model_.get(); }
  IParameterViewForm& Form() const { return *form_; }

 private:
  void Open();
  void Close();
  // Action 11: a parameter set file, compared with the drive, and what
  // differs written after the engineer agreed.
  void LoadSet();
  // Action 12: a parameter class saved to a file.
  void SaveClass();
  // Action 15: the whole tree from "_ROOT", read and then printed.
  void Print();

  std::unique_ptr<IParameterViewForm> form_;
  std::function<TUnitSystem()> unitSystem_;
  TStorageManager* storage_;
  std::unique_ptr<TParameterViewModel> model_;
  std::unique_ptr<TParameterTreePrint> print_;
};

class TParAppViewFactory final : public TApplicationViewFactory {
 public:
  using FormMaker = std::function<std::unique_ptr<IParameterViewForm>()>;
  // The window layer's forms; without one (no windows) views get none.
  static void SetFormMaker(FormMaker maker);
  static bool HasFormMaker();

  TParAppViewFactory(std::function<TUnitSystem()> unitSystem, TStorageManager* storage)
      : unitSystem_(std::move(unitSystem)), storage_(storage) {}
  ~TParAppViewFactory() override { FreeViews(); }

 protected:
  std::unique_ptr<TApplicationView> CreateView() override;

 private:
  std::function<TUnitSystem()> unitSystem_;
  TStorageManager* storage_;
};
