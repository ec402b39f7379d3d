/*
 * Runs one device's curve service. At start-up it registers the curve data interface and the
 * service's tree node, and it keeps the curve list in step with the module tree. Read and Write
 * only mark a transfer and signal a scheduler task; that task starts the transfer script. The
 * script's finish callback then either replaces the list or reports the failure, and returns the
 * state to idle for the next request.
 */
#include "curves/CurveService.h"

#include <exception>

#include "app/log/DebugLog.h"
#include "app/model/ModelItem.h"
#include "app/model/ModelManager.h"
#include "curves/CurveDataInterface.h"
#include "curves/CurveDataWindows.h"
#include "curves/CurveManager.h"
#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/DeviceMessages.h"
#include "devices/ProviderUpdate.h"
#include "devices/modules/DictEntries.h"
#include "runtime/Exception.h"
#include "script/SLArray.h"
#include "script/SLContextImpl.h"
#include "script/SLDictionary.h"
#include "script/ScriptTaskInterface.h"
#include "script/StorageManager.h"

TCurveService::TCurveService(TDevice& device, TSLDictionary* config, const TCurveManager& manager,
                             TStorageManager& storage)
    : TDeviceService(device, config),
      manager_(manager),
      storage_(storage),
      dataInterface_(std::make_unique<TCurveDataInterface>(*this)),
      provider_(this) {
  // Each time the provider reports an update, every curve's changed flag is cleared.
  provider_.OnUpdate = [this](TServiceProvider&) {
    for (int i = 0; i < CurveCount(); ++i) curves_.At(i).ClearChanged();
  };
}

TCurveService::~TCurveService() {
  // Their clients leave the provider while it is still there.
  manager_.DataWindows().CloseAll(*this);
  // Cleared before the task stops and the script aborts; OnFinish is dropped first, so the abort
  // cannot call TransferEnded on a service being destroyed.
  provider_.OnUpdate = nullptr;
  task_.reset();
  if (script_ && script_->IsRunning()) {
    script_->OnFinish = nullptr;
    script_->Abort();
  }
  start_.Stop(*this);
  if (item_ != nullptr) {
    TModelUpdate update(item_->Manager());
    curves_.SetParentItem(nullptr);
    item_->Release();
  }
}

void TCurveService::Startup(bool&) {
  // If the start helper is not ready or registration fails, the service stays unstarted and
  // transfers are refused.
  if (!start_.Ready(*this) || !start_.Register(*this, *dataInterface_)) return;
  item_ = &AddServiceItem("Curves", TModelData(this), kImageIndex);
  item_->SetViewFactory(ListViewFactory);
  {
    TModelUpdate update(item_->Manager());
    curves_.SetItemViewFactory(CurveViewFactory);
    curves_.SetParentItem(item_);
  }
  task_ = MakeTask(Device().Manager().Scheduler());
  // A set signal is reset before the transfer runs, so a Wake during the run is kept for the next
  // pass; then the task waits again without a timeout.
  task_->OnExecute = [this](TMxTask& task) {
    if (signal_.State()) {
      signal_.SetState(false);
      RunTransfer();
    }
    task.WaitFor(signal_, kMxInfinite);
  };
  task_->Start();
  SetState(ssStarted);
}

void TCurveService::ShutDown(bool&) {
  task_.reset();
  if (script_ && script_->IsRunning()) script_->Abort();
  transfer_ = tsIdle;
  start_.Stop(*this);
  if (item_ != nullptr) {
    TModelUpdate update(item_->Manager());
    curves_.SetParentItem(nullptr);
    item_->Release();
    item_ = nullptr;
  }
  SetState(ssStopped);
}

void TCurveService::Kill() { SetState(ssStopped); }

// --- Curves.

void TCurveService::OpenTreeUpdate(std::optional<TModelUpdate>& update) const {
  // The tree is bracketed only while the node exists; before start-up or after shutdown the list
  // changes alone.
  if (item_ != nullptr) update.emplace(item_->Manager());
}

TCurve& TCurveService::InsertCurve(int index, std::unique_ptr<TCurve> curve) {
  std::optional<TModelUpdate> update;
  OpenTreeUpdate(update);
  return curves_.Insert(index, std::move(curve));
}

void TCurveService::RemoveCurve(int index) {
  std::optional<TModelUpdate> update;
  OpenTreeUpdate(update);
  curves_.Remove(index);
}

void TCurveService::RemoveAllCurves() {
  std::optional<TModelUpdate> update;
  OpenTreeUpdate(update);
  curves_.Clear();
}

// --- Transfers.

void TCurveService::Read(bool debug) { StartTransfer(tsReading, debug); }
void TCurveService::Write(bool debug) { StartTransfer(tsWriting, debug); }

