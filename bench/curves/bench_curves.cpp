// Computing curves, each as the user waits for it after "Finish": every
// wizard making 2,024 setpoints (goal under 1 ms) and a join of three such
// curves to 4,096 setpoints (goal under 5 ms).
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Stats.h"
#include "curves/Curve.h"
#include "curves/CurveJoin.h"
#include "curves/CurveManager.h"
#include "script/StorageManager.h"

namespace {

constexpr int kRuns = 200;

// Judges the p99 of 200 sorted runs, index (0.99 × 199 + 0.5) = 197, so up to two runs may pass
// the goal and still give ok.
void Measure(const std::string& what, double goalMs, const std::function<void()>& work) {
  std::vector<double> ms = bench::TimeRuns(kRuns, work);
  const bench::Summary s = bench::Summarize(ms);
  std::printf("%-36s median %7.3f p99 %7.3f worst %7.3f ms | goal < %.0f ms: %s\n", what.c_str(), s.median, s.p99,
              s.max, goalMs, bench::Verdict(s.p99 < goalMs));
}

// Every wizard gets the same parameters (time 0.5, from 0 to 250), so the figures compare the
// wizards alone.
std::unique_ptr<TCurve> Made(const TCurveManager& manager, const TCurveWizard& wizard) {
  auto curve = std::make_unique<TCurve>(manager);
  curve->SetWizard(wizard);
  curve->SetTime(0.5);
  curve->SetStartPoint(0);
  curve->SetEndPoint(250);
  return curve;
}

}  // namespace

int main() {
  TStorageManager storage{std::string(DV_PROGRAM_DATA_DIR) + "/"};
  TCurveManager manager(storage, [](const std::string& text) { std::printf("%s\n", text.c_str()); });
  manager.RegisterStandardWizards();

  std::vector<std::unique_ptr<TCurve>> made;
  // Wizard 0 is left out, so made[k] holds the curve of wizard k + 1.
  for (int i = 1; i < manager.WizardCount(); ++i) {
    const TCurveWizard& wizard = manager.GetWizard(i);
    std::unique_ptr<TCurve> curve = Made(manager, wizard);
    // Each run recalculates the same curve at kMaxSetpoints.
    Measure(std::string(wizard.Name()) + ", 2024 setpoints", 1.0,
            [&] { curve->Calculate(TCurveWizard::kMaxSetpoints); });
    made.push_back(std::move(curve));
  }

  // Joins the curves of wizards 1, 2 and 4; made must then hold at least four curves, that is
  // WizardCount of 5 or more.
  const TCurveJoin join({made[0].get(), made[1].get(), made[3].get()});
  Measure("Join of 3 curves, 4096 setpoints", 5.0, [&] { join.Join(manager, TCurveJoin::kMaxSetpoints); });
  return 0;
}
