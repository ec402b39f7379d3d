/*
 * Reads a device's firmware modules and program start address from the talk service's information
 * nodes. It loads each module's definition dictionary from storage, and it runs configuration
 * saves and loads across the registered data interfaces. Startup is called again and again until
 * the talk service has started; then the info-node read calls InfoNodesRead and ModulesRead, which
 * check and load the definition files. A save or load is a step machine: BeginOperation records
 * the request, the execute control's idle callback runs OperationStep, and Stage hands each
 * interface or item operation to the control through RunOperation. Finish resets the shared
 * operation state so that a later BeginOperation is accepted.
 */
#include "devices/modules/ModuleService.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "app/log/DebugLog.h"
#include "app/registry/ProgramRegistry.h"
#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/DeviceMessages.h"
#include "devices/modules/ConfigurationUi.h"
#include "devices/modules/DictEntries.h"
#include "devices/modules/StatusService.h"
#include "runtime/Exception.h"
#include "script/SLArray.h"
#include "script/StorageManager.h"
#include "talk/InfoNodeList.h"
#include "talk/TalkService.h"

namespace {

// Keeps insertion order and drops exact duplicates, so each interface or tree name appears at most
// once in the list.
void AddDistinct(std::vector<std::string>& list, const std::string& text) {
  if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
}

}  // namespace

// Both helpers run on the device manager's scheduler. The control's idle callback drives the save
// and load steps, and its text callback feeds the progress window and the debug log.
TModuleService::TModuleService(TDevice& device, TSLDictionary* config)
    : TDeviceService(device, config),
      provider_(std::make_unique<TServiceProvider>(device.Manager().Scheduler(), this)),
      control_(std::make_unique<TExecuteControl>(device.Manager().Scheduler(), this)) {
  control_->OnIdle = [this](TExecuteControl&, void*) { OperationStep(); };
  control_->OnText = [this](const std::string& text) { Progress(text); };
}

TModuleService::~TModuleService() {
  // The control's task may be parked inside an operation: it goes first, so
  // no step of it runs on what follows.
  control_.reset();
  // A window is closed here only if one is still open and the UI has a close hook. Finish clears
  // progressWindow_ when it closes the window, so a finished operation's window is not closed a
  // second time.
  if (progressWindow_ != nullptr && ConfigurationUi().CloseProgress) ConfigurationUi().CloseProgress(progressWindow_);
  infoNodes_.reset();
}

TStorageManager& TModuleService::Storage() const { return Device().Manager().Registry().Storage(); }

// --- Start-up and modules.

void TModuleService::Startup(bool& wait) {
  // Only a call made in ssStopped chooses the path by device type. Later calls, made in
  // ssStarting, go straight on to wait for the talk service.
  if (State() == ssStopped) {
    switch (Device().DeviceType()) {
      case dtOnline:
        if (!Device().HasService("TalkService")) {
          DebugError("couldn't start module service: talk service not found");
          SetState(ssError);
          return;
        }
        // A service can exist under that name yet be of another class; the cast turns that case
        // into null.
        talk_ = dynamic_cast<TTalkService*>(&Device().GetService("TalkService"));
        if (talk_ == nullptr) {
          DebugError("couldn't start module service: talk service not found");
          SetState(ssError);
          return;
        }
        // The state is Starting, not Started: the information nodes are read only after the talk
        // service itself has started, on a later Startup call.
        SetState(ssStarting);
        break;
      case dtOffline:
      case dtArchive:
        // Offline and archive devices have no drive to ask, so only the modules already in the
        // list get their definitions loaded.
        LoadModuleData(false);
        // LoadModuleData sets ssError when a file fails, and that state must not be overwritten
        // with Started.
        if (State() != ssError) SetState(ssStarted);
        return;
      default:
        DebugError("couldn't start module service: unknown device type");
        SetState(ssError);
        return;
    }
  }
  // A set infoNodes_ means the read is already under way, so a repeated Startup call does not
  // start a second one.
  if (State() != ssStarting || infoNodes_) return;
  if (talk_->State() == ssError) {
    DebugError("couldn't start module service: talk service failed");
    SetState(ssError);
    return;
  }
  // The talk service is still starting, so this returns without setting wait and is called again
  // later.
  if (talk_->State() != ssStarted) return;
  // Patterns and Client are available only on TBasicTalkService.
  auto* basic = dynamic_cast<TBasicTalkService*>(talk_);
  if (basic == nullptr) {
    DebugError("couldn't start module service: talk service has no patterns");
    SetState(ssError);
    return;
  }
  try {
    infoNodes_ = std::make_unique<TInfoNodeList>(&basic->Client());
    // ReadInfoNodes calls InfoNodesRead once the blocks have been read. Setting wait tells the
    // caller that the start is not finished yet.
    infoNodes_->ReadInfoNodes(basic->Patterns, kFirmwareInfo, [this](TInfoNodeList& list) { InfoNodesRead(list); });
    wait = true;
  } catch (const std::exception& e) {
    DebugError(std::string("couldn't start module service: ") + e.what());
    SetState(ssError);
  }
}

