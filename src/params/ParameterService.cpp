/*
 * Owns a drive's parameter tree and moves parameter values between the tree and the drive, one
 * talk transaction at a time. Start-up runs as the service's own client: once the module, unit and
 * talk services are started, it runs a script prologue, builds the tree from every module's
 * description, reads every parameter, and then reports started. Other clients work in cycles on
 * the provider. A cycle goes Prepare, then ParameterUpdate or ParameterModify for each parameter
 * to fill cycleList_, then Execute. Execute sends each entry on the pooled actor and resumes in
 * ParameterDone on each answer until FinishCycle notifies the client. The pending and changed bits
 * in each parameter, cycle_ and cursor_ are the state these steps share; a lost line or a stop
 * drops the cycle and lets the waiting client go on.
 */
#include "params/ParameterService.h"

#include <algorithm>
#include <exception>

#include "app/log/DebugLog.h"
#include "app/model/ModelItem.h"
#include "app/model/ModelManager.h"
#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/DeviceMessages.h"
#include "devices/modules/ModuleService.h"
#include "devices/modules/StatusService.h"
#include "params/BoolParameters.h"
#include "params/DirParameters.h"
#include "params/ParameterDataInterface.h"
#include "params/ParameterManager.h"
#include "params/ParameterPatterns.h"
#include "runtime/Exception.h"
#include "script/ObjectText.h"
#include "script/SLArray.h"
#include "script/SLDictionary.h"
#include "script/SLRecord.h"
#include "script/Scalars.h"
#include "script/ScriptErrors.h"
#include "script/host/ScriptStarter.h"
#include "talk/TalkActor.h"
#include "talk/TalkClient.h"
#include "talk/TalkService.h"
#include "units/UnitService.h"

namespace {

// The process-wide parameter manager, used by services constructed without one of their own;
// nullptr until SetProgramParameterManager is called.
TParameterManager* programManager = nullptr;

// Writes the text the way the script language writes a string object, so the device name enters
// the prologue script as a string literal.
std::string Quoted(const std::string& text) {
  TSLRef<TSLObject> string(new TSLString(false, text));
  return TSLObjectText().ObjectToText(string.get());
}

}  // namespace

TParameterManager* ProgramParameterManager() { return programManager; }
void SetProgramParameterManager(TParameterManager* manager) { programManager = manager; }

TParameterService::TParameterService(TDevice& device, TSLDictionary* config, TParameterManager* classes)
    : TDeviceService(device, config),
      classes_(classes != nullptr ? classes : ProgramParameterManager()),
      provider_(device.Manager().Scheduler(), this) {
  // Job codes other than 0 are only logged; every job counts as handled.
  provider_.OnJob = [](TServiceJob& job, bool& handled) {
    if (job.Code != 0) DebugWarning("undefined job info tag in TParameterService.ProviderExecuteJob");
    handled = true;
  };
  // The provider's update round clears both change flags; FinishCycle starts such a round when the
  // tree changed.
  provider_.OnUpdate = [this](TServiceProvider&) { UpdateDone(); };
  // The own client runs the start-up steps in Serve whenever it has the turn. A notification, such
  // as FinishCycle's, resumes it through ContinueCurrentClient if it is waiting.
  ownClient_.OnServe = [this](TServiceClient&) { Serve(); };
  ownClient_.OnNotify = [this](void*) { ContinueCurrentClient(); };
  ownClient_.Connect(provider_);
  dataInterface_ = std::make_unique<TParameterDataInterface>(*this);
}

TParameterService::~TParameterService() {
  if (prologueRunning_)
    if (IScriptStarter* starter = ProgramScriptStarter()) starter->Unbind(prologueTicket_);
  // Services go from the back of the device's list: the module service may
  // be gone already when a profile names it after this one.
  if (modulesService_ != nullptr && Device().HasService(TModuleService::kServiceName) &&
      &Device().GetService(TModuleService::kServiceName) == modulesService_)
    modulesService_->UnregisterDataInterface(*dataInterface_);
  // The actor, whose completion is ParameterDone, is destroyed before the own client disconnects
  // and the provider drops its clients, so no answer can reach the service while they are
  // released.
  actor_.reset();
  ownClient_.Disconnect();
  provider_.DisconnectAll();
  if (rootItem_ != nullptr) rootItem_->Release();
}

