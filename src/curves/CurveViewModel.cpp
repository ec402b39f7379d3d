/*
 * Builds the model behind a curve diagram. The constructor wires the control's graph object to two
 * callbacks that stream the curve's setpoints as points. OnSetFirst fixes the start index and this
 * paint's spacing and unit, and OnGetValue hands out one point per call until the setpoints run
 * out. FitView rescales the axes from the curve's setpoint range and time; it runs on resize, and
 * through Refresh on construction and on provider updates for a changed curve. Every access goes
 * through Curve(), which yields null once the curve's lifetime token has expired.
 */
#include "curves/CurveViewModel.h"

#include <algorithm>
#include <cmath>

#include "curves/Curve.h"
#include "curves/CurveService.h"

// Widens the value range by 10% over k divisions and starts 5% below min. When the range exceeds
// k, the division is truncated and then raised by one; e.g. min 0, max 100, k 4 gives DivValue
// trunc(27.5)+1 = 28 and Origin -5. A smaller range keeps the fraction; e.g. 0..2 over 4 gives
// 0.55 and -0.1.
TAxisFit FitAxis(double min, double max, int k) {
  const double range = max - min;
  if (range > k) {
    TAxisFit fit{std::trunc(range / k * 110 / 100) + 1, std::trunc(min - range * 5 / 100)};
    // Truncation rounds a negative origin up toward 0, which can put it at or above min. E.g. min
    // -10.02, max -5.02, k 4 gives trunc(-10.27) = -10, which is lowered to -11.
    if (fit.Origin >= min) fit.Origin -= 1;
    return fit;
  }
  if (range > 0) return {range / k * 110 / 100, min - range * 5 / 100};
  // A constant curve gets one unit per division with min near mid-axis; e.g. min 7, k 4 gives
  // origin 5.
  if (std::fabs(min) >= 1 || min == 0) return {1, std::trunc(min - k / 2.0)};
  // Small constants on either side of 0 keep a positive division.
  return {std::fabs(min), min - std::fabs(min) * k / 2};
}

TCurveViewModel::TCurveViewModel(TCurveService& service, TCurve& curve, TCurveUnits units)
    : service_(service), curve_(&curve), alive_(curve.Lifetime()), units_(std::move(units)) {
  control_.SetCaptionX("Time [ms]");
  control_.SetDivValueX(6);
  control_.SetDivValueY1(4);
  control_.SetDivValueY2(4);
  control_.SetOriginX(0);
  control_.SetOriginY1(0);
  control_.SetOriginY2(0);
  graph_.Color = kGraphColor;
  // Asked once per paint; the points then only index and scale.
  graph_.OnSetFirst = [this](double x) {
    const TCurve* shown = Curve();
    // Reset first, so that a vanished curve yields no points from a stale index.
    next_ = 0;
    if (shown == nullptr) return;
    spacingMs_ = units_.Milliseconds().ToDisplay(shown->Spacing());
    setpointUnit_ = units_.Setpoint(shown->CurveType());
    const int n = shown->SetpointCount();
    // Turns the first x shown into the nearest setpoint index, clamped to n-1; e.g. x 250 with
    // spacing 100 starts at setpoint 3.
    next_ = x <= 0 ? 0 : std::min(n - 1, static_cast<int>(std::lround(x / spacingMs_)));
  };
  graph_.OnGetValue = [this]() -> std::optional<TGraphPoint> {
    const TCurve* shown = Curve();
    if (shown == nullptr || next_ >= shown->SetpointCount()) return std::nullopt;
    const TGraphPoint point{next_ * spacingMs_, setpointUnit_.ToDisplay(shown->Setpoint(next_))};
    ++next_;
    return point;
  };
  control_.SetGraphObject(1, &graph_);
  control_.OnResize = [this] { FitView(); };
  // Only a curve flagged Changed triggers a refresh; other provider updates are ignored.
  client_.OnUpdate = [this](TServiceClient&) {
    if (const TCurve* shown = Curve(); shown != nullptr && shown->Changed()) Refresh();
  };
  client_.Connect(service.Provider());
  Refresh();
}

// graph_ is destroyed before control_ and client_ before both, so the control must drop its
// pointers and callbacks that reach into this model first.
TCurveViewModel::~TCurveViewModel() {
  client_.Disconnect();
  control_.OnResize = nullptr;
  control_.SetGraphObject(1, nullptr);
}

TCurve* TCurveViewModel::Curve() const { return alive_.expired() ? nullptr : curve_; }

bool TCurveViewModel::CanEditValues() const {
  const TCurve* shown = Curve();
  return shown != nullptr && shown->IsManual();
}

void TCurveViewModel::EditValues() {
  TCurve* shown = Curve();
  // shown is dereferenced only after CanEditValues has confirmed that it is non-null.
  if (!CanEditValues() || !OnEditValues) return;
  OnEditValues(service_, *shown);
}

void TCurveViewModel::Refresh() {
  FitView();
  if (OnChanged) OnChanged();
}

void TCurveViewModel::FitView() {
  const TCurve* shown = Curve();
  if (shown == nullptr) return;
  const TCurveUnit unit = units_.Setpoint(shown->CurveType());
  // A control without y divisions keeps its y scale, since FitAxis divides by k.
  if (const int k = control_.DivCountY(); k > 0) {
    const TAxisFit fit = FitAxis(unit.ToDisplay(shown->MinSetpoint()), unit.ToDisplay(shown->MaxSetpoint()), k);
    control_.SetDivValueY1(fit.DivValue);
    control_.SetOriginY1(fit.Origin);
    control_.SetDivValueY2(fit.DivValue);
    control_.SetOriginY2(fit.Origin);
  }
  control_.SetOriginX(0);
  if (control_.DivCountX() > 0)
    control_.SetDivValueX(units_.Milliseconds().ToDisplay(shown->Time()) / control_.DivCountX());
  const std::string yCaption = units_.Caption(shown->CurveType()) + " [" + unit.Name() + "]";
  control_.SetCaptionX("Time [" + units_.Milliseconds().Name() + "]");
  control_.SetCaptionY1(yCaption);
  control_.SetCaptionY2(yCaption);
}
