#pragma once
// The module service ("ModuleService"): every device has one. On an online
// device it reads the drive's firmware modules and program node from the
// drive's information blocks, and loads each module's parameter-tree
// definition file ("ParTrees\<FullName>.IN2", found along the storage
// manager's search paths); the parameter and message services read those
// definitions from here.
//
// It also saves and loads a drive's whole configuration as one ".tvc" file:
// services register data interfaces, and a save or load walks them and
// their data items in a fixed sequence of operations, one operation step per
// turn of its execute control, with a progress window the engineer can
// abort. Only one save or load runs at a time.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/DeviceService.h"
#include "devices/ExecuteControl.h"
#include "devices/ServiceProvider.h"
#include "devices/modules/DataInterface.h"
#include "devices/modules/ModuleItem.h"
#include "platform/AsciiText.h"

class ILogWindow;
class TInfoNodeItem;
class TInfoNodeList;
class TStorageManager;
class TTalkService;

class TModuleService : public TDeviceService {
 public:
  static constexpr const char* kServiceName = "ModuleService";
  static constexpr uint8_t kFirmwareInfo = 1;  // the information type the drive's blocks carry
  static constexpr uint16_t kProgramNode = 2;
  static constexpr uint16_t kModuleNode = 5;
  static constexpr const char* kFileType = "Trivek configuration";
  static constexpr int kFileVersion = 1;

  enum TOperation : uint8_t { opNone = 0, opSave = 1, opLoad = 2 };

  TModuleService(TDevice& device, TSLDictionary* config);
  ~TModuleService() override;

  const char* ClassName() const override { return "TModuleService"; }
  void Startup(bool& wait) override;
  void ShutDown(bool& wait) override;
  void Kill() override {}
  // "ProgramStartAddr": the program node's start address in decimal.
  void GetProperty(const std::string& name, std::string& value, bool& handled) override;
  using TDeviceService::GetProperty;

  // --- Modules.
  int ModuleCount() const { return static_cast<int>(modules_.size()); }
  TModuleItem& ModuleAt(int index) const { return *modules_.at(static_cast<size_t>(index)); }
  std::optional<uint32_t> ProgramStart() const { return programStart_; }
  // The drive's information blocks have been read: names the modules, takes
  // the program node, and checks and loads their definition files.
  void ModulesRead(const std::vector<TInfoNodeItem>& nodes);
  // Reads the definition file of every module without data (all when
  // force); the first failure empties the module list and puts the service
  // in Error.
  void LoadModuleData(bool force);

  // --- Data interfaces (not owned; a service unregisters its own before it goes).
  // Raises "%s.RegisterDataInterface: interface '%s' already registered" and,
  // for a type name another interface has, "%s.RegisterDataInterface: type
  // '%s' already registered" (nothing is registered then).
  void RegisterDataInterface(TDataInterface& dataInterface);
  void UnregisterDataInterface(TDataInterface& dataInterface);
  TDataInterface* FindInterface(std::string_view typeName) const;
  int InterfaceCount() const { return static_cast<int>(interfaces_.size()); }
  TDataInterface& InterfaceAt(int index) const { return *interfaces_.at(static_cast<size_t>(index)); }

  // --- Saving and loading a configuration (FileName, a storage name, first).
  // Each does nothing while an operation runs.
  void Save();
  void SaveAll();
  void Load();
  void LoadAll();
  void LoadAllIgnoringSubVersion();
  // "&Abort" of the progress window: the items not yet transferred are left
  // out, nothing is written, every interface still gets its end operation.
  void Abort();

  std::string FileName;
  // The file of the running operation: FileName as it was at its start.
  const std::string& OperationFile() const { return operationFile_; }
  uint8_t Operation() const { return operation_; }
  bool Aborted() const { return aborted_; }
  const std::vector<std::unique_ptr<TDataItem>>& Items() const { return items_; }
  const std::vector<std::string>& Selection() const { return selection_; }
  const std::vector<std::string>& FileTrees() const { return fileTrees_; }
  const std::vector<std::string>& MatchedTrees() const { return matchedTrees_; }
  TExecuteControl& Control() const { return *control_; }
  TServiceProvider& Provider() const { return *provider_; }

 private:
  void BeginOperation(uint8_t operation, bool all, bool ignoreSubVersion);
  // The control's idle step: everything up to the next interface operation.
  void OperationStep();
  // One stage of a save or load; true when an interface operation has been
  // started on the control (the control comes back when it is done).
  bool Stage();
  bool NextInterfaceOperation(int32_t operation);
  bool NextItemOperation(int32_t operation);
  bool RunOperation(int32_t operation, TDataInterface& dataInterface, TDataItem* item);
  void Finish();
  void CollectItems();
  void WriteFile();
  void ReadFile();
  // Whether every parameter tree the file names has a compatible module;
  // shows the refusal otherwise.
  bool CheckTrees();
  bool ControllerRunning() const;
  bool SelectInterfaces(const std::string& caption, const std::string& rootText);
  bool Selected(const std::string& interfaceName) const;
  void OpenProgress(const std::string& title);
  void Progress(const std::string& text);
  void ReportFailure(const std::string& text);

  void InfoNodesRead(TInfoNodeList& list);
  bool CheckDefinitionFiles();
  TStorageManager& Storage() const;

  std::vector<std::unique_ptr<TModuleItem>> modules_;
  std::optional<uint32_t> programStart_;
  TTalkService* talk_ = nullptr;
  std::unique_ptr<TInfoNodeList> infoNodes_;

  std::vector<TDataInterface*> interfaces_;
  std::map<std::string, TDataInterface*, platform::AsciiLess> interfaceTypes_;
  // The interfaces of the running operation, as they were at its start.
  std::vector<TDataInterface*> operationInterfaces_;

  std::vector<std::unique_ptr<TDataItem>> items_;
  std::vector<std::string> selection_;
  std::vector<std::string> fileTrees_;
  std::vector<std::string> matchedTrees_;
  // The items of the file being loaded, in file order, before the selection.
  std::vector<TSLRef<TSLDictionary>> fileItems_;

  std::string operationFile_;
  uint8_t operation_ = opNone;
  bool loadAll_ = false;
  bool saveAll_ = false;
  bool ignoreSubVersion_ = false;
  bool cancelled_ = false;  // the selection dialog was cancelled: nothing is written or loaded
  bool aborted_ = false;
  int32_t step_ = 0;
  size_t index_ = 0;
  ILogWindow* progressWindow_ = nullptr;

  std::unique_ptr<TServiceProvider> provider_;
  std::unique_ptr<TExecuteControl> control_;
};
