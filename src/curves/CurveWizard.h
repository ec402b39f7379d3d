#pragma once
// The curve wizards: each turns a few numbers of a curve's WizardInfo (start
// and end point, and for a point-to-point move its speed and accelerations,
// all in base units) into the curve's setpoints. The curve manager keeps one
// of each, shared by every curve; a wizard holds no state of its own.
#include <optional>
#include <string>
#include <vector>

class TSLDictionary;

class TCurveWizard {
 public:
  // The lengths a wizard computes (the length page's range).
  static constexpr int kMinSetpoints = 2;
  static constexpr int kMaxSetpoints = 2024;

  virtual ~TCurveWizard() = default;
  virtual const char* ClassName() const = 0;
  virtual const char* Name() const = 0;
  int Version() const { return 1; }
  // 1 manual, 2 ramp, 3 sine, 4 point to point, 5 minimal jerk: the page
  // of the wizard form that edits a curve.
  virtual int TypeId() const = 0;

  // "Type", "Version" and the parameters with their defaults.
  virtual void WriteDefaults(TSLDictionary& info) const;
  // Replaces setpoints by the n values of a curve of time T.
  virtual void GetCalculateValue(const TSLDictionary& parameters, std::vector<double>& setpoints, int n,
                                 double T) const = 0;
  // The time the parameters make the curve last, for a wizard that decides
  // it; the others keep the curve's time.
  virtual std::optional<double> ProfileTime(const TSLDictionary& parameters) const;

 protected:
  // Refuses fewer than two or more than kMaxSetpoints setpoints, and a time
  // that is not above 0, before anything divides by them.
  void CheckLength(int n, double T) const;
  // A parameter that must be a finite number above 0.
  double PositiveParameter(const TSLDictionary& parameters, const char* key, const char* what) const;
  [[noreturn]] void Refuse(const std::string& reason) const;
};

// Enters the setpoints by hand: computes nothing, the curve keeps its own.
class TManualWizard final : public TCurveWizard {
 public:
  const char* ClassName() const override { return "TManualWizard"; }
  const char* Name() const override { return "Manual"; }
  int TypeId() const override { return 1; }
  void GetCalculateValue(const TSLDictionary&, std::vector<double>&, int, double) const override {}
};

// A profile sampled at equidistant normalised times x = 0, d, 2d, ... with
// d = 1 / (n - 1), x accumulated by repeated addition.
class TSampledWizard : public TCurveWizard {
 public:
  void WriteDefaults(TSLDictionary& info) const override;
  void GetCalculateValue(const TSLDictionary& parameters, std::vector<double>& setpoints, int n,
                         double T) const override;
  // The profile at x (0..1) of a curve of time T from S to E.
  virtual double GetExactValue(double x, double T, double S, double E) const = 0;
};

class TRampWizard final : public TSampledWizard {
 public:
  const char* ClassName() const override { return "TRampWizard"; }
  const char* Name() const override { return "Ramp"; }
  int TypeId() const override { return 2; }
  double GetExactValue(double x, double T, double S, double E) const override;
};

class TSineWizard final : public TSampledWizard {
 public:
  const char* ClassName() const override { return "TSineWizard"; }
  const char* Name() const override { return "Sine"; }
  int TypeId() const override { return 3; }
  double GetExactValue(double x, double T, double S, double E) const override;
};

// Four phases of constant jerk (+, -, -, +), each a quarter of the time.
class TMinJerkWizard final : public TSampledWizard {
 public:
  const char* ClassName() const override { return "TMinJerkWizard"; }
  const char* Name() const override { return "Minimal Jerk"; }
  int TypeId() const override { return 5; }
  double GetExactValue(double x, double T, double S, double E) const override;
};

// A move at most MaxSpeed fast, accelerating with MaxStartAcc and braking
// with MaxStopAcc: a trapezoidal speed profile, or a triangular one when the
// distance is too short to reach the speed. Its time follows from them.
class TPToPWizard final : public TCurveWizard {
 public:
  const char* ClassName() const override { return "TPToPWizard"; }
  const char* Name() const override { return "Point To Point"; }
  int TypeId() const override { return 4; }
  void WriteDefaults(TSLDictionary& info) const override;
  void GetCalculateValue(const TSLDictionary& parameters, std::vector<double>& setpoints, int n,
                         double T) const override;
  std::optional<double> ProfileTime(const TSLDictionary& parameters) const override;

  // The move's phases as its parameters give them.
  struct TMove {
    double S, E, v, a1, a2;
    double s;        // direction: 1 or -1
    double F;        // where the acceleration ends
    double t1, t2;   // end of acceleration, start of deceleration
    double Tp;       // the whole move
    bool trapezoid;  // a phase of constant speed exists
    double At(double r) const;
  };
  TMove Move(const TSLDictionary& parameters) const;
};
