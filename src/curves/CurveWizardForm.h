#pragma once
// What the wizard form asks to make a curve or to edit one, without its
// window: the wizard (type) and the curve type (y axis, x is always
// "Time"), the wizard's page (name, time in ms, start and end point in the
// y axis's display unit, and for point to point the speed and the two
// accelerations in the first and second derivative's display units) and
// the length page. Finish converts to base units, computes the setpoints
// and only then appends the new curve or changes the edited one: a refused
// value leaves every curve as it was.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "curves/CurveUnits.h"

class TCurve;
class TCurveService;
class TCurveWizard;

class TCurveWizardForm {
 public:
  static constexpr const char* kXAxis = "Time";
  static constexpr const char* kDefaultName = "Untitled";
  static constexpr int kProposedLength = 16;

  // A new curve for service.
  TCurveWizardForm(TCurveService& service, TCurveUnits units);
  // Edits curve: its wizard's page with its values in the display units.
  TCurveWizardForm(TCurveService& service, TCurveUnits units, TCurve& curve);

  bool Editing() const { return edited_ != nullptr; }
  std::vector<std::string> WizardNames() const;
  int Wizard() const { return wizard_; }
  // Only while creating: an edit keeps the curve's wizard.
  void SetWizard(int index);
  std::vector<std::string> CurveTypeCaptions() const;
  int CurveType() const { return curveType_; }
  void SetCurveType(int index);

  // The page of the chosen wizard: 1 manual, 2 ramp, 3 sine, 4 point to
  // point, 5 minimal jerk.
  int Page() const;
  bool AsksTime() const { return Page() != 4; }
  bool AsksMotion() const { return Page() == 4; }
  bool HasLengthPage() const { return Page() != 1; }

  std::string SetpointUnit() const { return Units(0).Name(); }
  std::string SpeedUnit() const { return Units(1).Name(); }
  std::string AccelerationUnit() const { return Units(2).Name(); }

  // The values as the engineer types them (display units, time in ms).
  std::string Name = kDefaultName;
  double TimeMs = 1000;
  double StartPoint = 0, EndPoint = 0;
  double MaxSpeed = 1, MaxStartAcc = 1, MaxStopAcc = 1;
  int Length = kProposedLength;
  static constexpr int kMinLength = 2;
  static constexpr int kMaxLength = 2024;
  std::string ProposalText() const;
  // The time point to point gives the values (ms); none while they are
  // not a move.
  std::optional<double> MotionTimeMs() const;

  // Makes or recomputes the curve; the text of a refusal (nothing changed),
  // or "" when done. The caller holds the provider's lock.
  std::string Finish();

 private:
  TCurveUnit Units(int derivative) const;
  const TCurveWizard& ChosenWizard() const;
  // Writes the form's values into curve and computes it; raises on a
  // refused value.
  void Apply(TCurve& curve) const;

  TCurveService& service_;
  TCurveUnits units_;
  TCurve* edited_ = nullptr;
  std::weak_ptr<const void> editedAlive_;
  int wizard_ = 0;
  int curveType_ = 0;
};