// Only online devices forget the talk service at shut-down, and the flag is passed on to
// PrepareVisibility.
void TParameterService::Setup() { online_ = Device().DeviceType() == dtOnline; }

// --- Start and stop.

void TParameterService::Startup(bool& wait) {
  // Startup may be called repeatedly while wait keeps the caller polling. The first call from
  // ssStopped checks and binds the needed services and enters ssStarting; later calls return until
  // the module, unit and talk services are all started. A missing service, or one of another kind,
  // sets ssError and nothing more happens.
  if (State() == ssStopped) {
    const auto fail = [this](const char* why) {
      DebugError(std::string("couldn't start parameter service: ") + why);
      SetState(ssError);
    };
    if (classes_ == nullptr) return fail("no parameter manager");
    if (!Device().HasService(TModuleService::kServiceName)) return fail("module service not found");
    if (!Device().HasService("UnitService")) return fail("unit service not found");
    const uint8_t type = Device().DeviceType();
    if (type != dtOnline && type != dtOffline && type != dtArchive) return fail("unknown device type");
    if (!Device().HasService("TalkService")) return fail("talk service not found");
    modulesService_ = dynamic_cast<TModuleService*>(&Device().GetService(TModuleService::kServiceName));
    units_ = dynamic_cast<TUnitService*>(&Device().GetService("UnitService"));
    talk_ = dynamic_cast<TBasicTalkService*>(&Device().GetService("TalkService"));
    // The status service is optional: without it, ControllerRunning is false and writes are never
    // held back.
    status_ = Device().FindService<TStatusService>(TStatusService::kServiceName);
    if (modulesService_ == nullptr || units_ == nullptr || talk_ == nullptr)
      return fail("module, unit or talk service of another kind");
    // The text read and write patterns are the talk service's own; the 0x88 and 0x89 patterns are
    // bound to its connection.
    patterns_ = std::make_unique<TParameterPatterns>(*talk_, talk_->Patterns.ReadString, talk_->Patterns.WriteString);
    SetState(ssStarting);
  }
  // startPending_ keeps later calls from starting the job again while it runs; it stays set until
  // step 4 or an abort clears it.
  if (State() != ssStarting || startPending_) return;
  if (modulesService_->State() != ssStarted || units_->State() != ssStarted || talk_->State() != ssStarted) return;
  // Both the actor and the data interface registration must succeed. On failure the actor is
  // dropped and the service ends in ssError without a tree.
  try {
    actor_ = std::make_unique<TPooledActor>(&talk_->Client(), ClassName(), [this] { ParameterDone(); });
    modulesService_->RegisterDataInterface(*dataInterface_);
  } catch (const std::exception& e) {
    actor_.reset();
    DebugError(std::string("couldn't start parameter service: ") + e.what());
    SetState(ssError);
    return;
  }
  // The device's "Parameters" item becomes the parent of the directories' model items. Serve's
  // step 1 follows once the own client gets the turn, and wait tells the caller that start-up is
  // under way.
  rootItem_ = &AddServiceItem("Parameters", {});
  startStep_ = 1;
  startPending_ = true;
  ownClient_.Request();
  wait = true;
}

