#include "curves/CurveJoin.h"

#include <algorithm>
#include <cmath>

#include "curves/Curve.h"
#include "curves/CurveManager.h"
#include "runtime/Exception.h"
#include "script/SLDictionary.h"

namespace {
constexpr const char* kClass = "TCurveJoin";
}

TCurveJoin::TCurveJoin(std::vector<const TCurve*> curves) : curves_(std::move(curves)) {
  if (curves_.empty()) throw Exception(std::string(kClass) + ": no curves to join");
  for (const TCurve* curve : curves_) totalTime_ += curve->Time();
}

std::vector<std::string> TCurveJoin::Questions() const {
  std::vector<std::string> questions;
  for (size_t i = 1; i < curves_.size(); ++i)
    if (curves_[i]->StartPoint() != curves_[i - 1]->EndPoint())
      questions.push_back("End point in curve " + std::to_string(i) + " and start point in curve " +
                          std::to_string(i + 1) + " are not the same. Proceed anyway?");
  return questions;
}

int TCurveJoin::Proposal() const {
  double r = curves_.front()->Spacing();
  for (const TCurve* curve : curves_) r = std::min(r, curve->Spacing());
  const double count = static_cast<double>(curves_.size());
  if (std::trunc(totalTime_ / r) < count) r = totalTime_ / count;
  // Clamped before it becomes an integer: a tiny spacing must not overflow.
  return static_cast<int>(std::min(std::trunc(totalTime_ / r) + 1, static_cast<double>(kMaxSetpoints)));
}

std::string TCurveJoin::LengthQuestion() const {
  return "The proposed length for the curve is " + std::to_string(Proposal()) + ".";
}

std::unique_ptr<TCurve> TCurveJoin::Join(const TCurveManager& manager, int n) const {
  if (n < MinLength() || n > kMaxSetpoints)
    throw Exception(std::string(kClass) + ".Join: Invalid curve: " + std::to_string(n) + " setpoints, joining " +
                    std::to_string(curves_.size()) + " curves takes " + std::to_string(MinLength()) + " to " +
                    std::to_string(kMaxSetpoints));
  const double r = totalTime_ / (n - 1);
  // The running time reaches a curve's end after many additions of r; a
  // sample on the seam, rounded a hair short of it, would be taken from the
  // end of this curve instead of the start of the next, where an exact sum
  // takes it. Across a step between the curves that is a different value.
  const double hair = r * 1e-9;
  std::vector<double> values;
  values.reserve(static_cast<size_t>(n) + 1);
  double b = 0;
  for (size_t i = 0; i < curves_.size(); ++i) {
    const TCurve& curve = *curves_[i];
    const double time = curve.Time();
    if (i + 1 < curves_.size()) {
      for (; b < time - hair; b += r) values.push_back(curve.ValueAt(b));
      b -= time;
    } else {
      for (; b <= time + r / 2; b += r) values.push_back(curve.ValueAt(b));
    }
  }

  auto joined = std::make_unique<TCurve>(manager);
  const TCurveWizard* manual = manager.FindWizard("Manual");
  if (manual == nullptr) throw Exception(std::string(kClass) + ".Join: no curve wizard 'Manual'");
  joined->SetWizard(*manual);
  joined->SetTime(totalTime_);
  joined->SetCurveType(curves_.front()->CurveType());
  joined->SetSetpoints(std::move(values));
  return joined;
}
