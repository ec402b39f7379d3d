/*
 * Runs a device's variable sections. It starts only after the module, talk, unit and parameter
 * services it uses have started, then registers the data interface and gives each section a model
 * item under its own. Every change goes through BeginUpdate/EndOfUpdate on the provider. Requests
 * noted meanwhile make the outermost EndOfUpdate ask the own client for a turn; Serve then sends
 * one transfer through the pooled actor, and TransferDone takes the results back. A new parameter
 * tree posts drop and rebuild jobs that the provider runs, and the provider's update calls Commit,
 * which frees deleted sections and commits the rest.
 */
#include "variables/VariableService.h"

#include <exception>

#include "app/log/DebugLog.h"
#include "app/model/ModelItem.h"
#include "app/model/ModelManager.h"
#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/modules/ModuleService.h"
#include "params/Parameter.h"
#include "params/ParameterManager.h"
#include "params/ParameterService.h"
#include "params/BoolParameters.h"
#include "params/DriveValue.h"
#include "params/IntParameters.h"
#include "script/SLDictionary.h"
#include "runtime/Exception.h"
#include "talk/TalkActor.h"
#include "talk/TalkClient.h"
#include "talk/TalkService.h"
#include "units/DeviceUnit.h"
#include "units/UnitService.h"
#include "variables/DirItem.h"
#include "variables/VariableDataInterface.h"
#include "variables/VariableManager.h"