void TParameterService::ShutDown(bool&) {
  // Only a service that got past ssStopped has anything to undo, so a second call finds ssStopped
  // and returns.
  if (State() != ssStarted && State() != ssError && State() != ssStarting) return;
  if (prologueRunning_) {
    if (IScriptStarter* starter = ProgramScriptStarter()) starter->Unbind(prologueTicket_);
    prologueRunning_ = false;
  }
  // A transaction still under way goes with its actor: its answer is never
  // taken. A client waiting for the cycle goes on.
  actor_.reset();
  // The pending bits are cleared while the list still names the parameters; clearing the list
  // first would leave them set.
  ClearPending();
  cycleList_.clear();
  cycle_ = cyNone;
  ContinueCurrentClient();
  startStep_ = 0;
  startPending_ = false;
  if (ownClient_.IsConnected()) ownClient_.Release();
  // With the module service forgotten here, the destructor finds nullptr and skips its own
  // unregistering.
  if (modulesService_ != nullptr) modulesService_->UnregisterDataInterface(*dataInterface_);
  modulesService_ = nullptr;
  // An offline or archive device keeps its talk service pointer; Startup looks it up again in
  // either case.
  if (online_) talk_ = nullptr;
  ClearTree();
  if (rootItem_ != nullptr) {
    TModelUpdate update(rootItem_->Manager());
    rootItem_->Release();
    rootItem_ = nullptr;
  }
  SetState(ssStopped);
}

// Only the state changes; the actor, the tree and the items stay for the destructor.
void TParameterService::Kill() { SetState(ssStopped); }

// --- The start-up job: the own client's steps while it has the turn. Each
// step waits with the provider until its completion continues it.

void TParameterService::Serve() {
  // Each case sets the next step before doing its work, so when the awaited completion continues
  // the client, the job resumes at the right place. A full start runs 1 prologue, 2 tree, 3 read
  // all, 4 started and released.
  const int step = startStep_;
  switch (step) {
    case 1:
      startStep_ = 2;
      // RunPrologue makes the client wait until the script ends. Without a script starter it
      // returns without waiting, and step 2 follows as after BuildTree.
      RunPrologue();
      return;
    case 2: {
      startStep_ = 3;
      std::vector<std::pair<std::string, const TSLDictionary*>> modules;
      for (int i = 0; i < modulesService_->ModuleCount(); ++i) {
        const TModuleItem& module = modulesService_->ModuleAt(i);
        modules.emplace_back(module.FullName, module.Data.get());
      }
      BuildTree(modules);
      return;  // served again at once
    }
    case 3:
      startStep_ = 4;
      // Waiting first lets ContinueCurrentClient, which continues only a waiting client, resume
      // step 4 when the read cycle ends. This holds even for an empty list, whose cycle ends at
      // once inside LoadAllParameters.
      ownClient_.Wait(kMxInfinite);
      LoadAllParameters();
      return;
    case 4:
      // AbortCycle clears startPending_ when the line is lost, so a failed read leaves the service
      // in ssError instead of ssStarted.
      if (startPending_) {
        startPending_ = false;
        SetState(ssStarted);
      }
      startStep_ = 0;
      ownClient_.Release();
      return;
    default:
      // Any other step, such as 0 after shut-down, only gives up the turn.
      ownClient_.Release();
      return;
  }
}

void TParameterService::RunPrologue() {
  IScriptStarter* starter = ProgramScriptStarter();
  if (starter == nullptr) return;  // no script tasks here: straight on to the tree
  // The script text binds DeviceName to the quoted device name and connects a script-side
  // ParameterService and UnitService to it.
  const std::string name = Quoted(Device().Name());
  TScriptStart start;
  start.ScriptName = "ParameterService prologue";
  start.ScriptText = "[B  /DeviceName " + name + " def  /ParSrv Create:ParameterService def  DeviceName ParSrv.Connect" +
                     "  /UniSrv Create:UnitService def  DeviceName UniSrv.Connect]";
  // The end handler clears the running flag and resumes the own client at step 2 whether or not
  // the script failed; a failure is only logged.
  start.OnEnd = [this](bool failed, const std::string& message) {
    prologueRunning_ = false;
    if (failed) DebugError("parameter service prologue of " + Device().Name() + ": " + message);
    ContinueCurrentClient();
  };
  // The client waits before the start, so an end reported during StartScript still finds it
  // waiting. A start that raises continues it at once.
  ownClient_.Wait(kMxInfinite);
  try {
    prologueTicket_ = starter->StartScript(std::move(start));
    prologueRunning_ = true;
  } catch (const std::exception& e) {
    DebugError("parameter service prologue of " + Device().Name() + ": " + e.what());
    ContinueCurrentClient();
  }
}

