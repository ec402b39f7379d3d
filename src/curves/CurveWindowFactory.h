#pragma once
// The factory of a curve-subsystem window (TCurveWindowView): its form
// comes from the window layer while windows exist, its model from the
// subclass, made for the node the view is attached to.
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "curves/CurveAppViews.h"
#include "runtime/Exception.h"

template <class TModel>
class TCurveWindowFactory : public TApplicationViewFactory {
 public:
  using FormMaker = std::function<std::unique_ptr<ICurveWindowForm<TModel>>()>;
  // The window layer's forms; without one (no windows) views get none.
  static void SetFormMaker(FormMaker maker) { Maker() = std::move(maker); }
  static bool HasFormMaker() { return static_cast<bool>(Maker()); }

 protected:
  virtual const char* ClassName() const = 0;
  // None leaves the form empty.
  virtual std::unique_ptr<TModel> MakeModel(TCurveWindowView<TModel>& view) = 0;

  std::unique_ptr<TApplicationView> CreateView() override {
    if (!Maker()) throw Exception(std::string(ClassName()) + ".CreateView: no window for this view");
    return std::make_unique<TCurveWindowView<TModel>>(
        *this, Maker()(), [this](TCurveWindowView<TModel>& view) { return MakeModel(view); });
  }

 private:
  static FormMaker& Maker() {
    static FormMaker maker;
    return maker;
  }
};
