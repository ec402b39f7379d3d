/*
 * Tests the five wizards by comparing their setpoints with profiles worked out here from motion,
 * and with a few fixed numbers. It also covers the time the point-to-point move decides, each
 * refusal message, a refused calculation leaving the curve as it was, and the defaults a wizard
 * writes. Compute builds wizard info from the wizard's defaults, overrides start, end and any
 * extra values, then asks for n setpoints over T.
 */
#include <cmath>
#include <functional>

#include "curves/Curve.h"
#include "tests/ErrorOf.h"
#include "tests/curves/CurveFixture.h"

namespace {

using testkit::ErrorOf;

// The profiles as motion from rest to rest, worked out here step by step
// from their jerk or acceleration instead of the wizards' closed forms.

// Constant jerk +j, -j, -j, +j over four quarters of T, integrated exactly.
double MinJerkByJerk(double tau, double T, double S, double E) {
  // Four quarters of constant jerk give a peak speed of jT²/16 at T/2. The symmetric speed curve
  // then covers jT³/32, so j = 32(E − S)/T³. At τ = T/4, p = jT³/384 = 1/12 of the move.
  const double j = 32 * (E - S) / (T * T * T);
  const double jerks[] = {j, -j, -j, j};
  double p = S, v = 0, a = 0, left = tau;
  for (double jerk : jerks) {
    // A step never runs past the time left, so a τ inside a quarter stops there, and the loop ends
    // once nothing is left.
    const double dt = std::min(left, T / 4);
    p += v * dt + a * dt * dt / 2 + jerk * dt * dt * dt / 6;
    v += a * dt + jerk * dt * dt / 2;
    a += jerk * dt;
    left -= dt;
    if (left <= 0) break;
  }
  return p;
}

// Accelerate for t1, coast at the speed reached until t2, then brake.
double PToPByMotion(double r, double S, double t1, double t2, double a1, double a2, double dir) {
  // The peak speed is what accelerating at a1 for t1 reaches. Before t1 the position is a
  // parabola, up to t2 it is linear, and after t2 the speed falls at a2.
  const double peak = a1 * t1;
  if (r <= t1) return S + dir * a1 * r * r / 2;
  const double atT1 = S + dir * a1 * t1 * t1 / 2;
  if (r <= t2) return atT1 + dir * peak * (r - t1);
  const double atT2 = atT1 + dir * peak * (t2 - t1);
  return atT2 + dir * (peak * (r - t2) - a2 * (r - t2) * (r - t2) / 2);
}

struct SampledCase {
  const char* wizard;
  double S, E, T;
  int n;
  std::function<double(double x, double T, double S, double E)> profile;
};

class CurveWizards : public CurveFixture {
 protected:
  // The wizard's defaults with start, end and T set, computed with n.
  std::vector<double> Compute(const char* wizard, double S, double E, double T, int n, const char* extra = nullptr) {
    const TCurveWizard* w = manager.FindWizard(wizard);
    TSLRef<TSLDictionary> info(new TSLDictionary(false));
    w->WriteDefaults(*info);
    info->SetRealWithName("StartPoint", S);
    info->SetRealWithName("EndPoint", E);
    if (extra != nullptr) {
      // Every entry of the extra text is copied with SetRealWithName, so it should hold only
      // numbers.
      TSLRef<TSLDictionary> more = Parse(extra);
      for (int i = 0; i < more->GetCount(); ++i)
        info->SetRealWithName(more->GetNameAtIndex(i), more->GetRealAtIndex(i));
    }
    // The wizard replaces this two-zero vector with n setpoints, as the size check in the tests
    // confirms.
    std::vector<double> setpoints{0, 0};
    w->GetCalculateValue(*info, setpoints, n, T);
    return setpoints;
  }
};

TEST_F(CurveWizards, SampledProfilesGiveEverySetpointOfTheirFormula) {
  const auto ramp = [](double x, double, double S, double E) { return S + (E - S) * x; };
  const auto sine = [](double x, double, double S, double E) { return S + (E - S) * (1 - std::cos(M_PI * x)) / 2; };
  const auto jerk = [](double x, double T, double S, double E) { return MinJerkByJerk(x * T, T, S, E); };
  const SampledCase cases[] = {
      {"Ramp", 0, 10, 1, 3, ramp},
      {"Ramp", -5, 7.5, 0.2, 2, ramp},
      {"Ramp", 3, -1, 4, 2024, ramp},
      {"Sine", 0, 10, 1, 5, sine},
      {"Sine", 2, 2, 1, 2, sine},
      {"Sine", 10, -10, 0.05, 2024, sine},
      {"Minimal Jerk", 0, 1, 1, 5, jerk},
      {"Minimal Jerk", 0, 1, 1, 2, jerk},
      {"Minimal Jerk", 100, -20, 3, 2024, jerk},
      {"Minimal Jerk", 0, 7, 0.01, 101, jerk},
  };
  for (const SampledCase& c : cases) {
    SCOPED_TRACE(std::string(c.wizard) + " n=" + std::to_string(c.n));
    const std::vector<double> got = Compute(c.wizard, c.S, c.E, c.T, c.n);
    ASSERT_EQ(got.size(), static_cast<size_t>(c.n));
    // The tolerance grows with the size of the move, but never drops below its value for a move of
    // 1.
    const double scale = std::max(1.0, std::fabs(c.E - c.S));
    for (int i = 0; i < c.n; ++i)
      ASSERT_NEAR(got[i], c.profile(static_cast<double>(i) / (c.n - 1), c.T, c.S, c.E), 1e-9 * scale) << i;
    EXPECT_DOUBLE_EQ(got.front(), c.S);
    EXPECT_NEAR(got.back(), c.E, 1e-12 * scale);
  }
}

TEST_F(CurveWizards, KnownValuesOfThePublishedExamples) {
  EXPECT_EQ(Compute("Ramp", 0, 10, 1, 3), (std::vector<double>{0, 5, 10}));
  const std::vector<double> sine = Compute("Sine", 0, 10, 1, 5);
  // 10 × (1 − cos(π/4)) / 2 = 1.464466, and by symmetry 10 − 1.464466 = 8.535534.
  const double expected[] = {0, 1.464466, 5, 8.535534, 10};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(sine[i], expected[i], 1e-6);
  const std::vector<double> jerk = Compute("Minimal Jerk", 0, 1, 1, 5);
  EXPECT_NEAR(jerk[1], 1.0 / 12, 1e-12);
  EXPECT_NEAR(jerk[2], 0.5, 1e-12);
}

TEST_F(CurveWizards, PointToPointFollowsItsMotionAndDecidesTheTime) {
  struct Case {
    double S, E, v, a1, a2;
    double t1, t2, Tp;  // as worked out by hand
    int n;
  };
  // Trapezoid: at speed 2 and acceleration 1, t1 = 2 and each ramp covers 2. The remaining 6 is
  // coasted in 3 s, so t2 = 5 and the total is 7. Unequal ramps: t1 = 3/3 = 1 covering 1.5, and
  // braking takes 3/1.5 = 2 s covering 3. Coasting 4.5 at speed 3 takes 1.5 s, so t2 = 2.5 and the
  // total is 4.5.
  const Case cases[] = {
      {0, 10, 2, 1, 1, 2, 5, 7, 15},      // trapezoid
      {0, 1, 10, 1, 1, 1, 1, 2, 9},       // triangle
      {10, 0, 2, 1, 1, 2, 5, 7, 2024},    // downwards
      {0, 9, 3, 3, 1.5, 1, 2.5, 4.5, 2},  // unequal ramps
      {5, 2, 100, 2, 1, 1, 1, 3, 31},     // downwards triangle: P = 3, t1 = sqrt(2*2/2)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("from " + std::to_string(c.S) + " to " + std::to_string(c.E) + " n=" + std::to_string(c.n));
    TCurve curve(manager);
    curve.SetWizard(*manager.FindWizard("Point To Point"));
    curve.SetStartPoint(c.S);
    curve.SetEndPoint(c.E);
    curve.SetMaxSpeed(c.v);
    curve.SetMaxStartAcc(c.a1);
    curve.SetMaxStopAcc(c.a2);
    curve.Calculate(c.n);
    // Calculate replaces the curve's time with the length of the move.
    EXPECT_NEAR(curve.Time(), c.Tp, 1e-12) << "the move decides the curve's time";
    ASSERT_EQ(curve.SetpointCount(), c.n);
    const double dir = c.E >= c.S ? 1 : -1;
    for (int i = 0; i < c.n; ++i) {
      const double r = c.Tp * i / (c.n - 1);
      ASSERT_NEAR(curve.Setpoint(i), PToPByMotion(r, c.S, c.t1, c.t2, c.a1, c.a2, dir), 1e-9) << i;
    }
    EXPECT_NEAR(curve.Setpoint(c.n - 1), c.E, 1e-9);
  }
  // The published example: the acceleration ends at 2 s at 2.0.
  const std::vector<double> each = Compute("Point To Point", 0, 10, 7, 8, "[D /MaxSpeed 2.0 ]");
  EXPECT_NEAR(each[2], 2.0, 1e-12);
  EXPECT_NEAR(each[5], 8.0, 1e-12);
}

TEST_F(CurveWizards, RefusalsNameWhatIsWrong) {
  struct Case {
    std::function<void()> call;
    const char* message;
  };
  // The setpoint count must lie from 2 to 2024, and the time must be above 0, which NaN fails.
  // Point to point also refuses equal start and end points, and any speed or acceleration that is
  // not above 0.
  const Case cases[] = {
      {[&] { Compute("Ramp", 0, 1, 1, 1); },
       "TRampWizard.GetCalculateValue: Invalid curve: 1 setpoints, a wizard computes 2 to 2024"},
      {[&] { Compute("Sine", 0, 1, 1, 0); },
       "TSineWizard.GetCalculateValue: Invalid curve: 0 setpoints, a wizard computes 2 to 2024"},
      {[&] { Compute("Minimal Jerk", 0, 1, 1, 2025); },
       "TMinJerkWizard.GetCalculateValue: Invalid curve: 2025 setpoints, a wizard computes 2 to 2024"},
      {[&] { Compute("Minimal Jerk", 0, 1, 0, 5); },
       "TMinJerkWizard.GetCalculateValue: Invalid curve time: 0 s, it must be above 0"},
      {[&] { Compute("Ramp", 0, 1, -1, 5); },
       "TRampWizard.GetCalculateValue: Invalid curve time: -1 s, it must be above 0"},
      {[&] { Compute("Sine", 0, 1, NAN, 5); },
       "TSineWizard.GetCalculateValue: Invalid curve time: NAN s, it must be above 0"},
      {[&] { Compute("Point To Point", 3, 3, 1, 5); },
       "TPToPWizard.GetCalculateValue: Start and end point are the same."},
      {[&] { Compute("Point To Point", 0, 1, 1, 5, "[D /MaxSpeed 0.0 ]"); },
       "TPToPWizard.GetCalculateValue: Invalid maximum speed \"MaxSpeed\": 0, it must be above 0"},
      {[&] { Compute("Point To Point", 0, 1, 1, 5, "[D /MaxStartAcc -2.0 ]"); },
       "TPToPWizard.GetCalculateValue: Invalid start acceleration \"MaxStartAcc\": -2, it must be above 0"},
      {[&] { Compute("Point To Point", 0, 1, 1, 5, "[D /MaxStopAcc 0.0 ]"); },
       "TPToPWizard.GetCalculateValue: Invalid stop acceleration \"MaxStopAcc\": 0, it must be above 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.call), c.message);
}

TEST_F(CurveWizards, ARefusedCalculationKeepsTheCurve) {
  TCurve curve(manager);
  curve.SetWizard(*manager.FindWizard("Point To Point"));
  curve.SetStartPoint(0);
  curve.SetEndPoint(1);
  curve.Calculate(5);
  const std::vector<double> before = curve.Setpoints();
  const double time = curve.Time();
  // The first Calculate succeeded, so a negative speed makes only the second one fail. The
  // setpoints and time from before must survive.
  curve.SetMaxSpeed(-1);
  EXPECT_NE(ErrorOf([&] { curve.Calculate(9); }), "<no error>");
  EXPECT_EQ(curve.Setpoints(), before);
  EXPECT_EQ(curve.Time(), time);
}

TEST_F(CurveWizards, ManualComputesNothingAndEachWizardWritesItsDefaults) {
  TCurve curve(manager);
  curve.SetWizard(*manager.FindWizard("Manual"));
  // The Manual wizard computes nothing, so the default two zeros stay.
  curve.Calculate(16);
  EXPECT_EQ(curve.Setpoints(), (std::vector<double>{0, 0})) << "a manual curve keeps its setpoints";

  TSLRef<TSLDictionary> defaults(new TSLDictionary(false));
  manager.FindWizard("Point To Point")->WriteDefaults(*defaults);
  // Both sides go through object text, so the comparison is between two outputs of the same
  // writer.
  EXPECT_EQ(TSLObjectText().ObjectToText(defaults.get()),
            TSLObjectText().ObjectToText(Parse("[D /EndPoint 0.0 /MaxSpeed 1.0 /MaxStartAcc 1.0 /MaxStopAcc 1.0 "
                                               "/StartPoint 0.0 /Type 'Point To Point' /Version 1 ]")
                                             .get()));
}

}  // namespace