void TParameterService::LoadAllParameters() {
  DebugInfo("LoadPreloadParameters");
  // Queues every parameter of the tree, root first, as a read. ProcessCycleList passes over
  // entries without a UPID, or whose Read adds no transaction, without sending anything.
  cycle_ = cyUpdate;
  cycleList_.clear();
  cursor_ = 0;
  for (TParameter* p : ordered_) {
    p->Set(paramflags::kReadPending, true);
    cycleList_.push_back(p);
  }
  ProcessCycleList();
}

// --- The tree.

void TParameterService::BuildTree(const std::vector<std::pair<std::string, const TSLDictionary*>>& modules) {
  ClearTree();
  // The root is always owned_.front(). Root and LoadParameters take it from there, and ClearTree's
  // back-to-front release destroys it last.
  owned_.push_back(std::make_unique<TRootDirParameter>(*this));
  auto& root = static_cast<TRootDirParameter&>(*owned_.front());
  root.SetItem(rootItem_);
  AddName(root.Name, root);
  std::unique_ptr<TModelUpdate> update;
  if (rootItem_ != nullptr) update = std::make_unique<TModelUpdate>(rootItem_->Manager());
  // A failing module is shown and the next module goes on; records loaded before the failure stay
  // in the tree. modules_ grows for failed modules too, so each module index matches the module's
  // position in the list.
  for (const auto& [name, description] : modules) {
    modules_.push_back(name);
    try {
      if (description == nullptr) throw Exception("module " + name + " has no description");
      LoadApplicationFlags(*description);
      if (units_ != nullptr) units_->AddDeviceUnits(*description);
      visibility_.Load(*description);
      LoadParameters(*description, static_cast<uint8_t>(modules_.size() - 1));
    } catch (const std::exception& e) {
      devices::ShowMessage(name + ": " + e.what());
    }
  }
  // Tree order exists only after FinishTree, so visibility is prepared last, for each parameter in
  // tree order.
  FinishTree();
  for (TParameter* p : ordered_) p->PrepareVisibility(online_);
}

void TParameterService::LoadApplicationFlags(const TSLDictionary& description) {
  if (!description.NameExists("ApplicationFlags")) return;
  auto* flags = dynamic_cast<TSLDictionary*>(description.GetObjWithName("ApplicationFlags"));
  if (flags == nullptr)
    slerrors::RaiseInvalidCast(ClassName(), "LoadApplicationFlags", "TSLDictionary",
                               SLClassName(description.GetObjWithName("ApplicationFlags")));
  // Flags merge across modules by name. A name seen for the first time stores its mask, and
  // "PreLoad" also sets preLoadMask_. A repeated name with the same mask is ignored. A repeated
  // name with another mask is logged and ends the reading of this module's flags.
  for (int i = 0; i < flags->GetCount(); ++i) {
    const std::string& name = flags->GetNameAtIndex(i);
    auto* value = dynamic_cast<TSLLongint*>(flags->GetObjAtIndex(i));
    if (value == nullptr)
      slerrors::RaiseInvalidCast(ClassName(), "LoadApplicationFlags", "TSLLongint", SLClassName(flags->GetObjAtIndex(i)));
    const auto mask = static_cast<uint32_t>(value->GetInteger());
    const auto known = appFlags_.find(name);
    if (known == appFlags_.end()) {
      appFlags_.emplace(name, mask);
      if (name == "PreLoad") preLoadMask_ = mask;
    } else if (known->second != mask) {
      DebugError(std::string(ClassName()) + ".LoadApplicationFlags: flag with name " + name + " alreay exists");
      return;
    }
  }
}

