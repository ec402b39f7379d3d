#pragma once
// A program directory of its own with "ParTrees" fixture files, the storage
// manager over it, and a stand-in data interface that records every
// operation it is given and keeps its items as plain strings.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "devices/ExecuteControl.h"
#include "devices/modules/DataInterface.h"
#include "devices/modules/DictEntries.h"
#include "script/FileStorage.h"
#include "script/StorageManager.h"
#include "tests/ErrorOf.h"

namespace modtest {

using testkit::ErrorOf;

// A scratch program directory, removed afterwards.
struct ProgramDir {
  ProgramDir() {
    char pattern[] = "/tmp/dv-module-XXXXXX";
    path = mkdtemp(pattern);
    std::filesystem::create_directories(path + "/ParTrees");
  }
  ~ProgramDir() { std::filesystem::remove_all(path); }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(path + "/" + name, std::ios::binary) << text;
  }
  // A parameter-tree definition file for the module of that full name.
  void Tree(const std::string& fullName, const std::string& text = "[D /ParameterArray [A ] ]") const {
    Write("ParTrees/" + fullName + ".IN2", text);
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(path + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(path + "/" + name); }
  std::string path;
};

inline std::unique_ptr<TStorageManager> MakeStorage(const std::string& dir) {
  auto storage = std::make_unique<TStorageManager>(dir);
  storage->RegisterPlugin(std::make_unique<TFileStoragePlugin>(*storage), true);
  return storage;
}

// One item per entry of Values; a save stores each value under "Data", a
// load appends what it finds to Loaded. StepsPerItem > 1 makes each item
// operation take that many control steps, waiting for itself in between (as
// an interface waiting for a provider turn would), continued by the test's
// Continue().
class TTestInterface : public TDataInterface {
 public:
  TTestInterface(std::string name, std::vector<std::string> types) : types_(std::move(types)) {
    Name = std::move(name);
    ImageIndex = 40;
  }
  int TypeCount() override { return static_cast<int>(types_.size()); }
  std::string TypeName(int index) override {
    if (index < 0 || index >= TypeCount()) throw std::out_of_range("index out of bounds");
    return types_[static_cast<size_t>(index)];
  }
  int ItemCount() override { return static_cast<int>(Values.size()); }
  void FillItem(int index, TDataItem& item) override {
    item.SetType(types_.front());
    item.SetVersion(1);
    item.SetName(Name + std::to_string(index));
    item.SetPath("Configuration");
    if (!TreeName.empty()) {
      auto* data = new TSLDictionary(false);
      data->SetObjWithName("TreeName", new TSLString(false, TreeName));
      item.Dict()->SetObjWithName("ParameterTreeData", data);
    }
  }
  void Execute(TExecuteControl& control) override {
    auto* item = static_cast<TDataItem*>(control.Item);
    const std::string op = std::to_string(control.Operation);
    if (StepsPerItem > 1 && item != nullptr && ++step_ < StepsPerItem) {
      control.KeepExecuting = true;
      control.Wait(this);
      waiting = true;
      return;
    }
    step_ = 0;
    control.KeepExecuting = false;
    if (item == nullptr) {
      Calls.push_back(op);
      return;
    }
    Calls.push_back(op + ":" + item->GetName());
    if (control.Operation == doGetItemData) {
      devconfig::Put(*item->Dict(), "Data", new TSLString(false, Values.at(saved_++ % Values.size())));
    } else if (control.Operation == doSetItemData) {
      Loaded.push_back(devconfig::Text(item->Dict(), "Data"));
    }
    if (control.Operation == doBeginTransfer) saved_ = 0;
  }
  // Ends a wait of a multi-step operation.
  void Continue() {
    waiting = false;
    Control->Continue(this);
  }
  int Count(const std::string& call) const {
    int n = 0;
    for (const auto& c : Calls) n += c == call ? 1 : 0;
    return n;
  }

  std::vector<std::string> Values;
  std::vector<std::string> Calls;
  std::vector<std::string> Loaded;
  std::string TreeName;  // with one, items carry "ParameterTreeData" "TreeName"
  int StepsPerItem = 1;
  bool waiting = false;

 private:
  std::vector<std::string> types_;
  int step_ = 0;
  size_t saved_ = 0;
};

}  // namespace modtest

#include "app/log/DebugManager.h"
#include "app/registry/ProgramRegistry.h"
#include "devices/DeviceManager.h"
#include "devices/modules/DriveService.h"
#include "devices/modules/ModuleService.h"
#include "devices/modules/StatusService.h"
#include "script/ObjectText.h"
#include "script/RefObj.h"
#include "talk/InfoNodeList.h"
#include "tests/devices/DeviceTestKit.h"

