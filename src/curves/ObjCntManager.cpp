/*
 * Holds the shared curve list and curve view factories and hands each out only while its form
 * maker exists; otherwise it gives nullptr.
 */
#include "curves/ObjCntManager.h"

TObjCntManager::TObjCntManager(const TCurveManager& curves, const TUnitManager* units)
    : curves_(curves), units_(units) {}

TObjCntManager::~TObjCntManager() = default;

TApplicationViewFactory* TObjCntManager::ListViewFactory() {
  return TCurveListViewFactory::HasFormMaker() ? &listViews_ : nullptr;
}

TApplicationViewFactory* TObjCntManager::CurveViewFactory() {
  return TCurveViewFactory::HasFormMaker() ? &curveViews_ : nullptr;
}