void TParameterService::LoadParameters(const TSLDictionary& description, uint8_t moduleIndex) {
  if (!description.NameExists("ParameterArray")) return;
  auto* records = dynamic_cast<TSLArray*>(description.GetObjWithName("ParameterArray"));
  if (records == nullptr)
    slerrors::RaiseInvalidCast(ClassName(), "LoadTree", "TSLArray", SLClassName(description.GetObjWithName("ParameterArray")));
  TParameter* root = owned_.front().get();
  TParameter* previous = root;
  // Records come in outline order, each with its level. previous is the last parameter inserted
  // and starts at the root.
  for (int i = 0; i < records->GetCount(); ++i) {
    TSLObject* object = records->GetObjAtIndex(i);
    auto* record = dynamic_cast<TSLRecord*>(object);
    if (record == nullptr) slerrors::RaiseInvalidCast(ClassName(), "LoadTree", "TSLRecord", SLClassName(object));
    const TParameterClass& kind = classes_->GetParameterClass(record->GetRecordTypeName());
    std::unique_ptr<TParameter> made = kind.Make(*this, *record);
    TParameter& p = *made;
    const int64_t level = p.DescriptionLevel;
    // Levels count from the module: its first record stands directly under the root.
    const int64_t previousLevel = previous == root ? 0 : previous->DescriptionLevel;
    // A level may drop by any amount but rise by only one. After a level 2 record, levels 1 to 3
    // are accepted and 4 raises, and so does a module's first record at level 2. The check runs
    // before AddName, so a rejected record is never registered.
    if (level < 1 || level > previousLevel + 1 || level > 255)
      throw Exception(std::string(ClassName()) + ".LoadTree: can't insert parameter '" + p.Caption + "' at level " +
                      std::to_string(level));
    // AddName raises on a taken name before ownership moves, so made then destroys the parameter
    // and the exception ends this module's load in BuildTree.
    AddName(p.Name, p);
    owned_.push_back(std::move(made));
    p.ModuleIndex = moduleIndex;
    TParameter* parent = previous;
    while (parent != root && parent->DescriptionLevel >= level) parent = parent->Parent;
    parent->AddChild(p);
    previous = &p;
  }
}

void TParameterService::FinishTree() {
  int index = 0;
  classDirs_.clear();
  // Index numbers follow the name table's iteration order, not tree order, and classDirs_ collects
  // the class directories in that same order.
  for (auto& [name, p] : names_) {
    p->Index = index++;
    if (p->IsClassDir()) classDirs_.push_back(p);
  }
  ordered_.clear();
  drivers_.clear();
  // ordered_ is the depth-first order from the root, parents before children, which
  // UpdateVisibility relies on. drivers_ keeps the bool parameters that set visibility flags.
  owned_.front()->ForEachDescendant(true, [this](TParameter& p, bool&) {
    ordered_.push_back(&p);
    auto* boolean = dynamic_cast<TGenericBoolParameter*>(&p);
    if (boolean != nullptr && !boolean->SetFlags().empty()) drivers_.push_back(&p);
  });
}

// Every list of raw parameter pointers is emptied before owned_ destroys the parameters, so none
// is left pointing at a destroyed one.
void TParameterService::ClearTree() {
  ++treeGeneration_;
  ordered_.clear();
  classDirs_.clear();
  drivers_.clear();
  names_.clear();
  modules_.clear();
  cycleList_.clear();
  // A service started again (logout, login) builds everything anew.
  visibility_.Clear();
  appFlags_.clear();
  preLoadMask_ = 0;
  // Children first: a directory's items are the model's, not the parameter's.
  while (!owned_.empty()) owned_.pop_back();
  // The directories' items under the service item are deleted last, from the back, inside one
  // model update.
  if (rootItem_ != nullptr && rootItem_->ChildCount() > 0) {
    TModelUpdate update(rootItem_->Manager());
    while (rootItem_->ChildCount() > 0) rootItem_->DeleteChild(rootItem_->ChildCount() - 1);
  }
}

TParameter* TParameterService::Root() const { return owned_.empty() ? nullptr : owned_.front().get(); }

// Names are unique across all modules, and a second parameter with a taken name raises.
void TParameterService::AddName(const std::string& name, TParameter& parameter) {
  if (!names_.emplace(name, &parameter).second)
    throw Exception(std::string(ClassName()) + ".AddName: parameter with name '" + name + "' already exists");
}

const TDeviceUnit* TParameterService::FindUnit(int64_t uuid) const {
  return units_ != nullptr ? units_->FindDeviceUnit(uuid) : nullptr;
}