namespace modtest {

// The 64 bytes of an information block (drive layout).
inline TInfoNodeItem Node(uint16_t nodeType, const std::string& text1, const std::string& text2, uint16_t version,
                          uint16_t subVersion, const std::string& text3 = "", uint32_t start = 0) {
  std::string b(64, '\0');
  auto put16 = [&](size_t at, uint16_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
  };
  put16(0, 64);
  put16(2, 1);
  put16(4, nodeType);
  b.replace(12, text1.size(), text1);
  if (nodeType == TModuleService::kProgramNode) {
    put16(28, static_cast<uint16_t>(start & 0xFFFF));
    put16(30, static_cast<uint16_t>(start >> 16));
  } else {
    b.replace(28, text2.size(), text2);
  }
  put16(44, version);
  put16(46, subVersion);
  b.replace(48, text3.size(), text3);
  return TInfoNodeItem(b);
}

// A program registry holding the entries of the dictionary in text.
inline std::unique_ptr<TProgramRegistry> MakeRegistry(TStorageManager& storage, const std::string& text) {
  auto registry = std::make_unique<TProgramRegistry>(storage);
  TSLRef<TSLObject> parsed(TSLObjectText().TextToObject(text));
  auto* tree = dynamic_cast<TSLDictionary*>(parsed.get());
  for (int i = 0; i < tree->GetCount(); ++i)
    registry->Root()->SetObjWithName(tree->GetNameAtIndex(i), tree->GetObjAtIndex(i));
  slruntime::RefObjManager().DrainPool();
  return registry;
}

// A device "Box1" of the given type with a module service (and a status
// or drive service when asked), on a scheduler the test steps.
class ModuleFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramDebugManager(&debug);
    debug.SetOutputMemo(&sink);
    storage = MakeStorage(dir.path);
  }
  void TearDown() override {
    manager.reset();
    registry.reset();
    SetProgramDebugManager(nullptr);
  }

  TDevice& MakeDevice(const std::string& deviceType = "Offline", bool withStatus = false) {
    std::vector<std::string> services{"ModuleService"};
    if (withStatus) services.emplace_back("StatusService");
    return MakeDeviceWith(deviceType, services);
  }
  // Service classes of the fixtures built on this one.
  virtual void RegisterMoreServices(TDeviceManager&) {}
  // The services named, in that order, each with a profile of its own name.
  TDevice& MakeDeviceWith(const std::string& deviceType, const std::vector<std::string>& services) {
    std::string list, profiles;
    for (const std::string& name : services) {
      list += "[D /Name '" + name + "' /Profile 'ServiceProfiles\\" + name + "' ] ";
      profiles += "/" + name + " [D /Name '" + name + "' ] ";
    }
    registry = MakeRegistry(*storage, "[D /Devices [D /Profiles [D /Box [D /DeviceType '" + deviceType +
                                          "' /Services [A " + list + "] ] ] ] /ServiceProfiles [D " + profiles +
                                          "] ]");
    manager = std::make_unique<TDeviceManager>(*registry, scheduler);
    manager->RegisterDeviceService<TModuleService>("ModuleService");
    manager->RegisterDeviceService<TStatusService>("StatusService");
    manager->RegisterDeviceService<TDriveService>("DriveService");
    RegisterMoreServices(*manager);
    TDevice& device = manager->CreateDevice("Box1", "Box");
    device.CreateServices();
    device.StartupServices(nullptr);
    Pump();
    return device;
  }
  // Reads the modules named (full names "<name>_T_V1S0") as from a drive,
  // then logs "Box1" in again: services that take the module data at
  // start-up find it, as they do on a drive that was read while they waited.
  void ReadModulesAndLogInAgain(const std::vector<std::string>& names) {
    std::vector<TInfoNodeItem> nodes;
    for (const std::string& name : names) nodes.push_back(Node(TModuleService::kModuleNode, name, "T", 1, 0));
    Modules().ModulesRead(nodes);
    TDevice& device = manager->GetDevice("Box1");
    device.ShutDownServices(nullptr);
    Pump();
    device.StartupServices(nullptr);
    Pump();
  }
  TModuleService& Modules() {
    return dynamic_cast<TModuleService&>(manager->GetDevice("Box1").GetService("ModuleService"));
  }
  TStatusService& Status() {
    return dynamic_cast<TStatusService&>(manager->GetDevice("Box1").GetService("StatusService"));
  }
  TDriveService& Drive() {
    return dynamic_cast<TDriveService&>(manager->GetDevice("Box1").GetService("DriveService"));
  }
  int Pump(int maxSteps = 100000) { return devtest::Pump(scheduler, maxSteps); }

  ProgramDir dir;
  TMxScheduler scheduler;
  TDebugManager debug;
  devtest::RecordingSink sink;
  devtest::ShownMessages shown;
  std::unique_ptr<TStorageManager> storage;
  std::unique_ptr<TProgramRegistry> registry;
  std::unique_ptr<TDeviceManager> manager;
};

}  // namespace modtest