namespace {

// Uppercase hex with no leading zeros: 0x1A2 gives "1A2", and 0 gives "0" because the loop body
// runs once.
std::string HexText(uint32_t value) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  do {
    text.insert(text.begin(), digits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  return text;
}

}  // namespace

// classes_ stays nullptr when neither a manager is given nor a program manager is set; Startup
// then fails.
TVariableService::TVariableService(TDevice& device, TSLDictionary* config, TVariableManager* classes)
    : TDeviceService(device, config),
      classes_(classes != nullptr ? classes : ProgramVariableManager()),
      provider_(device.Manager().Scheduler(), this) {
  provider_.OnJob = [this](TServiceJob& job, bool& handled) {
    // Every job posted to this provider is taken as handled here.
    handled = true;
    ProviderExecuteJob(job);
  };
  provider_.OnUpdate = [this](TServiceProvider&) { Commit(); };
  ownClient_.OnServe = [this](TServiceClient&) { Serve(); };
  ownClient_.Connect(provider_);
  parameterClient_.OnUpdate = [this](TServiceClient&) {
    // A parameter update rebuilds the sections only when the tree generation differs from the one
    // they were built from.
    if (parameters_ != nullptr && parameters_->TreeGeneration() != parameterTree_) ParametersChanged();
  };
  dataInterface_ = std::make_unique<TVariableDataInterface>(*this);
}

TVariableService::~TVariableService() {
  // The interface is unregistered only if the device's module service is still the object it was
  // registered with.
  if (modules_ != nullptr && Device().HasService(TModuleService::kServiceName) &&
      &Device().GetService(TModuleService::kServiceName) == modules_)
    modules_->UnregisterDataInterface(*dataInterface_);
  actor_.reset();
  parameterClient_.Disconnect();
  unitClient_.Disconnect();
  ownClient_.Disconnect();
  provider_.DisconnectAll();
  dirs_.clear();
  if (item_ != nullptr) item_->Release();
}

// --- Start and stop.

void TVariableService::Startup(bool&) {
  // Startup runs in two phases: from ssStopped it resolves the services and moves to ssStarting;
  // later calls wait until the services they depend on have started.
  if (State() == ssStopped) {
    const auto fail = [this](const char* why) {
      DebugError(std::string("couldn't start variable service: ") + why);
      SetState(ssError);
    };
    if (classes_ == nullptr) return fail("no variable manager");
    if (!Device().HasService(TModuleService::kServiceName)) return fail("module service not found");
    modules_ = dynamic_cast<TModuleService*>(&Device().GetService(TModuleService::kServiceName));
    units_ = Device().FindService<TUnitService>("UnitService");
    parameters_ = Device().FindService<TParameterService>(TParameterService::kServiceName);
    talk_ = nullptr;
    // Online devices need the talk service; offline and archive devices run without one, so their
    // transfers fail with "no talk service".
    switch (Device().DeviceType()) {
      case dtOnline:
        if (!Device().HasService("TalkService")) return fail("talk service not found");
        talk_ = dynamic_cast<TBasicTalkService*>(&Device().GetService("TalkService"));
        break;
      case dtOffline:
      case dtArchive:
        break;
      default:
        return fail("unknown device type");
    }
    if (modules_ == nullptr) return fail("module service of another kind");
    transferError_.clear();
    SetState(ssStarting);
  }
  if (State() != ssStarting) return;
  // A service that is absent counts as started, so missing unit or parameter services never hold
  // up start-up.
  const auto started = [](const TDeviceService* service) { return service == nullptr || service->State() == ssStarted; };
  if (!started(modules_) || !started(talk_) || !started(units_) || !started(parameters_)) return;
  try {
    if (talk_ != nullptr) actor_ = std::make_unique<TPooledActor>(&talk_->Client(), ClassName(), [this] { TransferDone(); });
    modules_->RegisterDataInterface(*dataInterface_);
  } catch (const std::exception& e) {
    actor_.reset();
    DebugError(std::string("couldn't start variable service: ") + e.what());
    SetState(ssError);
    return;
  }
  item_ = &AddServiceItem("Variables", TModelData(this), kImageIndex);
  item_->SetViewFactory(classes_->DirViewFactory);
  if (units_ != nullptr) unitClient_.Connect(units_->Provider());
  if (parameters_ != nullptr) {
    parameterClient_.Connect(parameters_->Provider());
    // Posts the first build of the generated sections.
    ParametersChanged();
  }
  SetState(ssStarted);
}

void TVariableService::ShutDown(bool&) {
  // A transfer under way goes with its actor: its answer is never taken.
  actor_.reset();
  // Cleared so that a later BeginUpdate is not refused as busy and no turn is asked for the
  // abandoned requests.
  busy_ = false;
  requested_ = false;
  if (State() == ssStarted) {
    try {
      TVariableLock lock(*this);
      // Sections are marked deleted under the lock; the provider's update then runs Commit, which
      // frees them.
      for (const auto& dir : dirs_) dir->DeleteSection();
    } catch (const std::exception& e) {
      DebugError(std::string(ClassName()) + ".ShutDown: " + e.what());
    }
  }
  parameterClient_.Disconnect();
  unitClient_.Disconnect();
  if (ownClient_.IsConnected()) ownClient_.Release();
  if (modules_ != nullptr) modules_->UnregisterDataInterface(*dataInterface_);
  modules_ = nullptr;
  if (item_ != nullptr) {
    TModelUpdate update(item_->Manager());
    item_->Release();
    item_ = nullptr;
  }
  // The sections' items went with the service's; the commit frees the
  // sections themselves after the views have heard of it.
  for (const auto& dir : dirs_) dir->Item = nullptr;
  SetState(ssStopped);
}

// Kill only sets the state; nothing is disconnected or freed here.
void TVariableService::Kill() { SetState(ssStopped); }

// --- Sections.

TDirItem& TVariableService::CreateDir(const std::string& name) {
  TVariableLock lock(*this);
  if (TDirItem* existing = FindDir(name); existing != nullptr && !existing->Has(dirflags::kDeleted))
    throw Exception(std::string(ClassName()) + ".CreateDir: variable section with name '" + name + "' allready exists");
  auto dir = std::make_unique<TDirItem>(*this, *classes_, name);
  // Sections get a model item only while the service item exists, i.e. after a successful
  // start-up.
  if (item_ != nullptr) {
    TModelUpdate update(item_->Manager());
    dir->Item = &item_->Manager().CreateItem(TModelData(dir.get()));
    dir->Item->SetCaption(name);
    dir->Item->SetImageIndex(kImageIndex);
    dir->Item->SetViewFactory(classes_->AppViewFactory);
    item_->AddChild(*dir->Item);
  }
  dirs_.push_back(std::move(dir));
  // Recorded in changes_ until Commit clears it.
  NoteChange(vcSectionChanged);
  return *dirs_.back();
}

void TVariableService::DeleteDir(const std::string& name) {
  if (TDirItem* dir = FindDir(name)) dir->DeleteSection();
}

TDirItem& TVariableService::GetDirItem(int index) const {
  // With three sections, index 3 throws and shows "(3) out of bounds (3)".
  if (index < 0 || index >= DirCount())
    throw Exception(std::string(ClassName()) + ".GetDirItem: index (" + std::to_string(index) + ") out of bounds (" +
                    std::to_string(DirCount()) + ")");
  return *dirs_[static_cast<size_t>(index)];
}

const std::string& TVariableService::GetDirName(int index) const {
  if (index < 0 || index >= DirCount()) throw Exception(std::string(ClassName()) + ".GetDirName: DirIndex out of bounds");
  return dirs_[static_cast<size_t>(index)]->Name();
}

TDirItem* TVariableService::FindDir(std::string_view name) const {
  // A section deleted but not yet committed does not hide a new one.
  for (const auto& dir : dirs_)
    if (dir->Name() == name && !dir->Has(dirflags::kDeleted)) return dir.get();
  return nullptr;
}

// --- The lock.

void TVariableService::BeginUpdate() {
  // Refused while a transfer is running; nested calls are counted in updateCount_.
  if (busy_) throw Exception(std::string(ClassName()) + ".BeginUpdate: previous update not completed");
  ++updateCount_;
  provider_.BeginUpdate();
}

void TVariableService::EndOfUpdate() {
  if (updateCount_ == 0) throw Exception(std::string(ClassName()) + ".EndOfUpdate: missing previous BeginUpdate");
  --updateCount_;
  provider_.EndOfUpdate();
  // A turn is asked for only at the outermost end, only if requests were noted, and only when the
  // own client is neither waiting nor holding the turn.
  if (updateCount_ == 0 && requested_ && !ownClient_.Pending() && provider_.CurrentClient() != &ownClient_)
    ownClient_.Request();
}

const TDeviceUnit* TVariableService::FindUnit(int64_t uuid) const {
  return units_ != nullptr ? units_->FindDeviceUnit(uuid) : nullptr;
}

TUnitSystem TVariableService::UnitSystem() const { return classes_->UnitSystem(); }

void TVariableService::ReportError(const std::string& text) const { DebugError(text); }

// --- Jobs.

void TVariableService::ProviderExecuteJob(TServiceJob& job) {
  // The engineer's own jobs fail to the provider, which tells whoever posted
  // them (a taken name, say); the service's own rebuilds only log.
  if (job.Code == jtDeleteDir) return DeleteDir(job.Text);
  // Exceptions from CreateDir reach the provider, unlike the rebuild jobs below.
  if (job.Code == jtCreateDir) {
    CreateDir(job.Text);
    return;
  }
  try {
    switch (job.Code) {
      case jtDropParameterSections:
        DropParameterSections();
        return;
      case jtRebuildParameterSections:
        RebuildParameterSections();
        return;
      default:
        DebugWarning("undefined job info tag in TVariableService.ProviderExecuteJob");
    }
  } catch (const std::exception& e) {
    DebugError(std::string(ClassName()) + ".ProviderExecuteJob: " + e.what());
  }
}

void TVariableService::ParametersChanged() {
  // The generation is remembered so that an update with the same tree does not rebuild again.
  parameterTree_ = parameters_ != nullptr ? parameters_->TreeGeneration() : 0;
  (new TServiceJob(jtDropParameterSections, ""))->Post(provider_);
  (new TServiceJob(jtRebuildParameterSections, ""))->Post(provider_);
}

void TVariableService::DropParameterSections() {
  TVariableLock lock(*this);
  for (size_t i = dirs_.size(); i-- > 0;)
    if (dirs_[i]->Has(dirflags::kFromParameters)) dirs_[i]->DeleteSection();
}

void TVariableService::RebuildParameterSections() {
  // Without a started parameter service nothing is rebuilt; the drop job still removes the old
  // sections.
  if (parameters_ == nullptr || parameters_->State() != ssStarted) return;
  TVariableLock lock(*this);
  const uint32_t osciVar = parameters_->GetAppFlag("OsciVar");
  // A "DEVELOPER" user tests permission bits 0x30, anyone else 0x03: Permission 0x10 is kept for a
  // developer and skipped for others.
  const bool developer = platform::AsciiEquals(Device().GetProperty("UserName"), "DEVELOPER");
  const uint8_t levelMask = developer ? 0x30 : 0x03;
  const TParameter* remembered = nullptr;
  TDirItem* section = nullptr;
  for (TParameter* parameter : parameters_->Parameters()) {
    // An "OsciVar" flag of 0 generates no sections at all.
    if (osciVar == 0 || !parameter->HasAppFlags(osciVar) || parameter->IsDirectory() ||
        parameter->DriveValue() == nullptr || (parameter->Permission & levelMask) == 0)
      continue;
    const TParameter* classDir = parameter->FindClassDir();
    if (classDir == nullptr) continue;
    // The last class directory is remembered, so consecutive parameters of one class reuse its
    // section without a new lookup.
    if (classDir != remembered) {
      remembered = classDir;
      section = FindDir(classDir->Caption);
      if (section == nullptr) {
        // New sections are flagged unsaved and generated, so the data interface skips them and the
        // drop job removes them.
        section = &CreateDir(classDir->Caption);
        section->Set(dirflags::kNotSaved | dirflags::kFromParameters, true);
      }
    }
    try {
      // A parameter that fails is logged and skipped; the rest of the section is still built.
      AddParameterVariable(*parameter, *section);
    } catch (const std::exception& e) {
      DebugError(std::string(ClassName()) + ": parameter " + parameter->Name + ": " + e.what());
    }
  }
}

void TVariableService::AddParameterVariable(TParameter& parameter, TDirItem& section) {
  const std::string typeName = parameters_->Classes().GetClassName(parameter.ClassName());
  if (!classes_->HasVariableClass(typeName)) return;  // a value the variables have no class for
  TSLRef<TSLDictionary> record(new TSLDictionary(false));
  record->SetStringWithName("Caption", parameter.Name);
  std::string address = HexText(parameter.GetRamAddress());
  // Bool16 parameters append their bit: RAM address 0x1F4 with bit 3 gives "1F4.3".
  if (auto* bit = dynamic_cast<TBool16Parameter*>(&parameter)) address += "." + HexText(bit->GetRamBitAddress());
  record->SetStringWithName("Address", address);
  auto* integer = dynamic_cast<TGenericIntParameter*>(&parameter);
  // A parameter shows every mode but HEX, DEC and BIN scaled.
  if (integer != nullptr)
    record->SetStringWithName("DisplayMode", parameter.DisplayMode == "HEX" || parameter.DisplayMode == "DEC" ||
                                                     parameter.DisplayMode == "BIN"
                                                 ? parameter.DisplayMode
                                                 : std::string("SCALED"));
  // Only string values carry a MaxSize.
  if (const TDriveValue* value = parameter.DriveValue(); value != nullptr && value->IsString())
    record->SetIntegerWithName("MaxSize", static_cast<int64_t>(value->MaxSize));
  TVarItem& var = section.CreateVar(parameter.Name, typeName, false);
  var.AccessMask = parameter.Permission;
  // UnitRef is set before the record is loaded.
  if (integer != nullptr && integer->Unit() != nullptr) var.UnitRef = integer->Unit()->UUID();
  var.LoadFromRecord(*record);
}

// --- The transfer: the own client's turn.

void TVariableService::Serve() {
  // phase_ is 1 from StartTransfer until the next Serve, which only clears it.
  if (phase_ == 1) {
    phase_ = 0;
    return;  // served again at once
  }
  // With nothing requested, or a transfer already running, the turn is given back at once.
  if (!requested_ || busy_) {
    ownClient_.Release();
    return;
  }
  if (talk_ == nullptr || !talk_->Online() || !actor_) {
    // The requests stay pending for the next turn; telling it once is
    // enough while the drive stays away.
    FailTransfer(talk_ == nullptr ? "no talk service" : "drive not online");
    ownClient_.Release();
    return;
  }
  phase_ = 1;
  StartTransfer();
}

void TVariableService::StartTransfer() {
  busy_ = true;
  // The pooled actor is dereferenced to reach its talk actor.
  TTalkActor& actor = **actor_;
  actor.Clear();
  // Only sections with pending requests add theirs; each variable adds its own through the talk
  // service's patterns.
  for (const auto& dir : dirs_)
    if (dir->RequestsPending)
      for (int i = 0; i < dir->VarCount(); ++i) dir->GetVarItem(i).AddRequests(actor, talk_->Patterns);
  if (actor.GetCount() == 0) {
    // Only deleted or moved requests were left: nothing to send.
    busy_ = false;
    requested_ = false;
    for (const auto& dir : dirs_) dir->RequestsPending = false;
    phase_ = 0;
    return;
  }
  // Counts only transfers actually sent.
  ++transfers_;
  // The own client waits until TransferDone continues it.
  ownClient_.Wait(kMxInfinite);
  actor.Execute();
}

void TVariableService::TransferDone() {
  TTalkActor& actor = **actor_;
  uint8_t lineError = 0;
  actor.Reset();
  // Every answer is scanned; the last line-lost error found is kept.
  for (; actor.GetIndex() < actor.GetCount(); actor.Next())
    if (IsLineLost(actor.GetError())) lineError = actor.GetError();
  actor.Reset();
  // The results are taken under the lock; busy is cleared first so that it
  // may be taken, and requested so that its end asks for no new turn.
  busy_ = false;
  requested_ = false;
  try {
    TVariableLock lock(*this);
    for (const auto& dir : dirs_) {
      if (!dir->RequestsPending) continue;
      // Results are taken from the same sections and variables, in the same order, as their
      // requests were added.
      for (int i = 0; i < dir->VarCount(); ++i) dir->GetVarItem(i).TakeResults(actor, talk_->Patterns);
      dir->RequestsPending = false;
    }
  } catch (const std::exception& e) {
    DebugError(std::string(ClassName()) + ".TransferDone: " + e.what());
  }
  actor.Clear();
  // A good transfer clears the error, so the next failure is logged and counted again.
  if (lineError != 0)
    FailTransfer("transfer failed (error " + std::to_string(lineError) + ")");
  else
    transferError_.clear();
  // Continuing the client leads to another Serve, which finds phase_ at 1 and clears it.
  ownClient_.Continue();
}

void TVariableService::FailTransfer(const std::string& text) {
  // Only the first failure since the last good transfer is logged and counted: two failed turns in
  // a row count as one.
  if (!transferError_.empty()) return;
  transferError_ = text;
  ++transferErrors_;
  DebugError(std::string(ClassName()) + ": " + text);
  // The views hear of it with the next update.
  provider_.BeginUpdate();
  provider_.EndOfUpdate();
}

void TVariableService::Commit() {
  // Iterates backwards so that erasing by index does not skip the next section.
  for (size_t i = dirs_.size(); i-- > 0;) {
    TDirItem& dir = *dirs_[i];
    if (!dir.Has(dirflags::kDeleted)) continue;
    if (dir.Item != nullptr) {
      // The model item is released inside a model update.
      TModelUpdate update(dir.Item->Manager());
      dir.Item->Release();
    }
    dirs_.erase(dirs_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  for (const auto& dir : dirs_) dir->Commit();
  // The change flags are reset once every section has committed.
  changes_ = 0;
}