// The item carries the directory as its data. TParameterAppView::Open reads it back from there and
// reaches this service through the directory's host.
TModelItem* TParameterService::NewTreeItem(TParameter& directory) {
  if (rootItem_ == nullptr) return nullptr;
  TModelItem& item = rootItem_->Manager().CreateItem(TModelData(&directory));
  item.SetCaption(directory.Caption);
  if (classes_ != nullptr) item.SetViewFactory(classes_->ViewFactory);
  return &item;
}

TParameter* TParameterService::FindParameter(std::string_view name) const {
  const auto found = names_.find(name);
  return found == names_.end() ? nullptr : found->second;
}

uint32_t TParameterService::GetAppFlag(std::string_view name) const {
  const auto found = appFlags_.find(name);
  return found == appFlags_.end() ? 0 : found->second;
}

// Captions are compared exactly, and the first match in classDirs_ wins; the data interface names
// its items by these captions.
TParameter* TParameterService::FindClassDir(std::string_view caption) const {
  for (TParameter* p : classDirs_)
    if (p->Caption == caption) return p;
  return nullptr;
}

// --- Client operations.

void TParameterService::CheckClient(TServiceClient* client, const char* operation, uint8_t cycle) const {
  // Every cycle call must come from the provider's current client and find the cycle state it
  // expects. For example, ParameterUpdate before PrepareUpdate raises "not allowed in current
  // state" because cycle_ is still cyNone.
  if (client == nullptr || provider_.CurrentClient() != client)
    throw Exception(std::string(ClassName()) + "." + operation + ": caller isn't the current client");
  if (cycle_ != cycle) throw Exception(std::string(ClassName()) + "." + operation + ": not allowed in current state");
}

void TParameterService::PrepareUpdate(TServiceClient* client) {
  CheckClient(client, "PrepareUpdate", cyNone);
  cycleList_.clear();
  cycle_ = cyUpdate;
}

void TParameterService::ParameterUpdate(TParameter& p, TServiceClient* client) {
  CheckClient(client, "ParameterUpdate", cyUpdate);
  // Each parameter is queued at most once per update cycle, and only while its value is not valid;
  // a valid value is not read again until Invalidate clears kValid.
  if (p.IsValid() || p.Has(paramflags::kReadPending)) return;
  p.Set(paramflags::kReadPending, true);
  cycleList_.push_back(&p);
}

void TParameterService::ExecuteUpdate(TServiceClient* client) {
  CheckClient(client, "ExecuteUpdate", cyUpdate);
  // cursor_ restarts at the first entry, and an empty list continues the client at once.
  cursor_ = 0;
  ProcessCycleList();
}

void TParameterService::DiscardUpdate(TServiceClient* client) {
  CheckClient(client, "DiscardUpdate", cyUpdate);
  ClearPending();
  cycleList_.clear();
  cycle_ = cyNone;
}

void TParameterService::PrepareModify(TServiceClient* client) {
  CheckClient(client, "PrepareModify", cyNone);
  cycleList_.clear();
  cycle_ = cyModify;
}

void TParameterService::ParameterModify(TParameter& p, TServiceClient* client) {
  CheckClient(client, "ParameterModify", cyModify);
  // Each parameter is queued once per modify cycle, whether its value is valid or not.
  if (p.Has(paramflags::kWritePending)) return;
  p.Set(paramflags::kWritePending, true);
  cycleList_.push_back(&p);
}

void TParameterService::ExecuteModify(TServiceClient* client) {
  CheckClient(client, "ExecuteModify", cyModify);
  cursor_ = 0;
  ProcessCycleList();
}

void TParameterService::DiscardModify(TServiceClient* client) {
  CheckClient(client, "DiscardModify", cyModify);
  ClearPending();
  cycleList_.clear();
  cycle_ = cyNone;
}

void TParameterService::PrepareSave(TServiceClient* client) {
  CheckClient(client, "PrepareSave", cyNone);
  cycle_ = cySave;
}

