#pragma once
// The variable service ("VariableService"): a device's variables, in
// sections. Sections generated from the parameters flagged "OsciVar" are
// rebuilt with every new parameter tree and never saved; the engineer's
// own sections are saved with the device configuration.
//
// Every change happens under the provider lock (BeginUpdate/EndOfUpdate);
// the outermost EndOfUpdate sends what was requested meanwhile: one talk
// transfer for all reads and writes of all sections, writes before reads,
// taken back in the same order. The commit after the provider's update
// broadcast frees what was deleted.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "devices/DeviceService.h"
#include "devices/ServiceProvider.h"
#include "variables/VarItem.h"

class TBasicTalkService;
class TDirItem;
class TModelItem;
class TModuleService;
class TParameter;
class TParameterService;
class TPooledActor;
class TUnitService;
class TVariableDataInterface;
class TVariableManager;

class TVariableService : public TDeviceService, public IVariableOwner {
 public:
  static constexpr const char* kServiceName = "VariableService";
  static constexpr int32_t kImageIndex = 35;
  // The provider's jobs, by their code.
  enum TJobTag : int32_t { jtDeleteDir = 1, jtCreateDir = 2, jtDropParameterSections = 4, jtRebuildParameterSections = 5 };

  // The classes come from the program's variable manager unless given.
  TVariableService(TDevice& device, TSLDictionary* config, TVariableManager* classes = nullptr);
  ~TVariableService() override;
  const char* ClassName() const override { return "TVariableService"; }

  void Startup(bool& wait) override;
  void ShutDown(bool& wait) override;
  void Kill() override;

  // --- Sections. CreateDir raises "%s.CreateDir: variable section with
  // name '%s' allready exists".
  TDirItem& CreateDir(const std::string& name);
  void DeleteDir(const std::string& name);
  // Raises "%s.GetDirItem: index (%d) out of bounds (%d)".
  TDirItem& GetDirItem(int index) const;
  // Raises "%s.GetDirName: DirIndex out of bounds".
  const std::string& GetDirName(int index) const;
  TDirItem* FindDir(std::string_view name) const;
  int DirCount() const { return static_cast<int>(dirs_.size()); }

  // --- IVariableOwner.
  void BeginUpdate() override;
  void EndOfUpdate() override;
  bool Busy() const override { return busy_; }
  void NoteChange(uint8_t change) override { changes_ |= change; }
  void NoteRequest() override { requested_ = true; }
  const TDeviceUnit* FindUnit(int64_t uuid) const override;
  TUnitSystem UnitSystem() const override;
  void ReportError(const std::string& text) const override;

  TServiceProvider& Provider() { return provider_; }
  TModelItem* Item() const { return item_; }
  TVariableDataInterface& DataInterface() const { return *dataInterface_; }
  uint8_t Changes() const { return changes_; }
  bool Requested() const { return requested_; }
  const TVariableManager& Classes() const { return *classes_; }
  // Transfers sent so far; the error that stopped the last one ("" after a
  // good one), which the views show.
  uint64_t TransferCount() const { return transfers_; }
  const std::string& TransferError() const { return transferError_; }
  uint64_t TransferErrorCount() const { return transferErrors_; }

 private:
  void ProviderExecuteJob(TServiceJob& job);
  void ParametersChanged();
  void DropParameterSections();
  void RebuildParameterSections();
  void AddParameterVariable(TParameter& parameter, TDirItem& section);
  void Serve();
  void StartTransfer();
  void TransferDone();
  void FailTransfer(const std::string& text);
  void Commit();

  TVariableManager* classes_;
  TModuleService* modules_ = nullptr;
  TUnitService* units_ = nullptr;
  TParameterService* parameters_ = nullptr;
  TBasicTalkService* talk_ = nullptr;
  std::unique_ptr<TVariableDataInterface> dataInterface_;
  TModelItem* item_ = nullptr;
  TServiceProvider provider_;
  TServiceClient ownClient_;
  TServiceClient parameterClient_;
  TServiceClient unitClient_;
  uint64_t parameterTree_ = 0;  // the parameter tree the sections were made from
  std::unique_ptr<TPooledActor> actor_;
  std::vector<std::unique_ptr<TDirItem>> dirs_;
  bool busy_ = false;
  bool requested_ = false;
  int updateCount_ = 0;
  uint8_t phase_ = 0;
  uint8_t changes_ = 0;
  uint64_t transfers_ = 0;
  std::string transferError_;
  uint64_t transferErrors_ = 0;
};
