#pragma once
// The factories of the curve list (on a curve service's node) and of the
// curve view (on a curve's node). The object container manager keeps both.
#include <memory>

#include "curves/CurveListViewModel.h"
#include "curves/CurveViewModel.h"
#include "curves/CurveAppViews.h"

class TObjCntManager;

// The curve list on a curve service's node.
class TCurveListViewFactory final : public TModelWindowFactory<TCurveListViewModel> {
 public:
  explicit TCurveListViewFactory(TObjCntManager& manager) : manager_(manager) {}
  ~TCurveListViewFactory() override;

 protected:
  const char* ClassName() const override { return "TCurveListViewFactory"; }
  std::unique_ptr<TCurveListViewModel> MakeModel(TCurveListAppView& view) override;

 private:
  TObjCntManager& manager_;
};

// The curve view on a curve's node.
class TCurveViewFactory final : public TModelWindowFactory<TCurveViewModel> {
 public:
  explicit TCurveViewFactory(TObjCntManager& manager) : manager_(manager) {}
  ~TCurveViewFactory() override;

 protected:
  const char* ClassName() const override { return "TCurveViewFactory"; }
  std::unique_ptr<TCurveViewModel> MakeModel(TCurveAppView& view) override;

 private:
  TObjCntManager& manager_;
};
