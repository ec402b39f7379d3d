/*
 * Getting and setting a parameter set run as a small state machine that the client's OnServe
 * callback drives. GetData and SetData record the service and the done callback, set the state
 * with step_ at zero, connect to the provider and ask for a turn. Each later Serve call moves
 * step_ on by one. A get runs one update cycle and then reads the texts. A set runs two modify
 * cycles in separate turns. Finish returns to idle and calls the callback once. Save and Load copy
 * Items to and from a script dictionary.
 */
#include "params/ParameterTreeData.h"

#include <exception>

#include "app/log/DebugLog.h"
#include "params/Parameter.h"
#include "params/ParameterService.h"
#include "runtime/Exception.h"
#include "script/SLArray.h"
#include "script/SLDictionary.h"
#include "script/Scalars.h"
#include "script/StorageManager.h"
#include "script/StorageObject.h"

namespace {

// Sets are always kept in SI, whatever the engineer shows.
constexpr TUnitSystem kSetUnitSystem = usSI;

}  // namespace

TParameterTreeData::TParameterTreeData() {
  client_.OnServe = [this](TServiceClient&) { Serve(); };
  // The service's notification at the end of a cycle is passed back to ContinueCurrentClient,
  // which continues this client and so calls Serve again.
  client_.OnNotify = [this](void*) {
    if (service_ != nullptr) service_->ContinueCurrentClient();
  };
}

TParameterTreeData::~TParameterTreeData() { client_.Disconnect(); }

void TParameterTreeData::Busy(const char* operation) const {
  if (state_ != tsIdle) throw Exception(std::string(ClassName()) + "." + operation + ": wrong state");
}

void TParameterTreeData::Clear() {
  if (state_ != tsIdle) throw Exception(std::string(ClassName()) + ".Clear: is not allowed in this state");
  Items.clear();
  TreeName.clear();
}

void TParameterTreeData::GetData(TParameterService& service, TParameter& subtree, Done onDone) {
  Busy("GetData");
  Items.clear();
  TreeName.clear();
  saveMask_ = service.GetAppFlag("SavePar");
  int module = -1;
  const uint32_t mask = saveMask_;
  // Items follow the descendant order. A second module makes the exception leave GetData before
  // state_ changes, so the object stays idle, though Items may already be partly filled.
  subtree.ForEachDescendant(false, [&](TParameter& p, bool&) {
    if (!p.IsVisible() || !p.HasAppFlags(mask)) return;
    if (module >= 0 && module != p.ModuleIndex)
      throw Exception(std::string(ClassName()) + ".GetData: parameters of more than one module below '" +
                      subtree.Caption + "'");
    module = p.ModuleIndex;
    Items.push_back({p.Name, p.Caption, {}});
  });
  // TreeName stays empty when no parameter matched or the module index is outside Modules().
  if (module >= 0 && static_cast<size_t>(module) < service.Modules().size())
    TreeName = service.Modules()[static_cast<size_t>(module)];
  service_ = &service;
  onDone_ = std::move(onDone);
  state_ = tsGetting;
  step_ = 0;
  client_.Connect(service.Provider());
  client_.Request();
}

void TParameterTreeData::SetData(TParameterService& service, Done onDone) {
  Busy("SetData");
  service_ = &service;
  onDone_ = std::move(onDone);
  state_ = tsSetting;
  step_ = 0;
  client_.Connect(service.Provider());
  client_.Request();
}

void TParameterTreeData::Serve() {
  try {
    if (state_ == tsGetting && step_ == 0) {
      // Step 1 is set before the cycle is executed, so the Serve call that continues this client
      // takes the reading branch.
      step_ = 1;
      client_.Wait(kMxInfinite);
      service_->PrepareUpdate(&client_);
      for (const TItem& item : Items)
        if (TParameter* p = service_->FindParameter(item.Name)) p->RequestUpdate(&client_);
      service_->ExecuteUpdate(&client_);
    } else if (state_ == tsGetting) {
      // A parameter that is missing or whose text fails is logged and erased, so Items ends up
      // holding only the values that were read.
      for (auto item = Items.begin(); item != Items.end();) {
        std::string unitText;
        try {
          TParameter* p = service_->FindParameter(item->Name);
          if (p == nullptr) throw Exception("parameter not found");
          p->GetText(item->Data, unitText, kSetUnitSystem);
          ++item;
        } catch (const std::exception& e) {
          DebugError("can't get parameter '" + item->Name + "': " + e.what());
          item = Items.erase(item);
        }
      }
      Finish();
    } else if (step_ == 0 || step_ == 2) {
      const bool drivers = step_ == 0;
      ++step_;
      client_.Wait(kMxInfinite);
      Modify(drivers);
    } else if (step_ == 1) {
      // The visibility-driving values are written: the rest in a turn of their own.
      step_ = 2;
      // Giving up the turn and asking again puts the second modify cycle into a new turn, after
      // the first cycle has ended.
      client_.Release();
      client_.Request();
    } else {
      Finish();
    }
  } catch (const std::exception& e) {
    DebugError(std::string(ClassName()) + ": " + e.what());
    Finish();
  }
}

