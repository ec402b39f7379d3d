// Opening the curve data window over the longest curve the window offers
// (1 s: 18,751 setpoints), as the engineer waits for it after "Edit Curve
// Values": the window's model bound to the curve (goal under 0.5 s), and in
// a build with windows also the window itself, shown offscreen and painted
// once.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Stats.h"
#include "app/registry/ProgramRegistry.h"
#include "curves/Curve.h"
#include "curves/CurveDataViewModel.h"
#include "curves/CurveManager.h"
#include "curves/CurveService.h"
#include "devices/DeviceManager.h"
#include "runtime/MxRuntime.h"
#include "runtime/MxScheduler.h"
#include "script/ArchiveStorage.h"
#include "script/FileStorage.h"
#include "script/ObjectText.h"
#include "script/SLDictionary.h"
#include "script/StorageManager.h"
#include "units/UnitManager.h"

#ifdef DV_BENCH_WINDOWS
#include <QApplication>

#include "ui/curves/CurveDataViewForm.h"
#endif

namespace {

constexpr double kGoalMs = 500;
constexpr int kRuns = 20;

// Times kRuns calls of work and judges the worst of them (s.max), not the median, so a single run
// out of 20 at 500 ms or more prints MISSED.
void Measure(const char* what, const std::function<void()>& work) {
  std::vector<double> ms = bench::TimeRuns(kRuns, work);
  const bench::Summary s = bench::Summarize(ms);
  std::printf("%-40s median %7.2f worst %7.2f ms | goal < %.0f ms: %s\n", what, s.median, s.max, kGoalMs,
              bench::Verdict(s.max < kGoalMs));
}

// A registry whose device profile "Bench" has no services of its own: the
// curve service is made by hand.
TSLRef<TSLDictionary> Registry() {
  // The text parses to a dictionary holding /Devices, whose /Profiles holds one profile /Bench of
  // type 'Offline' with empty /DevVars and /Services; dynamic_cast gives a null pointer if the
  // parsed object is not a dictionary.
  TSLRef<TSLObject> parsed(TSLObjectText().TextToObject(
      "[D /Devices [D /Profiles [D /Bench [D /DeviceType 'Offline' /DevVars [D ] /Services [A ] ] ] ] ]"));
  return TSLRef<TSLDictionary>(dynamic_cast<TSLDictionary*>(parsed.get()));
}

}  // namespace

int main(int argc, char** argv) {
#ifdef DV_BENCH_WINDOWS
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
#else
  (void)argc;
  (void)argv;
#endif
  // The scheduler stays the main one until 863, after the inner block has closed, so the service
  // and curve are destroyed while it is still set.
  TMxScheduler scheduler;
  mxruntime::SetMainScheduler(&scheduler);
  TStorageManager storage{std::string(DV_PROGRAM_DATA_DIR) + "/"};
  storage.RegisterPlugin(std::make_unique<TFileStoragePlugin>(storage), true);
  storage.RegisterPlugin(std::make_unique<TArchiveStoragePlugin>(storage), true);
  const auto show = [](const std::string& text) { std::printf("%s\n", text.c_str()); };
  TUnitManager units(storage, show);
  units.LoadBaseUnits("archive://Archives\\UnitService\\Units.stx");
  TCurveManager manager(storage, show);
  manager.RegisterStandardWizards();
  manager.LoadCurveTypes();

  TProgramRegistry registry(storage);
  const TSLRef<TSLDictionary> tree = Registry();
  // Copies each top-level entry of the parsed tree (here only /Devices) into the registry's root
  // under its own name, so CreateDevice can find profile "Bench".
  for (int i = 0; i < tree->GetCount(); ++i)
    registry.Root()->SetObjWithName(tree->GetNameAtIndex(i), tree->GetObjAtIndex(i));
  TDeviceManager devices(registry, scheduler);
  {
    TCurveService service(devices.CreateDevice("Box1", "Bench"), nullptr, manager, storage);
    auto made = std::make_unique<TCurve>(manager);
    made->SetWizard(*manager.FindWizard("Manual"));
    // One value per setpoint the window offers; each is 0.25e-3 times i mod 400, a sawtooth from 0
    // to 0.09975 repeating every 400 setpoints (i = 401 gives 0.00025).
    std::vector<double> values(static_cast<size_t>(made->MaxSetpointsOffered()));
    for (size_t i = 0; i < values.size(); ++i) values[i] = 0.25 * static_cast<double>(i % 400) * 1e-3;
    made->SetSetpoints(std::move(values));
    TCurve& curve = service.AppendCurve(std::move(made));
    std::printf("curve of %d setpoints\n", curve.SetpointCount());

    // Each run builds and drops a fresh model, so its destruction is timed too; the grid must have
    // one row more than the setpoints, and a wrong grid is only printed, not stopped on.
    Measure("data window model opened", [&] {
      TCurveDataViewModel model(service, curve, TCurveUnits(manager, &units));
      if (model.RowCount() != curve.SetpointCount() + 1 || model.Cell(model.RowCount() - 1, 1).empty())
        std::printf("wrong grid\n");
    });
#ifdef DV_BENCH_WINDOWS
    // grab() makes the form paint once; Show(nullptr) unbinds the form before the model it shows
    // goes out of scope at the end of the run.
    Measure("data window opened and painted", [&] {
      TCurveDataViewModel model(service, curve, TCurveUnits(manager, &units));
      TCurveDataViewForm form;
      form.Show(&model);
      if (form.grab().isNull()) std::printf("nothing painted\n");
      form.Show(nullptr);
    });
#endif
  }
  mxruntime::SetMainScheduler(nullptr);
  return 0;
}
