#include "curves/CurveViewFactories.h"

#include "app/model/EntryManager.h"
#include "app/model/ModelItem.h"
#include "curves/Curve.h"
#include "curves/CurveDataWindows.h"
#include "curves/CurveListViewModel.h"
#include "curves/CurveManager.h"
#include "curves/CurveService.h"
#include "curves/CurveViewModel.h"
#include "curves/ObjCntManager.h"

TCurveListViewFactory::~TCurveListViewFactory() { FreeViews(); }

std::unique_ptr<TCurveListViewModel> TCurveListViewFactory::MakeModel(TCurveListAppView& view) {
  TCurveService* service = view.ModelItem() != nullptr ? view.ModelItem()->Data().As<TCurveService>() : nullptr;
  if (service == nullptr) return nullptr;
  auto model = std::make_unique<TCurveListViewModel>(*service, manager_.Units());
  // A curve opens where the engineer would open it: its node in the tree
  // this view is shown in.
  model->OnOpen = [&view](TModelItem& curve) {
    if (view.Entry() != nullptr) view.Entry()->Binding().SelectItem(curve);
  };
  return model;
}

TCurveViewFactory::~TCurveViewFactory() { FreeViews(); }

std::unique_ptr<TCurveViewModel> TCurveViewFactory::MakeModel(TCurveAppView& view) {
  TModelItem* item = view.ModelItem();
  TCurve* curve = item != nullptr ? item->Data().As<TCurve>() : nullptr;
  TCurveService* service =
      item != nullptr && item->Parent() != nullptr ? item->Parent()->Data().As<TCurveService>() : nullptr;
  if (curve == nullptr || service == nullptr) return nullptr;
  auto model = std::make_unique<TCurveViewModel>(*service, *curve, manager_.Units());
  // "Edit Curve Values": the curve's one data window, kept by the curve
  // manager.
  model->OnEditValues = [](TCurveService& shown, TCurve& edited) { shown.Manager().DataWindows().Show(shown, edited); };
  return model;
}
