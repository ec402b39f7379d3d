/*
 * Implements the wizards' shared checks and each wizard's setpoint computation. The base class
 * validates length, time and positive parameters, and raises every refusal as an Exception tagged
 * with the class name. Sampled wizards read the start and end point and evaluate a normalised
 * profile at evenly spaced points. The point-to-point wizard first derives a TMove from its
 * parameters, which also answers ProfileTime, and then samples it over the curve time. Results are
 * built in a local vector and moved into setpoints only after every value is computed, so a
 * refusal leaves setpoints untouched.
 */
#include "curves/CurveWizard.h"

#include <cmath>
#include <numbers>

#include "runtime/Exception.h"
#include "script/NumberText.h"
#include "script/SLDictionary.h"

void TCurveWizard::WriteDefaults(TSLDictionary& info) const {
  info.SetStringWithName("Type", Name());
  info.SetIntegerWithName("Version", Version());
}

std::optional<double> TCurveWizard::ProfileTime(const TSLDictionary&) const { return std::nullopt; }

void TCurveWizard::Refuse(const std::string& reason) const {
  throw Exception(std::string(ClassName()) + ".GetCalculateValue: " + reason);
}

void TCurveWizard::CheckLength(int n, double T) const {
  if (n < kMinSetpoints || n > kMaxSetpoints)
    Refuse("Invalid curve: " + std::to_string(n) + " setpoints, a wizard computes " + std::to_string(kMinSetpoints) +
           " to " + std::to_string(kMaxSetpoints));
  // The negation also catches NaN.
  if (!(T > 0) || !std::isfinite(T))
    Refuse("Invalid curve time: " + sltext::FormatGeneral(T) + " s, it must be above 0");
}

double TCurveWizard::PositiveParameter(const TSLDictionary& parameters, const char* key, const char* what) const {
  const double value = parameters.GetNumberWithName(key);
  // NaN fails value > 0, and infinity is caught by isfinite.
  if (!(value > 0) || !std::isfinite(value))
    Refuse(std::string("Invalid ") + what + " \"" + key + "\": " + sltext::FormatGeneral(value) +
           ", it must be above 0");
  return value;
}

// --- Sampled profiles.

void TSampledWizard::WriteDefaults(TSLDictionary& info) const {
  TCurveWizard::WriteDefaults(info);
  info.SetRealWithName("StartPoint", 0.0);
  info.SetRealWithName("EndPoint", 0.0);
}

void TSampledWizard::GetCalculateValue(const TSLDictionary& parameters, std::vector<double>& setpoints, int n,
                                       double T) const {
  CheckLength(n, T);
  const double S = parameters.GetNumberWithName("StartPoint");
  const double E = parameters.GetNumberWithName("EndPoint");
  std::vector<double> values;
  values.reserve(static_cast<size_t>(n));
  // CheckLength guarantees n >= 2, so d is finite; e.g. n 5 gives d 0.25 and x at 0, 0.25, 0.5,
  // 0.75 and 1.
  const double d = 1.0 / (n - 1);
  // The bound 1 + d/2 instead of 1 keeps rounding accumulated in x from dropping the last sample
  // at 1.
  for (double x = 0; x < 1 + d / 2; x += d) values.push_back(GetExactValue(x, T, S, E));
  setpoints = std::move(values);
}

double TRampWizard::GetExactValue(double x, double, double S, double E) const { return S + (E - S) * x; }

double TSineWizard::GetExactValue(double x, double, double S, double E) const {
  constexpr double pi = std::numbers::pi;
  // sin(pi x - pi/2) runs from -1 to 1, so x 0 gives S, x 0.5 gives the midpoint and x 1 gives E.
  return S + (E - S) * (std::sin(pi * x - pi / 2) + 1) / 2;
}

double TMinJerkWizard::GetExactValue(double x, double T, double S, double E) const {
  const double tau = T * x;
  // g makes the four phases cover exactly E - S. E.g. S 0, E 12 reaches 1 at T/4, 6 at T/2 and 11
  // at 3T/4.
  const double g = 32 * (E - S) / (T * T * T);  // the jerk
  const double h = g / 6;
  const double q = T / 4;
  const double m = g * q * q / 2;
  const double o = h * q * q * q;
  // The middle phases measure u from the quarter points, mirrored about T/2, and the last phase
  // measures u back from T.
  if (tau < q) return S + h * tau * tau * tau;
  if (tau < T / 2) {
    const double u = tau - q;
    return S + o + m * u + (g * q / 2) * u * u - h * u * u * u;
  }
  if (tau < 3 * T / 4) {
    const double u = 3 * q - tau;
    return E - o - m * u - (g * q / 2) * u * u + h * u * u * u;
  }
  const double u = T - tau;
  return E - h * u * u * u;
}

