/*
 * Builds the module tree's curve list and curve windows. Each factory takes its form from a maker
 * installed once through SetFormMaker and kept in a function-local static, and hands the view a
 * callback that builds the view model from the tree node the view shows. A node whose data is not
 * what the view expects gives no model.
 */
#include "curves/CurveAppViews.h"

#include "app/model/EntryManager.h"
#include "app/model/ModelItem.h"
#include "curves/Curve.h"
#include "curves/CurveDataWindows.h"
#include "curves/CurveListViewModel.h"
#include "curves/CurveManager.h"
#include "curves/CurveService.h"
#include "curves/CurveViewModel.h"
#include "curves/ObjCntManager.h"
#include "runtime/Exception.h"

namespace {

TCurveListViewFactory::FormMaker& ListMaker() {
  // A function-local static, so the maker exists on first use regardless of static initialization
  // order across files.
  static TCurveListViewFactory::FormMaker maker;
  return maker;
}

TCurveViewFactory::FormMaker& CurveMaker() {
  static TCurveViewFactory::FormMaker maker;
  return maker;
}

}  // namespace

void TCurveListViewFactory::SetFormMaker(FormMaker maker) { ListMaker() = std::move(maker); }
bool TCurveListViewFactory::HasFormMaker() { return static_cast<bool>(ListMaker()); }

std::unique_ptr<TApplicationView> TCurveListViewFactory::CreateView() {
  if (!ListMaker()) throw Exception("TCurveListViewFactory.CreateView: no window for curve lists");
  // The callbacks capture the manager itself rather than the factory.
  TObjCntManager& manager = manager_;
  return std::make_unique<TCurveListAppView>(
      *this, ListMaker()(), [&manager](TCurveListAppView& view) -> std::unique_ptr<TCurveListViewModel> {
        // The list view's node must carry the curve service itself.
        TCurveService* service = view.ModelItem() != nullptr ? view.ModelItem()->Data().As<TCurveService>() : nullptr;
        if (service == nullptr) return nullptr;
        auto model = std::make_unique<TCurveListViewModel>(*service, manager.Units());
        // A curve opens where the engineer would open it: its node in the
        // tree this view is shown in.
        model->OnOpen = [&view](TModelItem& curve) {
          // A view shown outside an entry has no binding to select in, so opening does nothing
          // there.
          if (view.Entry() != nullptr) view.Entry()->Binding().SelectItem(curve);
        };
        return model;
      });
}

void TCurveViewFactory::SetFormMaker(FormMaker maker) { CurveMaker() = std::move(maker); }
bool TCurveViewFactory::HasFormMaker() { return static_cast<bool>(CurveMaker()); }

std::unique_ptr<TApplicationView> TCurveViewFactory::CreateView() {
  if (!CurveMaker()) throw Exception("TCurveViewFactory.CreateView: no window for curves");
  TObjCntManager& manager = manager_;
  return std::make_unique<TCurveAppView>(
      *this, CurveMaker()(), [&manager](TCurveAppView& view) -> std::unique_ptr<TCurveViewModel> {
        TModelItem* item = view.ModelItem();
        TCurve* curve = item != nullptr ? item->Data().As<TCurve>() : nullptr;
        // A curve's node carries the curve, and its parent node carries the service that owns it.
        // Both must be present for a model.
        TCurveService* service =
            item != nullptr && item->Parent() != nullptr ? item->Parent()->Data().As<TCurveService>() : nullptr;
        if (curve == nullptr || service == nullptr) return nullptr;
        auto model = std::make_unique<TCurveViewModel>(*service, *curve, manager.Units());
        // "Edit Curve Values": the curve's one data window, kept by the
        // curve manager.
        model->OnEditValues = [](TCurveService& shown, TCurve& edited) {
          // Goes through the shown service's curve manager, which keeps one data window per curve,
          // rather than opening a new window each time.
          shown.Manager().DataWindows().Show(shown, edited);
        };
        return model;
      });
}
