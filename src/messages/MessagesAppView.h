#pragma once
// The messages view as the module tree window shows it for a messages
// service's node: an application view whose form the window layer makes,
// and whose logic is a TMessagesViewModel made for the service while the
// view is attached.
#include <functional>
#include <memory>

#include "app/model/ApplicationView.h"

class IViewControl;
class TMessagesViewModel;

// The form of a messages view: its panel (the list with its actions), its
// status bar, and the model it shows (nullptr while detached).
class IMessagesViewForm {
 public:
  virtual ~IMessagesViewForm() = default;
  virtual IViewControl& Panel() = 0;
  virtual IViewControl& StatusBar() = 0;
  virtual void Show(TMessagesViewModel* model) = 0;
};

class TMessagesAppView final : public TApplicationView {
 public:
  TMessagesAppView(TApplicationViewFactory& factory, std::unique_ptr<IMessagesViewForm> form);
  ~TMessagesAppView() override;
  void Notify(TViewEvent event) override;
  TMessagesViewModel* Model() const { return model_.get(); }
  IMessagesViewForm& Form() const { return *form_; }

 private:
  void Open();
  void Close();

  std::unique_ptr<IMessagesViewForm> form_;
  std::unique_ptr<TMessagesViewModel> model_;
};

class TMessagesViewFactory final : public TApplicationViewFactory {
 public:
  using FormMaker = std::function<std::unique_ptr<IMessagesViewForm>()>;
  // The window layer's forms; without one (no windows) views get none.
  static void SetFormMaker(FormMaker maker);
  static bool HasFormMaker();

  ~TMessagesViewFactory() override { FreeViews(); }

 protected:
  std::unique_ptr<TApplicationView> CreateView() override;
};
