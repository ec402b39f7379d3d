#pragma once
// The curve windows as the module tree window shows them: the curve list
// for a curve service's node and the curve view for a curve's node. Each is
// an application view whose form the window layer makes and whose logic is
// a model made while the view is attached. Their factories are in
// CurveWindowFactory.h.
#include <functional>
#include <memory>

#include "app/model/ApplicationView.h"

class IViewControl;
class TCurveListViewModel;
class TCurveViewModel;

// The form of a curve window: its panel, its status bar, and the model it
// shows (nullptr while detached). Show hooks the model's callbacks.
template <class TModel>
class ICurveWindowForm {
 public:
  virtual ~ICurveWindowForm() = default;
  virtual IViewControl& Panel() = 0;
  virtual IViewControl& StatusBar() = 0;
  virtual void Show(TModel* model) = 0;
};
using ICurveListViewForm = ICurveWindowForm<TCurveListViewModel>;
using ICurveViewForm = ICurveWindowForm<TCurveViewModel>;

// A view of TModel over the node it is attached to: the model is made by
// the factory's MakeModel for the node and dropped when the view detaches.
template <class TModel>
class TCurveWindowView final : public TApplicationView {
 public:
  using ModelMaker = std::function<std::unique_ptr<TModel>(TCurveWindowView& view)>;
  TCurveWindowView(TApplicationViewFactory& factory, std::unique_ptr<ICurveWindowForm<TModel>> form,
                   ModelMaker makeModel)
      : TApplicationView(factory), form_(std::move(form)), makeModel_(std::move(makeModel)) {
    SetPanel(form_->Panel());
    SetStatusBar(form_->StatusBar());
  }
  ~TCurveWindowView() override { Close(); }
  void Notify(TViewEvent event) override {
    if (event == veAttached) Open();
    if (event == veDetached || event == veDestroyed) Close();
    TApplicationView::Notify(event);
  }
  TModel* Model() const { return model_.get(); }
  ICurveWindowForm<TModel>& Form() const { return *form_; }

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

  std::unique_ptr<ICurveWindowForm<TModel>> form_;
  ModelMaker makeModel_;
  std::unique_ptr<TModel> model_;
};
using TCurveListAppView = TCurveWindowView<TCurveListViewModel>;
using TCurveAppView = TCurveWindowView<TCurveViewModel>;