// Copies the list's items into a plain vector, the form ModulesRead takes.
void TModuleService::InfoNodesRead(TInfoNodeList& list) {
  std::vector<TInfoNodeItem> nodes;
  nodes.reserve(list.Count());
  for (size_t i = 0; i < list.Count(); ++i) nodes.push_back(list.Item(i));
  ModulesRead(nodes);
}

// Rebuilds both lists from scratch: the modules come in node order, and only the first program
// node's start address is kept. Example: nodes of types 5, 2, 5, 2 give two modules and the
// address of the first type-2 node.
void TModuleService::ModulesRead(const std::vector<TInfoNodeItem>& nodes) {
  modules_.clear();
  programStart_.reset();
  for (const TInfoNodeItem& node : nodes) {
    if (node.NodeType() == kModuleNode) modules_.push_back(std::make_unique<TModuleItem>(node));
    if (node.NodeType() == kProgramNode && !programStart_) programStart_ = node.StartAddress();
  }
  // Absent definition files stop the start before any file is loaded.
  if (!CheckDefinitionFiles()) {
    SetState(ssError);
    return;
  }
  LoadModuleData(false);
  // Only a service that is still starting moves to Started; an Error state set by LoadModuleData
  // stays.
  if (State() == ssStarting) SetState(ssStarted);
}

// Gathers every unusable name, for example "A.IN2, B.IN2", so that one message lists all of them
// instead of only the first.
bool TModuleService::CheckDefinitionFiles() {
  std::string missing;
  for (const auto& module : modules_) {
    // A name that could reach outside "ParTrees" is never looked up.
    if (TModuleItem::IsSafeFileName(module->FullName) &&
        Storage().FindFile(TModuleItem::DefinitionFile(module->FullName)))
      continue;
    if (!missing.empty()) missing += ", ";
    missing += module->FullName + ".IN2";
  }
  if (missing.empty()) return true;
  DebugError("couldn't start module service: missing parameter tree files: " + missing);
  devices::ShowMessage(missing);
  return false;
}

void TModuleService::LoadModuleData(bool force) {
  for (const auto& module : modules_) {
    // Modules that already have data are skipped unless force is set, so repeated calls load only
    // the modules without data.
    if (module->Data && !force) continue;
    try {
      if (!TModuleItem::IsSafeFileName(module->FullName)) throw Exception("not a file name");
      const std::string name = TModuleItem::DefinitionFile(module->FullName);
      const auto path = Storage().FindFile(name);
      if (!path) throw Exception("file " + name + " not found");
      TSLRef<TSLStorageObject> stored = Storage().GetObject("file://" + *path);
      auto* root = dynamic_cast<TSLDictionary*>(stored->GetData());
      if (root == nullptr) throw Exception("root object is not a dictionary");
      // Data is set only after the stored root has been checked to be a dictionary.
      module->Data.reset(root);
    } catch (const std::exception& e) {
      DebugError("couldn't load module '" + module->FullName + "' (" + e.what() + ")");
      // Any failure empties the whole list, so no caller sees some modules with data and some
      // without.
      modules_.clear();
      SetState(ssError);
      return;
    }
  }
}

// The next Startup reads the nodes afresh. The module list and the program start stay until
// ModulesRead replaces them.
void TModuleService::ShutDown(bool&) {
  infoNodes_.reset();
  SetState(ssStopped);
}

void TModuleService::GetProperty(const std::string& name, std::string& value, bool& handled) {
  // value is cleared for every name, and handled is touched only for ProgramStartAddr. The result
  // is empty when no program node was read.
  value.clear();
  if (platform::AsciiEquals(name, "ProgramStartAddr")) {
    handled = true;
    // Decimal text: an address of 4096 gives "4096", which the status service turns back into a
    // number with stoul.
    if (programStart_) value = std::to_string(*programStart_);
  }
}

