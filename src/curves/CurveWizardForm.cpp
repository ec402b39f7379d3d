/*
 * Holds the wizard form's state and turns it into a curve. The constructors choose the wizard and
 * the curve type as indices into the manager's lists. When editing, they convert the curve's
 * base-unit values to display units and record the curve's lifetime. Units maps the chosen curve
 * type to the setpoint, first or second derivative unit that Apply and MotionTimeMs use to convert
 * back. Finish applies the values to a scratch curve first, touches the service's curves only
 * after that succeeds, and returns an exception's text instead of throwing.
 */
#include "curves/CurveWizardForm.h"

#include <exception>
#include <memory>

#include "curves/Curve.h"
#include "curves/CurveManager.h"
#include "curves/CurveService.h"
#include "curves/CurveWizard.h"
#include "runtime/Exception.h"
#include "script/SLDictionary.h"

TCurveWizardForm::TCurveWizardForm(TCurveService& service, TCurveUnits units)
    : service_(service), units_(std::move(units)) {
  const int lin = units_.Manager().IndexOfCurveType(TCurve::kDefaultCurveType);
  // Falls back to the first curve type; 0 is also kept for an empty list, which Units checks.
  curveType_ = lin >= 0 ? lin : 0;
}

TCurveWizardForm::TCurveWizardForm(TCurveService& service, TCurveUnits units, TCurve& curve)
    : TCurveWizardForm(service, std::move(units)) {
  edited_ = &curve;
  editedAlive_ = curve.Lifetime();
  const TCurveManager& manager = units_.Manager();
  const TSLDictionary& info = curve.WizardInfo();
  // A curve without a wizard type counts as Manual. If no wizard matches, wizard_ stays at 0.
  const std::string type = curve.WizardType().empty() ? "Manual" : curve.WizardType();
  for (int i = 0; i < manager.WizardCount(); ++i)
    if (&manager.GetWizard(i) == manager.FindWizard(type)) wizard_ = i;
  if (const int index = manager.IndexOfCurveType(curve.CurveType()); index >= 0) curveType_ = index;
  Name = curve.Name();
  TimeMs = units_.Milliseconds().ToDisplay(curve.Time());
  StartPoint = Units(0).ToDisplay(curve.StartPoint());
  EndPoint = Units(0).ToDisplay(curve.EndPoint());
  // Motion values are read only if the info has them, so a curve of another wizard keeps the
  // form's default of 1.
  if (info.NameExists("MaxSpeed")) MaxSpeed = Units(1).ToDisplay(curve.MaxSpeed());
  if (info.NameExists("MaxStartAcc")) MaxStartAcc = Units(2).ToDisplay(curve.MaxStartAcc());
  if (info.NameExists("MaxStopAcc")) MaxStopAcc = Units(2).ToDisplay(curve.MaxStopAcc());
  Length = curve.SetpointCount();
}

std::vector<std::string> TCurveWizardForm::WizardNames() const {
  std::vector<std::string> names;
  for (int i = 0; i < units_.Manager().WizardCount(); ++i) names.emplace_back(units_.Manager().GetWizard(i).Name());
  return names;
}

void TCurveWizardForm::SetWizard(int index) {
  // An edit keeps its wizard, and out-of-range indices are ignored.
  if (Editing() || index < 0 || index >= units_.Manager().WizardCount()) return;
  wizard_ = index;
}

std::vector<std::string> TCurveWizardForm::CurveTypeCaptions() const {
  std::vector<std::string> captions;
  for (int i = 0; i < units_.Manager().CurveTypeCount(); ++i)
    captions.push_back(units_.Manager().GetCurveType(i).Caption);
  return captions;
}

void TCurveWizardForm::SetCurveType(int index) {
  if (index >= 0 && index < units_.Manager().CurveTypeCount()) curveType_ = index;
}

const TCurveWizard& TCurveWizardForm::ChosenWizard() const {
  if (units_.Manager().WizardCount() == 0) throw Exception("TCurveWizardForm: no curve wizards");
  return units_.Manager().GetWizard(wizard_);
}

