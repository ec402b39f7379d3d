#pragma once
// The parameter service ("ParameterService"): owns a device's parameter
// tree. At start-up it builds the tree from the description of every
// firmware module, reads every parameter once from the drive and works out
// which parameters are visible. Afterwards its clients (parameter views,
// scripts, parameter sets) take turns at its provider and work in cycles:
// an update cycle reads chosen parameters, a modify cycle writes them, one
// transaction at a time on the service's single talk actor; a cycle that
// changed values ends with a notification to every client.
//
// A client waits (with the provider) before it executes a cycle: the end of
// a cycle continues the waiting client, either at once (nothing to send,
// the controller-running refusal) or through its notification when the
// transfers have run.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "devices/DeviceService.h"
#include "devices/ServiceProvider.h"
#include "params/Parameter.h"
#include "params/VisibilityController.h"
#include "platform/AsciiText.h"

class TBasicTalkService;
class TModuleService;
class TParameterDataInterface;
class TParameterManager;
class TParameterPatterns;
class TPooledActor;
class TRootDirParameter;
class TStatusService;
class TUnitService;

class TParameterService : public TDeviceService, public IParameterHost {
 public:
  static constexpr const char* kServiceName = "ParameterService";
  static constexpr int kMaxVisibilityPasses = 20;
  enum TCycle : uint8_t { cyNone = 0, cyUpdate = 1, cyModify = 2, cySave = 3 };

  // The parameter classes come from the program's parameter manager unless
  // one is given.
  TParameterService(TDevice& device, TSLDictionary* config, TParameterManager* classes = nullptr);
  ~TParameterService() override;
  const char* ClassName() const override { return "TParameterService"; }

  void Setup() override;
  void Startup(bool& wait) override;
  void ShutDown(bool& wait) override;
  void Kill() override;

  // --- Cycles, for the provider's current client (raising "%s.%s: caller
  // isn't the current client" and "%s.%s: not allowed in current state").
  void PrepareUpdate(TServiceClient* client);
  void ParameterUpdate(TParameter& parameter, TServiceClient* client) override;
  void ExecuteUpdate(TServiceClient* client);
  void DiscardUpdate(TServiceClient* client);
  void PrepareModify(TServiceClient* client);
  void ParameterModify(TParameter& parameter, TServiceClient* client) override;
  void ExecuteModify(TServiceClient* client);
  void DiscardModify(TServiceClient* client);
  void PrepareSave(TServiceClient* client);
  void ExecuteSave(TServiceClient* client);
  // Any client, any cycle; a fixed parameter raises "<class>.Invalidate:
  // not allowed for this parameter".
  void ParameterInvalidate(TParameter& parameter, TServiceClient* client) override;

  // --- The tree.
  TParameter* FindParameter(std::string_view name) const;
  uint32_t GetAppFlag(std::string_view name) const;
  int ClassDirCount() const { return static_cast<int>(classDirs_.size()); }
  TParameter& ClassDirAt(int index) const { return *classDirs_.at(static_cast<size_t>(index)); }
  TParameter* FindClassDir(std::string_view caption) const;
  // Tree order, root first.
  const std::vector<TParameter*>& Parameters() const { return ordered_; }
  TParameter* Root() const;
  const std::vector<std::string>& Modules() const { return modules_; }
  int ParameterCount() const { return static_cast<int>(ordered_.size()); }
  TVisibilityController& Visibility() { return visibility_; }
  // Counts the trees built and dropped: whoever keeps parameters between
  // turns compares it to know they are still there.
  uint64_t TreeGeneration() const { return treeGeneration_; }

  // Builds the tree from module descriptions (name, dictionary) as the
  // start-up does; a module that fails is shown and the next one follows.
  void BuildTree(const std::vector<std::pair<std::string, const TSLDictionary*>>& modules);
  // The visibility evaluation after a cycle that changed values; raises
  // "Visibility update needs to many recursions!" when it does not settle.
  void UpdateVisibility();

  uint8_t Cycle() const { return cycle_; }
  bool Online() const { return online_; }
  int StartStep() const { return startStep_; }
  TServiceProvider& Provider() { return provider_; }
  TUnitService* Units() const { return units_; }
  const TParameterManager& Classes() const { return *classes_; }
  // Ended transactions and skipped entries of all cycles so far.
  uint64_t TransactionCount() const { return transactions_; }

  // Continues the provider's current client when it waits: how a cycle's
  // end reaches the client that started it.
  void ContinueCurrentClient();

  // --- IParameterHost.
  void AddName(const std::string& name, TParameter& parameter) override;
  const TDeviceUnit* FindUnit(int64_t uuid) const override;
  TVisibilityFlag& FindFlag(std::string_view name) override { return visibility_.Find(name); }
  uint32_t PreLoadMask() const override { return preLoadMask_; }
  TModelItem* NewTreeItem(TParameter& directory) override;

 private:
  void CheckClient(TServiceClient* client, const char* operation, uint8_t cycle) const;
  void LoadApplicationFlags(const TSLDictionary& description);
  void LoadParameters(const TSLDictionary& description, uint8_t moduleIndex);
  void FinishTree();
  void ClearTree();

  void Serve();
  void RunPrologue();
  void LoadAllParameters();
  void ProcessCycleList();
  void ParameterDone();
  void FinishCycle();
  void AbortCycle();
  void ClearPending();
  bool ControllerRunning() const;
  void ShowTreeVisibility();
  void UpdateDone();

  TParameterManager* classes_;
  bool online_ = false;
  TModuleService* modulesService_ = nullptr;
  TUnitService* units_ = nullptr;
  TStatusService* status_ = nullptr;
  TBasicTalkService* talk_ = nullptr;
  std::unique_ptr<TParameterPatterns> patterns_;
  std::unique_ptr<TPooledActor> actor_;

  std::vector<std::unique_ptr<TParameter>> owned_;  // root first
  std::vector<TParameter*> ordered_;
  std::map<std::string, TParameter*, platform::AsciiLess> names_;
  std::vector<std::string> modules_;
  std::vector<TParameter*> classDirs_;
  std::vector<TParameter*> drivers_;  // booleans that set visibility flags
  std::map<std::string, uint32_t, platform::AsciiLess> appFlags_;
  uint32_t preLoadMask_ = 0;
  TVisibilityController visibility_;
  TModelItem* rootItem_ = nullptr;

  TServiceProvider provider_;
  TServiceClient ownClient_;
  uint8_t cycle_ = cyNone;
  std::vector<TParameter*> cycleList_;
  size_t cursor_ = 0;
  bool treeChanged_ = false;
  bool valueChanged_ = false;
  int startStep_ = 0;
  bool startPending_ = false;
  bool prologueRunning_ = false;
  uint64_t prologueTicket_ = 0;
  uint64_t transactions_ = 0;
  uint64_t treeGeneration_ = 0;
  std::unique_ptr<TParameterDataInterface> dataInterface_;
};

// The program's parameter manager (set by start-up); nullptr before.
TParameterManager* ProgramParameterManager();
void SetProgramParameterManager(TParameterManager* manager);