// --- Point to point.

void TPToPWizard::WriteDefaults(TSLDictionary& info) const {
  TCurveWizard::WriteDefaults(info);
  info.SetRealWithName("StartPoint", 0.0);
  info.SetRealWithName("EndPoint", 0.0);
  info.SetRealWithName("MaxSpeed", 1.0);
  info.SetRealWithName("MaxStartAcc", 1.0);
  info.SetRealWithName("MaxStopAcc", 1.0);
}

TPToPWizard::TMove TPToPWizard::Move(const TSLDictionary& parameters) const {
  TMove move{};
  move.S = parameters.GetNumberWithName("StartPoint");
  move.E = parameters.GetNumberWithName("EndPoint");
  if (move.S == move.E) Refuse("Start and end point are the same.");
  if (!std::isfinite(move.S) || !std::isfinite(move.E)) Refuse("Invalid start or end point: not a finite number");
  move.v = PositiveParameter(parameters, "MaxSpeed", "maximum speed");
  move.a1 = PositiveParameter(parameters, "MaxStartAcc", "start acceleration");
  move.a2 = PositiveParameter(parameters, "MaxStopAcc", "stop acceleration");
  // s orients every distance and every acceleration term, so a move toward a lower E mirrors one
  // toward a higher E.
  move.s = move.E - move.S >= 0 ? 1.0 : -1.0;
  // F is where accelerating at a1 reaches v, and G is where braking at a2 must begin. E.g. S 0, E
  // 10, v 2, a1 = a2 = 1 gives F 2, G 8, D 6, and so t1 2, t2 5, Tp 7.
  const double w = move.v * move.v * move.s / 2;
  move.F = move.S + w / move.a1;
  const double G = move.E - w / move.a2;
  const double D = G - move.F;
  // The speed is reached only if F lies at or before G in the direction of travel.
  move.trapezoid = move.s * D >= 0;
  if (move.trapezoid) {
    move.t1 = move.v / move.a1;
    move.t2 = move.t1 + std::fabs(D) / move.v;
    move.Tp = move.t2 + move.v / move.a2;
  } else {
    // P is where acceleration switches to braking, splitting the distance in the ratio a2 : a1.
    // E.g. S 0, E 1, a1 = a2 = 1 gives P 0.5, t1 1, Tp 2.
    const double P = (move.E * move.a2 + move.S * move.a1) / (move.a1 + move.a2);
    move.t1 = std::sqrt(2 * std::fabs(P - move.S) / move.a1);
    move.Tp = move.t1 + move.a1 * move.t1 / move.a2;
    move.t2 = move.t1;
  }
  return move;
}

double TPToPWizard::TMove::At(double r) const {
  // A parabola from S, then constant speed from F, then a parabola measured back from Tp to E. For
  // a triangle, trapezoid is false, so the middle branch is skipped.
  if (r <= t1) return S + r * r * (a1 / 2) * s;
  if (trapezoid && r <= t2) return F + v * s * (r - t1);
  return E - (Tp - r) * (Tp - r) * (a2 / 2) * s;
}

std::optional<double> TPToPWizard::ProfileTime(const TSLDictionary& parameters) const { return Move(parameters).Tp; }

void TPToPWizard::GetCalculateValue(const TSLDictionary& parameters, std::vector<double>& setpoints, int n,
                                    double T) const {
  CheckLength(n, T);
  const TMove move = Move(parameters);
  std::vector<double> values;
  values.reserve(static_cast<size_t>(n));
  const double g = T / (n - 1);
  // Samples the move at even steps of the curve time; e.g. T 7, n 8 gives r = 0, 1, ... 7. The
  // half-step bound guards the last sample against accumulated rounding.
  for (double r = 0; r < T + g / 2; r += g) values.push_back(move.At(r));
  setpoints = std::move(values);
}
