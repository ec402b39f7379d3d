#pragma once
// What the curve view shows, without its window: one curve on the diagram
// control, its setpoints in the curve type's display unit over the time in
// ms, fitted to the control's divisions. The control pulls the points
// through its graph object; the model only answers where to start and what
// comes next. The view refreshes when it opens and whenever the curve
// service's provider tells of a change to this curve.
#include <functional>
#include <memory>

#include "app/print/GraphControl.h"
#include "app/print/GraphObject.h"
#include "curves/CurveUnits.h"
#include "devices/ServiceProvider.h"

class TCurve;
class TCurveService;

// A y axis fitted to values from min to max over k divisions.
struct TAxisFit {
  double DivValue = 1;
  double Origin = 0;
};
TAxisFit FitAxis(double min, double max, int k);

class TCurveViewModel {
 public:
  static constexpr uint32_t kGraphColor = 255;  // red

  TCurveViewModel(TCurveService& service, TCurve& curve, TCurveUnits units);
  ~TCurveViewModel();
  TCurveViewModel(const TCurveViewModel&) = delete;
  TCurveViewModel& operator=(const TCurveViewModel&) = delete;

  TGraphControl& Control() { return control_; }
  // The curve while the service still has it.
  TCurve* Curve() const;
  TCurveService& Service() const { return service_; }

  // Fits both y axes to the setpoints and the x axis to the curve time;
  // also run when the control's size changes.
  void FitView();
  // The curve is edited by hand (its wizard is "Manual").
  bool CanEditValues() const;
  void EditValues();

  std::function<void()> OnChanged;  // the actions' enabling may have changed
  // Shows the data window of the curve.
  std::function<void(TCurveService& service, TCurve& curve)> OnEditValues;

 private:
  void Refresh();

  TCurveService& service_;
  TCurve* curve_;
  std::weak_ptr<const void> alive_;  // the curve's lifetime
  TCurveUnits units_;
  TGraphControl control_;
  TGraphObject graph_;
  int next_ = 0;  // the setpoint the graph gets next
  double spacingMs_ = 1;       // of this paint
  TCurveUnit setpointUnit_;   // of this paint
  TServiceClient client_;
};
