// Saving and loading a drive configuration of 10,000 data items through the
// module service: the operation sequence over the data interfaces, the object
// text and the file, without drive traffic (the interfaces answer at once).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Stats.h"
#include "app/registry/ProgramRegistry.h"
#include "devices/DeviceManager.h"
#include "devices/modules/DictEntries.h"
#include "devices/modules/ModuleService.h"
#include "runtime/MxScheduler.h"
#include "runtime/MxTimer.h"
#include "script/FileStorage.h"
#include "script/ObjectText.h"
#include "script/RefObj.h"
#include "script/StorageManager.h"

namespace {

// Each run saves and then loads, so the 10,000 items are split over 4 interfaces of 2,500 each,
// and the loads total 10,000 × 7 = 70,000 when every item comes back.
constexpr int kItems = 10000;
constexpr int kInterfaces = 4;
constexpr int kRuns = 7;
// The goal is checked against the slowest of the 7 runs, not the median.
constexpr double kGoalMs = 200;

// Items shaped like a parameter value each: a name, a type and a value.
class TBenchInterface : public TDataInterface {
 public:
  // Name is the base class's field, set in the body; items_ only sets what ItemCount reports.
  TBenchInterface(std::string name, int items) : items_(items) { Name = std::move(name); }
  // One type per interface, named after the interface itself.
  int TypeCount() override { return 1; }
  std::string TypeName(int) override { return Name; }
  int ItemCount() override { return items_; }
  // Item 5 of "Part0", for example, gets type "Part0", name "Part0.5", version 1 and path
  // "Configuration".
  void FillItem(int index, TDataItem& item) override {
    item.SetType(Name);
    item.SetVersion(1);
    item.SetName(Name + "." + std::to_string(index));
    item.SetPath("Configuration");
  }
  // KeepExecuting is cleared on every path, including the early return for a null item.
  void Execute(TExecuteControl& control) override {
    auto* item = static_cast<TDataItem*>(control.Item);
    control.KeepExecuting = false;
    if (item == nullptr) return;
    // On a save, each item gets a "Data" dictionary from next_, which keeps counting over all
    // saves of this interface. The second item of the first save gets UPID 1001 and Value 7; later
    // saves carry other values.
    if (control.Operation == doGetItemData) {
      auto* data = new TSLDictionary(false);
      data->SetObjWithName("UPID", new TSLLongint(false, 1000 + next_));
      data->SetObjWithName("Kind", new TSLString(false, "UInt16"));
      data->SetObjWithName("Value", new TSLLongint(false, next_ * 7));
      devconfig::Put(*item->Dict(), "Data", data);
      ++next_;
    } else if (control.Operation == doSetItemData) {
      const auto* data = devconfig::Entry<TSLDictionary>(item->Dict(), "Data");
      loaded_ += data != nullptr ? 1 : 0;
    }
  }
  int Loaded() const { return loaded_; }

 private:
  int items_;
  int next_ = 0;
  int loaded_ = 0;
};

// The time covers the whole operation: the scheduler is stepped until the service reports opNone
// again, so every step up to the file write or read is inside it.
double RunOperation(TMxScheduler& scheduler, TModuleService& service, bool save) {
  const auto start = std::chrono::steady_clock::now();
  save ? service.SaveAll() : service.LoadAll();
  while (service.Operation() != TModuleService::opNone) scheduler.Step();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  const std::string dir = std::filesystem::temp_directory_path() / "dv-bench-configuration";
  std::filesystem::create_directories(dir);
  {
    // Everything lives in this block so it is destroyed before the directory is removed and the
    // timer queue is shut down.
    TMxScheduler scheduler;
    TStorageManager storage(dir);
    storage.RegisterPlugin(std::make_unique<TFileStoragePlugin>(storage), true);
    TProgramRegistry registry(storage);
    // This is a "Box" profile of the 'Offline' device type whose only service is ModuleService, on
    // the profile ServiceProfiles\Module.
    TSLRef<TSLObject> parsed(TSLObjectText().TextToObject(
        "[D /Devices [D /Profiles [D /Box [D /DeviceType 'Offline' /Services [A "
        "[D /Name 'ModuleService' /Profile 'ServiceProfiles\\Module' ] ] ] ] ] "
        "/ServiceProfiles [D /Module [D /Name 'ModuleService' ] ] ]"));
    auto* tree = dynamic_cast<TSLDictionary*>(parsed.get());
    // Each top-level entry of the parsed tree (Devices and ServiceProfiles) is copied under the
    // registry's root.
    for (int i = 0; i < tree->GetCount(); ++i)
      registry.Root()->SetObjWithName(tree->GetNameAtIndex(i), tree->GetObjAtIndex(i));
    slruntime::RefObjManager().DrainPool();
    TDeviceManager manager(registry, scheduler);
    manager.RegisterDeviceService<TModuleService>("ModuleService");
    TDevice& device = manager.CreateDevice("Box1", "Box");
    device.CreateServices();
    // Start-up is done by stepping the scheduler until no task is ready.
    device.StartupServices(nullptr);
    while (scheduler.ReadyCount() > 0) scheduler.Step();
    // The cast to a reference throws if the service is not a TModuleService.
    auto& service = dynamic_cast<TModuleService&>(device.GetService("ModuleService"));

    std::vector<std::unique_ptr<TBenchInterface>> interfaces;
    for (int i = 0; i < kInterfaces; ++i) {
      interfaces.push_back(std::make_unique<TBenchInterface>("Part" + std::to_string(i), kItems / kInterfaces));
      service.RegisterDataInterface(*interfaces.back());
    }
    service.FileName = dir + "/bench.tvc";

    std::vector<double> saves, loads;
    // Each load reads the file the save just before it wrote.
    for (int run = 0; run < kRuns; ++run) {
      saves.push_back(RunOperation(scheduler, service, true));
      loads.push_back(RunOperation(scheduler, service, false));
    }
    int loaded = 0;
    for (const auto& i : interfaces) loaded += i->Loaded();
    // This is the size of the file the last save wrote.
    const auto fileSize = std::filesystem::file_size(dir + "/bench.tvc");
    const bench::Summary save = bench::Summarize(saves);
    const bench::Summary load = bench::Summarize(loads);
    std::printf("configuration of %d items (%d interfaces), file %ju bytes, %d runs\n", kItems, kInterfaces,
                static_cast<uintmax_t>(fileSize), kRuns);
    std::printf("save: median %.1f ms, max %.1f ms (goal <= %.0f ms): %s\n", save.median, save.max, kGoalMs,
                bench::Verdict(save.max <= kGoalMs));
    std::printf("load: median %.1f ms, max %.1f ms (goal <= %.0f ms): %s\n", load.median, load.max, kGoalMs,
                bench::Verdict(load.max <= kGoalMs));
    // This is printed only when the loaded count misses 70,000; the exit status stays 0 either
    // way.
    if (loaded != kItems * kRuns) std::printf("WRONG: %d items loaded, %d expected\n", loaded, kItems * kRuns);
    // The interfaces leave the service before the vector destroys them at the end of the block.
    for (const auto& i : interfaces) service.UnregisterDataInterface(*i);
  }
  std::filesystem::remove_all(dir);
  TMxTimerQueue::Instance().Shutdown();
  return 0;
}
