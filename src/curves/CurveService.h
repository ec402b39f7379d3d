#pragma once
// The curve service ("CurveService"): one device's motion curves, offered to
// the drive configuration as "Curves", and moved to and from the drive's
// curve memory by the installation's transfer scripts, run as a script task:
// the reader answers the drive's curves, the writer is handed the list.
//
// A read builds the new list aside and replaces the old one only when every
// curve it brought reads: a drive with damaged curve memory, a script that
// fails or a curve of another version leave the engineer's curves as they
// were, unsaved edits included.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/ModelManager.h"
#include "curves/Curve.h"
#include "curves/DataObjectList.h"
#include "curves/DataServiceStart.h"
#include "devices/DeviceService.h"
#include "devices/ServiceProvider.h"
#include "runtime/MxTask.h"
#include "runtime/MxTaskControl.h"

class TApplicationViewFactory;
class TCurveDataInterface;
class TCurveManager;
class TModelItem;
class TModuleService;
class TSLObject;
class TScriptTaskInterface;
class TStorageManager;

class TCurveService : public TDeviceService {
 public:
  static constexpr const char* kServiceName = "CurveService";
  static constexpr int32_t kImageIndex = 17;
  static constexpr const char* kReaderScript = "archive://Archives\\CurveCreator\\CurveReader.sct";
  static constexpr const char* kWriterScript = "archive://Archives\\CurveCreator\\CurveWriter.sct";
  // What the script debugger and the task list call a transfer.
  static constexpr const char* kTransferScriptName = "fdfd";
  enum TTransfer : uint8_t { tsIdle = 0, tsReading = 2, tsWriting = 3 };

  TCurveService(TDevice& device, TSLDictionary* config, const TCurveManager& manager, TStorageManager& storage);
  ~TCurveService() override;
  const char* ClassName() const override { return "TCurveService"; }

  void Startup(bool& wait) override;
  void ShutDown(bool& wait) override;
  void Kill() override;

  // Each starts a transfer when none runs (and the service is started);
  // debug runs the script under the script debugger.
  void Read(bool debug);
  void Write(bool debug);
  bool IsIdle() const { return transfer_ == tsIdle; }
  uint8_t Transfer() const { return transfer_; }
  // Why the last transfer failed; empty after one that succeeded.
  const std::string& LastError() const { return lastError_; }

  int CurveCount() const { return curves_.Count(); }
  // None past the end.
  TCurve* Curve(int index) const { return index >= 0 && index < curves_.Count() ? &curves_.At(index) : nullptr; }
  int IndexOf(const TCurve& curve) const { return curves_.IndexOf(curve); }
  // The curve's name is made unique in the list; its item goes to the same
  // index under the service's.
  TCurve& InsertCurve(int index, std::unique_ptr<TCurve> curve);
  TCurve& AppendCurve(std::unique_ptr<TCurve> curve) { return InsertCurve(CurveCount(), std::move(curve)); }
  void RenameCurve(TCurve& curve, const std::string& name) { curves_.Rename(curve, name); }
  void RemoveCurve(int index);
  void RemoveAllCurves();

  const TCurveManager& Manager() const { return manager_; }
  TServiceProvider& Provider() { return provider_; }
  TModelItem* Item() const { return item_; }
  // The task a transfer runs in; none before the first.
  TScriptTaskInterface* ScriptTask() const { return script_.get(); }
  // Open the service's node (the curve list) and its curves' nodes (the
  // curve view); set before start-up.
  TApplicationViewFactory* ListViewFactory = nullptr;
  TApplicationViewFactory* CurveViewFactory = nullptr;

 private:
  void Wake() { signal_.SetState(true); }
  void StartTransfer(uint8_t transfer, bool debug);
  void RunTransfer();
  void TransferEnded(TScriptTaskInterface& task);
  // Every element of the reader's result as a curve, or an error naming
  // the element.
  std::vector<std::unique_ptr<TCurve>> CurvesOf(TSLObject* result) const;
  TSLObject* CurveArray() const;
  void Failed(const std::string& text);
  // Opens the module tree's update bracket while the service has its node.
  void OpenTreeUpdate(std::optional<TModelUpdate>& update) const;

  const TCurveManager& manager_;
  TStorageManager& storage_;
  TDataServiceStart start_;
  std::unique_ptr<TCurveDataInterface> dataInterface_;
  TModelItem* item_ = nullptr;
  TServiceProvider provider_;
  TDataObjectList<TCurve> curves_{"TCurveService"};

  std::unique_ptr<TScriptTaskInterface> script_;
  TMxSignal signal_;
  TMxTaskPtr task_;
  uint8_t transfer_ = tsIdle;
  bool debug_ = false;
  bool running_ = false;  // the script of the transfer runs
  std::string lastError_;
};