void TParameterService::ExecuteSave(TServiceClient* client) {
  CheckClient(client, "ExecuteSave", cySave);
  // A save cycle sends nothing: executing it only continues the client and returns to cyNone.
  cycleList_.clear();
  ContinueCurrentClient();
  cycle_ = cyNone;
}

void TParameterService::ParameterInvalidate(TParameter& p, TServiceClient*) {
  // Needs no current client and no cycle; a kFixed parameter can't lose its value this way.
  if (p.Has(paramflags::kFixed)) throw Exception(std::string(p.ClassName()) + ".Invalidate: not allowed for this parameter");
  p.Set(paramflags::kValid, false);
}

// --- Processing a cycle: one transaction at a time on the actor.

void TParameterService::ProcessCycleList() {
  // Entries with nothing to send are passed over inside this loop. The first entry that sends
  // returns, and ParameterDone resumes from the next entry when its answer arrives.
  while (true) {
    if (cycleList_.empty()) {
      ContinueCurrentClient();
      cycle_ = cyNone;
      return;
    }
    if (cursor_ >= cycleList_.size()) {
      // The list ended on entries with nothing to send.
      FinishCycle();
      return;
    }
    TParameter& p = *cycleList_[cursor_];
    bool sent = false;
    // An entry without a UPID sends nothing. With a UPID, a missing actor or a talk service that
    // is not started aborts the cycle.
    if (p.UPID >= 0) {
      if (actor_ == nullptr || talk_ == nullptr || talk_->State() != ssStarted) {
        AbortCycle();
        return;
      }
      TTalkActor& actor = **actor_;
      actor.Clear();
      // Only this transaction's answer may mark the value as changed.
      p.Set(paramflags::kChanged, false);
      if (cycle_ == cyUpdate) {
        sent = p.Read(actor, *patterns_);
      } else if (cycle_ == cyModify) {
        // A parameter without kWhileRunning can't be written while the controller runs. The
        // message is cut to 84 characters and the rest of the cycle is dropped; entries before
        // this one have already been written.
        if ((p.AddrUsage & addrusage::kWhileRunning) == 0 && ControllerRunning()) {
          devices::ShowMessage((p.Caption + ": Before changing this parameter stop the controller.").substr(0, 84));
          ClearPending();
          cycleList_.clear();
          ContinueCurrentClient();
          cycle_ = cyNone;
          return;
        }
        sent = p.Write(actor, *patterns_);
      }
    }
    if (sent) {
      (*actor_)->Execute();
      return;
    }
    // Entries that sent nothing still count as transactions.
    p.Set(paramflags::kReadPending | paramflags::kWritePending, false);
    ++transactions_;
    ++cursor_;
  }
}

void TParameterService::ParameterDone() {
  // The actor goes with the service at shut-down, so a late answer never
  // gets here; a cycle ended meanwhile (abort) has nothing to take.
  if (cycle_ != cyUpdate && cycle_ != cyModify) return;
  // An answer that arrives after the list was emptied or ended has no entry to take.
  if (cursor_ >= cycleList_.size()) return;
  TTalkActor& actor = **actor_;
  actor.Reset();
  TParameter& p = *cycleList_[cursor_];
  const uint8_t result = actor.GetError();
  // A parameter that fails to take its answer is only logged: its pending bits are cleared and the
  // cycle goes on.
  try {
    if (cycle_ == cyUpdate) {
      p.ReadDone(actor, *patterns_);
    } else {
      p.WriteDone(actor, *patterns_);
    }
  } catch (const std::exception& e) {
    DebugError(std::string(ClassName()) + ": parameter '" + p.Name + "': " + e.what());
  }
  p.Set(paramflags::kReadPending | paramflags::kWritePending, false);
  // kChanged was cleared before sending, so here it marks only this answer; it sets both the tree
  // and the value change flags.
  if (p.Has(paramflags::kChanged)) treeChanged_ = valueChanged_ = true;
  ++transactions_;
  ++cursor_;
  // The line is checked after the parameter took its answer, so the entry counts as done even when
  // the cycle is then aborted.
  if (talk_ == nullptr || talk_->State() != ssStarted || IsLineLost(result)) {
    AbortCycle();
    return;
  }
  if (cursor_ >= cycleList_.size()) {
    FinishCycle();
  } else {
    ProcessCycleList();
  }
}