// --- Data interfaces.

void TModuleService::RegisterDataInterface(TDataInterface& dataInterface) {
  // For example, "TModuleService.RegisterDataInterface: ".
  const std::string prefix = std::string(ClassName()) + ".RegisterDataInterface: ";
  if (std::find(interfaces_.begin(), interfaces_.end(), &dataInterface) != interfaces_.end())
    throw Exception(prefix + "interface '" + dataInterface.Name + "' already registered");
  // Every type name is checked before anything is stored, against the registered types and against
  // this interface's own earlier names. A rejected interface therefore leaves nothing registered.
  std::vector<std::string> types;
  for (int i = 0; i < dataInterface.TypeCount(); ++i) {
    std::string type = dataInterface.TypeName(i);
    if (interfaceTypes_.count(type) > 0 ||
        std::any_of(types.begin(), types.end(), [&](const std::string& t) { return platform::AsciiEquals(t, type); }))
      throw Exception(prefix + "type '" + type + "' already registered");
    types.push_back(std::move(type));
  }
  interfaces_.push_back(&dataInterface);
  for (auto& type : types) interfaceTypes_.emplace(std::move(type), &dataInterface);
}

void TModuleService::UnregisterDataInterface(TDataInterface& dataInterface) {
  // The interface is also removed from the running operation's snapshot, so later stages no longer
  // reach it.
  std::erase(interfaces_, &dataInterface);
  std::erase(operationInterfaces_, &dataInterface);
  std::erase_if(interfaceTypes_, [&](const auto& entry) { return entry.second == &dataInterface; });
  // If the control is executing this interface's operation, its execute hook is dropped, so the
  // control no longer calls into an interface that is going away.
  if (control_->State() == TExecuteControl::esExecuting && dataInterface.Control == control_.get())
    control_->OnExecute = nullptr;
}

TDataInterface* TModuleService::FindInterface(std::string_view typeName) const {
  // The lookup uses the map's platform::AsciiLess ordering. The result is null when no interface
  // registered the type.
  const auto found = interfaceTypes_.find(std::string(typeName));
  return found != interfaceTypes_.end() ? found->second : nullptr;
}

// --- Saving and loading a configuration.

void TModuleService::Save() { BeginOperation(opSave, false, false); }
void TModuleService::SaveAll() { BeginOperation(opSave, true, false); }
void TModuleService::Load() { BeginOperation(opLoad, false, false); }
void TModuleService::LoadAll() { BeginOperation(opLoad, true, false); }
void TModuleService::LoadAllIgnoringSubVersion() { BeginOperation(opLoad, true, true); }

void TModuleService::BeginOperation(uint8_t operation, bool all, bool ignoreSubVersion) {
  // The first request wins: while operation_ is not opNone, every further Save or Load call
  // returns here.
  if (operation_ != opNone) return;
  operation_ = operation;
  // A request made while this one runs is ignored, but its caller has set
  // FileName already: the running operation keeps its own.
  operationFile_ = FileName;
  // The All variants skip the selection dialog; ignoreSubVersion_ is passed on to the tree
  // compatibility check of a load.
  saveAll_ = operation == opSave && all;
  loadAll_ = operation == opLoad && all;
  ignoreSubVersion_ = ignoreSubVersion;
  cancelled_ = false;
  aborted_ = false;
  step_ = 0;
  index_ = 0;
  // Hands the control back to this service, so its idle step runs OperationStep from step 0.
  control_->Continue(this);
}

void TModuleService::Abort() {
  // This only sets a flag. Stage checks aborted_ between items, so a running interface operation
  // finishes first and the end-transfer operations still run.
  if (operation_ == opNone || aborted_) return;
  aborted_ = true;
  control_->Log("Aborted");
}

void TModuleService::OperationStep() {
  // The control comes back only for an operation it runs: everything up to
  // the next one is done in this call.
  for (;;) {
    if (operation_ == opNone) {
      // With no operation, the control is made to wait on this service unless it already waits on
      // something; BeginOperation's Continue releases it.
      if (control_->WaitObject() == nullptr) control_->Wait(this);
      step_ = 0;
      index_ = 0;
      return;
    }
    // A false result from Stage means only local work was done, so the loop goes on. A true result
    // means an interface operation was handed to the control, whose next idle turn comes back
    // here.
    if (Stage()) return;
  }
}

