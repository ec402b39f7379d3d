/*
 * Keeps the open curve data windows as pairs of a view model and a form, at most one pair per
 * curve. Show first drops windows whose curve has gone, then either raises the curve's window or
 * builds a model and a form from the process-wide FormMaker and binds them. The model's OnGone and
 * the form's OnClosed both lead to Close. Every closing path takes a window out of the list before
 * Free destroys its form and model.
 */
#include "curves/CurveDataWindows.h"

#include <algorithm>

#include "curves/Curve.h"
#include "curves/CurveDataViewModel.h"
#include "curves/CurveService.h"
#include "curves/CurveUnits.h"
#include "runtime/Exception.h"

namespace {

// Built on first use, so it exists whenever SetFormMaker or Show first reaches it; it stays empty
// until a maker is set.
TCurveDataWindows::FormMaker& Maker() {
  static TCurveDataWindows::FormMaker maker;
  return maker;
}

}  // namespace

void TCurveDataWindows::SetFormMaker(FormMaker maker) { Maker() = std::move(maker); }
bool TCurveDataWindows::HasFormMaker() { return static_cast<bool>(Maker()); }

TCurveDataWindows::TCurveDataWindows(const TCurveManager& manager) : manager_(manager) {}
TCurveDataWindows::~TCurveDataWindows() { CloseAll(); }

TCurveDataViewModel* TCurveDataWindows::Find(const TCurve& curve) const {
  for (const TWindow& window : windows_)
    if (window.model->Curve() == &curve) return window.model.get();
  return nullptr;
}

TCurveDataViewModel& TCurveDataWindows::Show(TCurveService& service, TCurve& curve) {
  CloseGone();
  if (service.IndexOf(curve) < 0)
    throw Exception("TCurveDataWindows.Show: the curve '" + curve.Name() + "' is not one of the service's");
  for (const TWindow& window : windows_) {
    if (window.model->Curve() != &curve) continue;
    window.form->Raise();
    return *window.model;
  }
  if (!Maker()) throw Exception("TCurveDataWindows.Show: no window for curve values");
  // The units are fixed when the window is made, so a later SetUnitManager affects only windows
  // made after it.
  TWindow window{std::make_unique<TCurveDataViewModel>(service, curve, TCurveUnits(manager_, units_)), Maker()()};
  TCurveDataViewModel* model = window.model.get();
  // Both callbacks capture the model's address and Close looks it up in the list, so a call after
  // the window has already been freed finds nothing and returns.
  model->OnGone = [this, model] { Close(*model); };
  window.form->OnClosed = [this, model] { Close(*model); };
  // The form is bound before the window joins the list: should Show throw, the local window
  // releases the form and destroys the model, and the list is unchanged.
  window.form->Show(model);
  windows_.push_back(std::move(window));
  return *model;
}

void TCurveDataWindows::Free(TWindow window) {
  // The form first: it must not paint a model that is going.
  window.form->OnClosed = nullptr;
  window.form->Show(nullptr);
  window.form.reset();
  window.model.reset();
}

void TCurveDataWindows::Close(const TCurveDataViewModel& model) {
  const auto it = std::find_if(windows_.begin(), windows_.end(),
                               [&](const TWindow& window) { return window.model.get() == &model; });
  if (it == windows_.end()) return;
  TWindow window = std::move(*it);
  windows_.erase(it);
  Free(std::move(window));
}

void TCurveDataWindows::CloseAll(const TCurveService& service) {
  CloseWhere([&](const TCurveDataViewModel& model) { return &model.Service() == &service; });
}

void TCurveDataWindows::CloseAll() {
  CloseWhere([](const TCurveDataViewModel&) { return true; });
}

void TCurveDataWindows::CloseGone() {
  CloseWhere([](const TCurveDataViewModel& model) { return model.Curve() == nullptr; });
}

void TCurveDataWindows::CloseWhere(const std::function<bool(const TCurveDataViewModel&)>& closes) {
  // Out of the list before any goes: a closing form may ask the list.
  std::vector<TWindow> closing;
  for (auto it = windows_.begin(); it != windows_.end();) {
    if (closes(*it->model)) {
      closing.push_back(std::move(*it));
      it = windows_.erase(it);
    } else {
      ++it;
    }
  }
  for (TWindow& window : closing) Free(std::move(window));
}