void TParameterService::FinishCycle() {
  ClearPending();
  cycleList_.clear();
  // Visibility is recomputed only when an answer changed a value.
  if (valueChanged_) {
    try {
      UpdateVisibility();
    } catch (const std::exception& e) {
      // The last visibility stays; the cycle still ends for its client.
      DebugError(e.what());
    }
    valueChanged_ = false;
  }
  cycle_ = cyNone;
  // The client is notified before the provider's update round starts; the own client resumes
  // through OnNotify.
  provider_.NotifyCurrentClient(this);
  if (treeChanged_) {
    provider_.BeginUpdate();
    provider_.EndOfUpdate();
  }
}

// The line is gone: what is left of the cycle is dropped, the waiting
// client goes on, and the service reports the fault.
void TParameterService::AbortCycle() {
  ClearPending();
  cycleList_.clear();
  cycle_ = cyNone;
  ContinueCurrentClient();
  // Only a starting or started service falls to ssError. Clearing startPending_ keeps step 4 of
  // start-up from setting ssStarted.
  if (State() == ssStarting || State() == ssStarted) {
    DebugError(std::string(ClassName()) + ": connection to " + Device().Name() + " lost during a parameter cycle");
    startPending_ = false;
    SetState(ssError);
  }
}

void TParameterService::ClearPending() {
  for (TParameter* p : cycleList_) p->Set(paramflags::kReadPending | paramflags::kWritePending, false);
}

void TParameterService::ContinueCurrentClient() {
  TServiceClient* client = provider_.CurrentClient();
  // Continues only a waiting client and otherwise does nothing, so every end of a cycle can call
  // it.
  if (client != nullptr && provider_.State() == TServiceProvider::psClientWaiting) client->Continue();
}

bool TParameterService::ControllerRunning() const { return status_ != nullptr && status_->IsRunning(); }

void TParameterService::UpdateDone() {
  DebugInfo("ProviderUpdateDone");
  treeChanged_ = false;
  valueChanged_ = false;
}

// --- Visibility.

void TParameterService::UpdateVisibility() {
  visibility_.ClearValues();
  // Repeats until the visibility flags settle, at most kMaxVisibilityPasses times. In each pass a
  // parameter is visible when its parent is (the root has none) and its flag, if any, is set. Then
  // every visible, valid bool parameter with the value true sets its flags, and CalculateAll
  // derives the rest. A flag set in one pass can make more parameters visible in the next.
  for (int pass = 0;; ++pass) {
    // Raising here leaves the bits of the last pass in place; FinishCycle logs the exception and
    // still ends the cycle.
    if (pass >= kMaxVisibilityPasses) throw Exception("Visibility update needs to many recursions!");
    visibility_.SavePrevious();
    // Tree order puts every parent before its children.
    for (TParameter* p : ordered_) {
      const bool visible = (p->Parent == nullptr || p->Parent->IsVisible()) &&
                           (p->VisibilityFlag == nullptr || p->VisibilityFlag->Value);
      p->Set(paramflags::kVisible, visible);
    }
    for (TParameter* p : drivers_) {
      if (!p->IsVisible() || !p->IsValid() || !p->GetBool()) continue;
      for (TVisibilityFlag* flag : static_cast<TGenericBoolParameter*>(p)->SetFlags()) flag->Value = true;
    }
    visibility_.CalculateAll();
    if (visibility_.Settled()) break;
  }
  ShowTreeVisibility();
}

void TParameterService::ShowTreeVisibility() {
  if (rootItem_ == nullptr) return;
  TModelUpdate update(rootItem_->Manager());
  for (TParameter* p : ordered_) {
    auto* directory = dynamic_cast<TGenericDirParameter*>(p);
    // The root is skipped, since its Parent is nullptr; only directories with a parent and a model
    // item follow their kVisible bit.
    if (directory != nullptr && directory->Item() != nullptr && p->Parent != nullptr)
      directory->Item()->SetVisible(p->IsVisible());
  }
}