// Runs steps 0, 1, 3, 4 and 5 in order; step 4 runs for loads only, and Finish follows step 5.
// Step 2 is never set, and any step not listed finishes the operation.
bool TModuleService::Stage() {
  const bool save = operation_ == opSave;
  switch (step_) {
    case 0:
      // Taking a snapshot keeps an interface registered mid-operation from getting only half the
      // sequence.
      operationInterfaces_ = interfaces_;
      OpenProgress(save ? "Save" : "Load");
      control_->Log((save ? "Saving configuration to '" : "Loading configuration from '") + operationFile_ + "'");
      step_ = 1;
      index_ = 0;
      return false;
    case 1:  // begin transfer on every interface, then the items
      // A false result with interfaces left means that interface could not be started; the next
      // pass tries the following one.
      if (NextInterfaceOperation(doBeginTransfer)) return true;
      if (index_ < operationInterfaces_.size()) return false;
      // Runs once, after every begin transfer. Both calls reset items_ and selection_ before
      // filling them.
      save ? CollectItems() : ReadFile();
      step_ = 3;
      index_ = 0;
      return false;
    case 3:  // get every item's data, or prepare every item's load
      // An item without an interface, or whose operation cannot start, gives false, and the next
      // pass takes the following item. An abort stops taking items.
      if (!aborted_ && index_ < items_.size()) return NextItemOperation(save ? doGetItemData : doPrepareLoad);
      // A cancelled selection writes nothing: the chosen file keeps what it had.
      if (save && !cancelled_ && !aborted_) WriteFile();
      // A save skips step 4; an abort likewise writes nothing.
      step_ = save ? 5 : 4;
      index_ = 0;
      return false;
    case 4:  // load every item
      if (!aborted_ && index_ < items_.size()) return NextItemOperation(doSetItemData);
      step_ = 5;
      index_ = 0;
      return false;
    case 5:  // end transfer on every interface
      if (NextInterfaceOperation(doEndTransfer)) return true;
      if (index_ < operationInterfaces_.size()) return false;
      // Finish sets operation_ to opNone, so OperationStep's loop then parks the control.
      Finish();
      return false;
    default:
      Finish();
      return false;
  }
}

// Starts the operation on the interface at index_ and moves on; false when
// there is none left or it could not be started.
bool TModuleService::NextInterfaceOperation(int32_t operation) {
  if (index_ >= operationInterfaces_.size()) return false;
  TDataInterface& dataInterface = *operationInterfaces_[index_++];
  return RunOperation(operation, dataInterface, nullptr);
}

bool TModuleService::NextItemOperation(int32_t operation) {
  // index_ moves on before the lookup, so an item without an interface is skipped rather than
  // tried again.
  TDataItem& item = *items_[index_++];
  const std::string type = item.GetType();
  TDataInterface* dataInterface = FindInterface(type);
  if (dataInterface == nullptr) {
    DebugWarning("no data interface found for type with name '" + type + "'");
    return false;
  }
  return RunOperation(operation, *dataInterface, &item);
}

// Item, operation and execute hook are set on the shared control before Execute. The hook holds
// the interface by reference, so UnregisterDataInterface clears it. A throw is logged and counts
// as not started.
bool TModuleService::RunOperation(int32_t operation, TDataInterface& dataInterface, TDataItem* item) {
  try {
    control_->Item = item;
    control_->Operation = operation;
    control_->OnExecute = [&dataInterface](TExecuteControl& control, void*) { dataInterface.Execute(control); };
    // UnregisterDataInterface compares this pointer to tell whether the interface is the one being
    // run.
    dataInterface.Control = control_.get();
    control_->Execute();
    return true;
  } catch (const std::exception& e) {
    DebugWarning(e.what());
    return false;
  }
}

// Clears only the per-operation state. items_, selection_ and the tree lists are kept, so the
// accessors can still read them once the operation is over.
void TModuleService::Finish() {
  control_->Log(aborted_ ? "Configuration transfer aborted" : "Done");
  operation_ = opNone;
  operationInterfaces_.clear();
  fileItems_.clear();
  control_->OnExecute = nullptr;
  control_->Item = nullptr;
  if (progressWindow_ != nullptr) {
    // progressWindow_ is cleared before the close hook runs, so the destructor and Progress see no
    // window afterwards.
    ILogWindow* window = std::exchange(progressWindow_, nullptr);
    if (ConfigurationUi().CloseProgress) ConfigurationUi().CloseProgress(window);
  }
  // The provider's current client, if there is one, is told that the operation has ended.
  if (provider_->CurrentClient() != nullptr) provider_->NotifyCurrentClient(this);
}