void TParameterTreeData::Modify(bool drivers) {
  service_->PrepareModify(&client_);
  for (const TItem& item : Items) {
    TParameter* p = service_->FindParameter(item.Name);
    if (p == nullptr) {
      // A missing parameter is logged only in the drivers pass, so it is reported once rather than
      // twice.
      if (drivers) DebugError("can't set parameter '" + item.Name + "': parameter not found");
      continue;
    }
    // Items whose parameter has a negative UPID are skipped in both passes.
    if (p->UPID < 0) continue;
    // Each item is written in exactly one pass: drivers in the first, all others in the second.
    if (p->Has(paramflags::kDrivesVisibility) != drivers) continue;
    try {
      p->SetText(item.Data, kSetUnitSystem);
      p->RequestModify(&client_);
    } catch (const std::exception& e) {
      DebugError("can't set parameter '" + item.Name + "': " + e.what());
    }
  }
  service_->ExecuteModify(&client_);
}

void TParameterTreeData::Finish() {
  client_.Disconnect();  // ends the turn it may still hold
  state_ = tsIdle;
  step_ = 0;
  // The callback is taken out and the state reset before it is called, so the callback can start a
  // new GetData or SetData.
  Done done = std::move(onDone_);
  onDone_ = nullptr;
  if (done) done();
}

void TParameterTreeData::Save(TSLDictionary& dictionary) const {
  TSLRef<TSLDictionary> data(new TSLDictionary(false));
  data->SetObjWithName("TreeName", new TSLString(false, TreeName));
  auto* array = new TSLArray(false);
  data->SetObjWithName("DataArray", array);
  for (const TItem& item : Items) {
    auto* entry = new TSLDictionary(false);
    entry->SetObjWithName("Name", new TSLString(false, item.Name));
    entry->SetObjWithName("Data", new TSLString(false, item.Data));
    entry->SetObjWithName("Caption", new TSLString(false, item.Caption));
    array->SetObjAtIndex(array->GetCount(), entry);
  }
  // An existing set in the dictionary is replaced, not merged.
  if (dictionary.NameExists("ParameterTreeData")) dictionary.RemoveObjWithName("ParameterTreeData");
  dictionary.SetObjWithName("ParameterTreeData", data.get());
}

void TParameterTreeData::Load(const TSLDictionary& dictionary) {
  // Clear throws while busy and empties Items and TreeName first, so a failed load leaves only the
  // entries read before the failure.
  Clear();
  const auto* data = dynamic_cast<TSLDictionary*>(dictionary.GetObjWithName("ParameterTreeData"));
  if (data == nullptr) throw Exception(std::string(ClassName()) + ".Load: no parameter set");
  TreeName = data->GetStringWithName("TreeName");
  const auto* array = dynamic_cast<TSLArray*>(data->GetObjWithName("DataArray"));
  if (array == nullptr) throw Exception(std::string(ClassName()) + ".Load: no data array");
  for (int i = 0; i < array->GetCount(); ++i) {
    const auto* entry = dynamic_cast<TSLNamedCollection*>(array->GetObjAtIndex(i));
    if (entry == nullptr) throw Exception(std::string(ClassName()) + ".Load: entry " + std::to_string(i) + " is no record");
    Items.push_back({entry->GetStringWithName("Name"),
                     entry->NameExists("Caption") ? entry->GetStringWithName("Caption") : std::string(),
                     entry->GetStringWithName("Data")});
  }
}

void TParameterTreeData::SaveToFile(TStorageManager& storage, std::string_view url) const {
  TSLRef<TSLDictionary> root(new TSLDictionary(false));
  Save(*root);
  TSLRef<TSLStorageObject> stored = storage.CreateObject(url);
  stored->SetData(root.get());
  stored->Write();
}

void TParameterTreeData::LoadFromFile(TStorageManager& storage, std::string_view url) {
  TSLRef<TSLStorageObject> stored = storage.GetObject(url);
  const auto* root = dynamic_cast<TSLDictionary*>(stored->GetData());
  if (root == nullptr) throw Exception(std::string(ClassName()) + ".LoadFromFile: '" + std::string(url) + "' holds no parameter set");
  Load(*root);
}
