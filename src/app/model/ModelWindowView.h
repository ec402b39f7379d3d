#pragma once
// A window the module tree window shows for a node, as an application view:
// its form comes from the window layer while windows exist, and its logic
// is a model that the view's factory makes for the node while the view is
// attached and drops when it detaches. A subsystem derives one factory per
// kind of window and says there how the model is made.
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "app/model/ApplicationView.h"
#include "runtime/Exception.h"

class IViewControl;

// The form of such a window: its panel, its status bar, and the model it
// shows (nullptr while detached). Show hooks the model's callbacks.
template <class TModel>
class IModelWindowForm {
 public:
  virtual ~IModelWindowForm() = default;
  virtual IViewControl& Panel() = 0;
  virtual IViewControl& StatusBar() = 0;
  virtual void Show(TModel* model) = 0;
};

template <class TModel>
class TModelWindowView final : public TApplicationView {
 public:
  using ModelMaker = std::function<std::unique_ptr<TModel>(TModelWindowView& view)>;
  TModelWindowView(TApplicationViewFactory& factory, std::unique_ptr<IModelWindowForm<TModel>> form,
                   ModelMaker makeModel)
      : TApplicationView(factory), form_(std::move(form)), makeModel_(std::move(makeModel)) {
    SetPanel(form_->Panel());
    SetStatusBar(form_->StatusBar());
  }
  ~TModelWindowView() override { Close(); }
  void Notify(TViewEvent event) override {
    if (event == veAttached) Open();
    if (event == veDetached || event == veDestroyed) Close();
    TApplicationView::Notify(event);
  }
  TModel* Model() const { return model_.get(); }
  IModelWindowForm<TModel>& Form() const { return *form_; }

 private:
  void Open() {
    Close();
    model_ = makeModel_(*this);
    if (model_) form_->Show(model_.get());
  }
  void Close() {
    if (!model_) return;
    form_->Show(nullptr);
    model_.reset();
  }

  std::unique_ptr<IModelWindowForm<TModel>> form_;
  ModelMaker makeModel_;
  std::unique_ptr<TModel> model_;
};

template <class TModel>
class TModelWindowFactory : public TApplicationViewFactory {
 public:
  using FormMaker = std::function<std::unique_ptr<IModelWindowForm<TModel>>()>;
  // The window layer's forms; without one (no windows) views get none.
  static void SetFormMaker(FormMaker maker) { Maker() = std::move(maker); }
  static bool HasFormMaker() { return static_cast<bool>(Maker()); }

 protected:
  virtual const char* ClassName() const = 0;
  // The model for the node the view is attached to; none leaves the form
  // empty.
  virtual std::unique_ptr<TModel> MakeModel(TModelWindowView<TModel>& view) = 0;

  std::unique_ptr<TApplicationView> CreateView() override {
    if (!Maker()) throw Exception(std::string(ClassName()) + ".CreateView: no window for this view");
    return std::make_unique<TModelWindowView<TModel>>(
        *this, Maker()(), [this](TModelWindowView<TModel>& view) { return MakeModel(view); });
  }

 private:
  static FormMaker& Maker() {
    static FormMaker maker;
    return maker;
  }
};
