#pragma once
// An application view whose logic is a headless model made for the item it
// is attached to, and whose form the window layer makes: the shape most
// views of the module tree window share. The factory of a kind derives from
// TModelViewFactory<Model> and says how the model is made from the item;
// the window layer installs the forms (SetFormMaker) while windows exist.
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "app/model/ApplicationView.h"
#include "runtime/Exception.h"

// The form of such a view: the panel and status bar it lends, and the model
// it shows (nullptr while detached). Show hooks the model's callbacks.
template <class Model>
class IModelForm {
 public:
  virtual ~IModelForm() = default;
  virtual IViewControl& Panel() = 0;
  virtual IViewControl& StatusBar() = 0;
  virtual void Show(Model* model) = 0;
};

template <class Model>
class TModelFormView final : public TApplicationView {
 public:
  // The model for the item attached; none leaves the form empty.
  using ModelMaker = std::function<std::unique_ptr<Model>(TModelItem& item)>;

  TModelFormView(TApplicationViewFactory& factory, std::unique_ptr<IModelForm<Model>> form, ModelMaker makeModel)
      : TApplicationView(factory), form_(std::move(form)), makeModel_(std::move(makeModel)) {
    SetPanel(form_->Panel());
    SetStatusBar(form_->StatusBar());
  }
  ~TModelFormView() override { Close(); }

  void Notify(TViewEvent event) override {
    if (event == veAttached) Open();
    if (event == veDetached || event == veDestroyed) Close();
    TApplicationView::Notify(event);
  }
  Model* GetModel() const { return model_.get(); }
  IModelForm<Model>& Form() const { return *form_; }

 private:
  void Open() {
    Close();
    if (ModelItem() == nullptr) return;
    model_ = makeModel_(*ModelItem());
    if (model_) form_->Show(model_.get());
  }
  void Close() {
    if (!model_) return;
    form_->Show(nullptr);
    model_.reset();
  }

  std::unique_ptr<IModelForm<Model>> form_;
  ModelMaker makeModel_;
  std::unique_ptr<Model> model_;
};

template <class Model>
class TModelViewFactory : public TApplicationViewFactory {
 public:
  using FormMaker = std::function<std::unique_ptr<IModelForm<Model>>()>;
  // The window layer's forms; without one (no windows) views get none.
  static void SetFormMaker(FormMaker maker) { Maker() = std::move(maker); }
  static bool HasFormMaker() { return static_cast<bool>(Maker()); }

 protected:
  virtual const char* ClassName() const = 0;
  virtual std::unique_ptr<Model> MakeModel(TModelItem& item) = 0;

  std::unique_ptr<TApplicationView> CreateView() override {
    if (!Maker()) throw Exception(std::string(ClassName()) + ".CreateView: no window for this view");
    return std::make_unique<TModelFormView<Model>>(*this, Maker()(),
                                                   [this](TModelItem& item) { return MakeModel(item); });
  }

 private:
  static FormMaker& Maker() {
    static FormMaker maker;
    return maker;
  }
};