void TModuleService::OpenProgress(const std::string& title) {
  const TConfigurationUi& ui = ConfigurationUi();
  // Without an OpenProgress hook, progressWindow_ stays null and progress text goes only to the
  // debug log. The window's abort action calls Abort.
  if (ui.OpenProgress) progressWindow_ = ui.OpenProgress(title, [this] { Abort(); });
}

void TModuleService::Progress(const std::string& text) {
  if (progressWindow_ != nullptr && ConfigurationUi().AddProgress) ConfigurationUi().AddProgress(progressWindow_, text);
  DebugInfo(text);
}

void TModuleService::ReportFailure(const std::string& text) {
  DebugError(text);
  devices::ShowMessage(text);
}

bool TModuleService::SelectInterfaces(const std::string& caption, const std::string& rootText) {
  const TConfigurationUi& ui = ConfigurationUi();
  if (!ui.Select) return true;  // no windows: as "Ok" on the dialog as it opens
  std::vector<TSelectionEntry> entries;
  // Entries follow the order of selection_; a name with no match in the snapshot gets image index
  // 0.
  for (const std::string& name : selection_) {
    const auto found = std::find_if(operationInterfaces_.begin(), operationInterfaces_.end(),
                                    [&](const TDataInterface* i) { return i->Name == name; });
    entries.push_back({name, found != operationInterfaces_.end() ? (*found)->ImageIndex : 0});
  }
  std::vector<std::string> kept;
  // Cancel returns false and leaves selection_ as it was; Ok replaces it with the names the
  // engineer kept.
  if (!ui.Select(caption, rootText, entries, kept)) return false;
  selection_ = std::move(kept);
  return true;
}

bool TModuleService::Selected(const std::string& interfaceName) const {
  return std::find(selection_.begin(), selection_.end(), interfaceName) != selection_.end();
}

// Every snapshot interface starts out selected, and unless SaveAll is used the dialog may narrow
// the list. Each selected interface fills one fresh dictionary item for each of its ItemCount
// items.
void TModuleService::CollectItems() {
  items_.clear();
  selection_.clear();
  for (TDataInterface* dataInterface : operationInterfaces_) AddDistinct(selection_, dataInterface->Name);
  if (!saveAll_ && !SelectInterfaces("Select the data to be saved.", "Save All")) {
    cancelled_ = true;
    return;
  }
  for (TDataInterface* dataInterface : operationInterfaces_) {
    if (!Selected(dataInterface->Name)) continue;
    try {
      const int count = dataInterface->ItemCount();
      for (int j = 0; j < count; ++j) {
        auto item = std::make_unique<TDataItem>();
        item->NewDict();
        // The item goes into items_ before FillItem runs. A throw ends only this interface's loop,
        // the items added so far stay, and the other interfaces still run.
        TDataItem& filled = *items_.emplace_back(std::move(item));
        dataInterface->FillItem(j, filled);
      }
    } catch (const std::exception& e) {
      DebugWarning(e.what());
    }
  }
}

void TModuleService::WriteFile() {
  try {
    // The layout is a root with an Info dictionary, holding Type and Version, and an Items array
    // with each item's dictionary in the order of items_.
    TSLRef<TSLDictionary> root(new TSLDictionary(false));
    auto* info = new TSLDictionary(false);
    root->SetObjWithName("Info", info);
    info->SetObjWithName("Type", new TSLString(false, kFileType));
    info->SetObjWithName("Version", new TSLLongint(false, kFileVersion));
    auto* array = new TSLArray(false);
    root->SetObjWithName("Items", array);
    array->Reserve(static_cast<int>(items_.size()));
    // Setting the object at index GetCount places it after the last entry.
    for (const auto& item : items_) array->SetObjAtIndex(array->GetCount(), item->Dict());
    // The storage object is created under operationFile_ and written. Any throw is reported both
    // to the engineer and to the log.
    TSLRef<TSLStorageObject> stored = Storage().CreateObject(operationFile_);
    stored->SetData(root.get());
    stored->Write();
    control_->Log("Configuration saved");
  } catch (const std::exception& e) {
    ReportFailure("couldn't save file '" + operationFile_ + "' (" + e.what() + ")");
  }
}