int TCurveWizardForm::Page() const {
  // With no wizards, the manual page is shown instead of ChosenWizard raising.
  return units_.Manager().WizardCount() > 0 ? ChosenWizard().TypeId() : 1;
}

TCurveUnit TCurveWizardForm::Units(int derivative) const {
  // Without curve types the default unit is returned, so curveType_ never indexes an empty list.
  if (units_.Manager().CurveTypeCount() == 0) return TCurveUnit();
  const std::string& type = units_.Manager().GetCurveType(curveType_).Name;
  return derivative == 0 ? units_.Setpoint(type) : derivative == 1 ? units_.Derivative(type)
                                                                   : units_.SecondDerivative(type);
}

std::string TCurveWizardForm::ProposalText() const {
  return "The proposed length for the curve is " + std::to_string(kProposedLength) + ".";
}

std::optional<double> TCurveWizardForm::MotionTimeMs() const {
  if (!AsksMotion()) return std::nullopt;
  // A throwaway curve in base units is built only to ask the wizard. Any refusal, such as equal
  // points or a value not above 0, reads as no time rather than as an error.
  try {
    TCurve probe(units_.Manager());
    probe.SetWizard(ChosenWizard());
    probe.SetStartPoint(Units(0).FromDisplay(StartPoint));
    probe.SetEndPoint(Units(0).FromDisplay(EndPoint));
    probe.SetMaxSpeed(Units(1).FromDisplay(MaxSpeed));
    probe.SetMaxStartAcc(Units(2).FromDisplay(MaxStartAcc));
    probe.SetMaxStopAcc(Units(2).FromDisplay(MaxStopAcc));
    const std::optional<double> seconds = ChosenWizard().ProfileTime(probe.WizardInfo());
    if (!seconds) return std::nullopt;
    return units_.Milliseconds().ToDisplay(*seconds);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void TCurveWizardForm::Apply(TCurve& curve) const {
  const TCurveWizard& wizard = ChosenWizard();
  if (units_.Manager().CurveTypeCount() > 0) curve.SetCurveType(units_.Manager().GetCurveType(curveType_).Name);
  curve.SetWizard(wizard);
  // TimeMs is not written for point to point.
  if (AsksTime()) curve.SetTime(units_.Milliseconds().FromDisplay(TimeMs));
  if (Page() == 1) return;  // a manual curve keeps its setpoints
  const double start = Units(0).FromDisplay(StartPoint);
  const double end = Units(0).FromDisplay(EndPoint);
  curve.SetStartPoint(start);
  curve.SetEndPoint(end);
  if (AsksMotion()) {
    // Refused before any motion value is written to the curve.
    if (start == end) throw Exception("Start and end point are the same.");
    curve.SetMaxSpeed(Units(1).FromDisplay(MaxSpeed));
    curve.SetMaxStartAcc(Units(2).FromDisplay(MaxStartAcc));
    curve.SetMaxStopAcc(Units(2).FromDisplay(MaxStopAcc));
  }
  curve.Calculate(Length);
}

std::string TCurveWizardForm::Finish() {
  try {
    // A curve that vanished while the form was open is reported and not touched.
    if (edited_ != nullptr && editedAlive_.expired()) return "The curve no longer exists.";
    // Tried on a curve of its own first: the real one changes only when
    // every value is taken.
    auto curve = std::make_unique<TCurve>(units_.Manager());
    // The scratch curve gets the edited setpoints, so a manual wizard, which computes nothing,
    // keeps them through Apply.
    if (edited_ != nullptr) curve->SetSetpoints(edited_->Setpoints());
    Apply(*curve);
    if (edited_ == nullptr) {
      curve->SetName(Name);
      service_.AppendCurve(std::move(curve));
      return "";
    }
    // The real curve is changed only after the scratch run has passed, with the same values.
    Apply(*edited_);
    service_.RenameCurve(*edited_, Name);
    return "";
  } catch (const std::exception& e) {
    // Any std::exception becomes the returned refusal text.
    return e.what();
  }
}