void TCurveService::StartTransfer(uint8_t transfer, bool debug) {
  // A request made while a transfer is pending or running, or before start-up, is dropped without
  // notice.
  if (transfer_ != tsIdle || State() != ssStarted) return;
  transfer_ = transfer;
  debug_ = debug;
  Wake();
}

void TCurveService::RunTransfer() {
  // running_ keeps the script from starting twice when the task is woken again before the finish
  // callback.
  if (transfer_ == tsIdle || running_) return;
  lastError_.clear();
  try {
    // The script task is created once and reused; it is cleared before each load.
    if (!script_) script_.reset(storage_.CreateScriptTask());
    script_->Clear();
    script_->SetDebug(debug_);
    script_->LoadFromStorage(transfer_ == tsReading ? kReaderScript : kWriterScript);
    script_->GetContext()->SetScriptName(kTransferScriptName);
    script_->OnFinish = [this](TScriptTaskInterface& task) { TransferEnded(task); };
    TSLRef<TSLObject> deviceName(new TSLString(false, Device().Name()));
    // The scripts receive the device name first and, for a write only, the curve array as the
    // second parameter.
    script_->PushParameter(deviceName.get());
    if (transfer_ == tsWriting) {
      TSLRef<TSLObject> curves(CurveArray());
      script_->PushParameter(curves.get());
    }
    running_ = true;
    script_->Start();
  } catch (const std::exception& e) {
    // A failure before the script starts is reported like a failed run, and the transfer returns
    // to idle.
    running_ = false;
    Failed(e.what());
  }
}

TSLObject* TCurveService::CurveArray() const {
  // Each element is {"Info", "Data"}, the same shape CurvesOf reads back; the caller takes over
  // the returned array.
  auto* curves = new TSLArray(false);
  for (int i = 0; i < CurveCount(); ++i) {
    TSLRef<TSLDictionary> entry(new TSLDictionary(false));
    TSLRef<TSLDictionary> info(new TSLDictionary(false));
    TSLRef<TSLDictionary> data(new TSLDictionary(false));
    curves_.At(i).SaveInfo(*info);
    curves_.At(i).SaveData(*data);
    entry->SetObjWithName("Info", info.get());
    entry->SetObjWithName("Data", data.get());
    curves->Add(entry.get());
  }
  return curves;
}

void TCurveService::TransferEnded(TScriptTaskInterface& task) {
  running_ = false;
  std::vector<std::unique_ptr<TCurve>> read;
  try {
    // Errors raised before the lock leave the list untouched; Failed reports them.
    if (task.Failed) throw Exception(task.GetErrorMessage());
    if (transfer_ == tsReading) {
      TSLRef<TSLObject> result(task.PopResult());
      read = CurvesOf(result.get());
    }
  } catch (const std::exception& e) {
    return Failed(e.what());
  }
  // Also tells the views that the transfer ended (their read and write
  // buttons).
  TProviderUpdate lock(provider_);
  if (transfer_ == tsReading) {
    std::optional<TModelUpdate> update;
  OpenTreeUpdate(update);
    // The old curves are removed only now, after every read curve was built.
    curves_.Clear();
    for (auto& curve : read) curves_.Append(std::move(curve));
  }
  transfer_ = tsIdle;
}

std::vector<std::unique_ptr<TCurve>> TCurveService::CurvesOf(TSLObject* result) const {
  auto* elements = dynamic_cast<TSLArray*>(result);
  if (elements == nullptr) throw Exception(std::string(ClassName()) + ".Read: the curve reader did not answer an array");
  std::vector<std::unique_ptr<TCurve>> curves;
  for (int i = 0; i < elements->GetCount(); ++i) {
    // Elements are numbered from 1: a bad third element fails with "TCurveService.Read: curve 3: "
    // followed by the reason.
    const std::string which = std::string(ClassName()) + ".Read: curve " + std::to_string(i + 1) + ": ";
    auto* element = dynamic_cast<TSLDictionary*>(elements->GetObjAtIndex(i));
    auto* info = devconfig::Entry<TSLDictionary>(element, "Info");
    auto* data = devconfig::Entry<TSLDictionary>(element, "Data");
    if (info == nullptr || data == nullptr)
      throw Exception(which + "not a dictionary with an \"Info\" and a \"Data\" dictionary");
    try {
      curves.push_back(TCurve::CreateOpen(manager_, *info, *data));
    } catch (const std::exception& e) {
      throw Exception(which + e.what());
    }
  }
  return curves;
}

void TCurveService::Failed(const std::string& text) {
  // Checked before transfer_ is reset, to choose the message.
  const bool reading = transfer_ == tsReading;
  transfer_ = tsIdle;
  lastError_ = (reading ? "Reading the curves failed, the curves are unchanged: "
                        : "Writing the curves failed: ") +
               text;
  DebugError(lastError_);
  devices::ShowMessage(lastError_);
  // Opened and closed at once so the views learn that the transfer ended.
  TProviderUpdate lock(provider_);
}