void TModuleService::ReadFile() {
  items_.clear();
  selection_.clear();
  fileTrees_.clear();
  matchedTrees_.clear();
  fileItems_.clear();
  try {
    TSLRef<TSLStorageObject> stored = Storage().GetObject(operationFile_);
    auto* root = dynamic_cast<TSLDictionary*>(stored->GetData());
    if (root == nullptr) throw Exception("not a configuration file");
    auto* array = devconfig::Entry<TSLArray>(root, "Items");
    if (array == nullptr) throw Exception("no item list");
    // Every item is checked before any is taken: a broken file loads nothing.
    for (int i = 0; i < array->GetCount(); ++i) {
      auto* dict = dynamic_cast<TSLDictionary*>(array->GetObjAtIndex(i));
      auto* info = devconfig::Entry<TSLDictionary>(dict, "Info");
      const std::string type = devconfig::Text(info, "Type");
      if (type.empty()) throw Exception("item " + std::to_string(i + 1) + " has no type");
      // Each Parameters item adds its tree name to fileTrees_ once, for CheckTrees.
      if (type == "Parameters") {
        const std::string tree = devconfig::Text(devconfig::Entry<TSLDictionary>(dict, "ParameterTreeData"), "TreeName");
        if (!tree.empty()) AddDistinct(fileTrees_, tree);
      }
      // Items whose type has no interface still go into fileItems_, with only a warning; the
      // second pass skips them.
      if (TDataInterface* dataInterface = FindInterface(type))
        AddDistinct(selection_, dataInterface->Name);
      else
        DebugWarning("no data interface found for type with name '" + type + "'");
      fileItems_.emplace_back(dict);
    }
    // An incompatible tree refuses the whole file: items_ stays empty, so the later steps have no
    // items to handle.
    if (!CheckTrees()) return;
    if (!loadAll_ && !SelectInterfaces("Select the data to be imported.", "Import All")) {
      cancelled_ = true;
      return;
    }
    // The controller state is asked once, before the second pass.
    const bool running = ControllerRunning();
    for (const auto& dict : fileItems_) {
      TDataInterface* dataInterface = FindInterface(devconfig::Text(devconfig::Entry<TSLDictionary>(dict.get(), "Info"), "Type"));
      if (dataInterface == nullptr || !Selected(dataInterface->Name)) continue;
      // Any selected Parameters item found while the controller runs drops every item already
      // taken.
      if (running && devconfig::Text(devconfig::Entry<TSLDictionary>(dict.get(), "Info"), "Type") == "Parameters") {
        // Nothing half-imported: the engineer stops the drive and loads again.
        devices::ShowMessage("Stop the controller before importing a parameters configuration!");
        items_.clear();
        return;
      }
      // The data item is built from the file's own dictionary.
      items_.push_back(std::make_unique<TDataItem>(dict.get()));
    }
  } catch (const std::exception& e) {
    items_.clear();
    ReportFailure("couldn't load file '" + operationFile_ + "' (" + e.what() + ")");
  }
  // Cleared on every path that reaches here; the early returns leave fileItems_ for Finish to
  // clear.
  fileItems_.clear();
}

// A file tree matches when the compatibility check with ignoreSubVersion_ accepts it against any
// module's full name. Example: with trees A and B where only A matches, matchedTrees_ is {A}, the
// counts 2 and 1 differ, and the refusal lists both sides.
bool TModuleService::CheckTrees() {
  for (const std::string& tree : fileTrees_) {
    const bool found = std::any_of(modules_.begin(), modules_.end(), [&](const auto& module) {
      return TModuleItem::IsCompatible(tree, module->FullName, ignoreSubVersion_);
    });
    if (found) matchedTrees_.push_back(tree);
  }
  if (matchedTrees_.size() == fileTrees_.size()) return true;
  std::string text =
      "The parameter trees in the configuration files are not compatible with the parameter trees into the "
      "controller!\rThis configuration cannot be imported!\r\rController trees: \r\r";
  for (const auto& module : modules_) text += module->FullName + "\r";
  text += "\rConfiguration trees: \r\r";
  for (const std::string& tree : fileTrees_) text += tree + "\r";
  devices::ShowMessage(text);
  return false;
}

bool TModuleService::ControllerRunning() const {
  // No status service, or one of another class, counts as not running, so a load is not held up
  // then.
  if (!Device().HasService(TStatusService::kServiceName)) return false;
  const auto* status = dynamic_cast<const TStatusService*>(&Device().GetService(TStatusService::kServiceName));
  return status != nullptr && status->IsRunning();
}
