/*
 * Starts and stops the oscilloscope service against its sibling services, keeps the recording
 * settings and takes the requests of their clients. Startup runs in two phases: from ssStopped it
 * looks up the five services it needs and moves to ssStarting, and later calls wait until all five
 * have started, then register the data interface, make the talk actor and block reader, add the
 * model node and start a task that runs Step whenever Wake sets signal_. settings_ and
 * settingItems_ stay index-aligned, one model item (or nullptr) per setting. Each setting change
 * ORs a bit into changes_, which the provider's update handler clears with every setting's NewData
 * flag.
 */
#include "scope/OsciService.h"

#include <exception>

#include "app/log/DebugLog.h"
#include "app/model/ModelItem.h"
#include "app/model/ModelManager.h"
#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/DeviceMessages.h"
#include "devices/modules/ModuleService.h"
#include "devices/modules/StatusService.h"
#include "platform/UniqueName.h"
#include "runtime/Exception.h"
#include "scope/OsciClient.h"
#include "scope/OsciDataInterface.h"
#include "scope/OsciManager.h"
#include "scope/RecorderCommands.h"
#include "script/SLDictionary.h"
#include "talk/BlockReader.h"
#include "talk/TalkActor.h"
#include "talk/TalkClient.h"
#include "talk/TalkPatterns.h"
#include "talk/TalkService.h"
#include "units/UnitService.h"
#include "variables/VariableService.h"

// A null manager falls back to the program's manager; the code below still tests manager_ for null
// before each use.
TOsciService::TOsciService(TDevice& device, TSLDictionary* config, TOsciManager* manager)
    : TDeviceService(device, config),
      manager_(manager != nullptr ? manager : ProgramOsciManager()),
      provider_(device.Manager().Scheduler(), this) {
  // After each provider update the change bits and every setting's NewData flag start over, so the
  // next update reports only what changed since.
  provider_.OnUpdate = [this](TServiceProvider&) {
    changes_ = 0;
    for (const auto& setting : settings_) setting->NewData = false;
  };
  dataInterface_ = std::make_unique<TOsciDataInterface>(*this);
  // The listener takes only frames of the recorder's event command and passes them to OnEvent.
  listener_.Command = recorder::kEvent;
  listener_.OnFrame = [this](std::string_view frame, uint32_t) { OnEvent(frame); };
}

TOsciService::~TOsciService() {
  ReleaseLock();
  task_.reset();
  listener_.Detach();
  // The data interface is unregistered only if the device still has a module service and it is the
  // same object this service registered with.
  if (modules_ != nullptr && Device().HasService(TModuleService::kServiceName) &&
      &Device().GetService(TModuleService::kServiceName) == modules_)
    modules_->UnregisterDataInterface(*dataInterface_);
  current_ = nullptr;
  settings_.clear();
  reader_.reset();
  actor_.reset();
  provider_.DisconnectAll();
  if (item_ != nullptr) item_->Release();
}

// --- Start and stop.

void TOsciService::Startup(bool& wait) {
  // Phase one runs once per start: any missing service or one of the wrong class ends in ssError
  // with a logged reason.
  if (State() == ssStopped) {
    for (const auto& [name, what] : {std::pair{"TalkService", "talk service"}, {"StatusService", "status service"},
                                     {"VariableService", "variable service"}, {"ModuleService", "module service"},
                                     {"UnitService", "unit service"}}) {
      if (!Device().HasService(name)) {
        DebugError(std::string("couldn't start oscilloscope service: ") + what + " does not exist");
        SetState(ssError);
        return;
      }
    }
    talk_ = dynamic_cast<TBasicTalkService*>(&Device().GetService("TalkService"));
    status_ = dynamic_cast<TStatusService*>(&Device().GetService("StatusService"));
    variables_ = dynamic_cast<TVariableService*>(&Device().GetService("VariableService"));
    modules_ = dynamic_cast<TModuleService*>(&Device().GetService("ModuleService"));
    units_ = dynamic_cast<TUnitService*>(&Device().GetService("UnitService"));
    if (!talk_ || !status_ || !variables_ || !modules_ || !units_) {
      DebugError("couldn't start oscilloscope service: a service of another kind");
      SetState(ssError);
      return;
    }
    SetState(ssStarting);
  }
  // Phase two returns until every needed service is ssStarted; starting_ keeps later calls from
  // building the actor, reader and task twice.
  if (State() != ssStarting || starting_) return;
  for (const TDeviceService* service : std::initializer_list<const TDeviceService*>{talk_, status_, variables_, modules_, units_})
    if (service->State() != ssStarted) return;
  try {
    modules_->RegisterDataInterface(*dataInterface_);
    actor_ = std::make_unique<TPooledActor>(&talk_->Client(), ClassName(), [this] { Answered(); });
    reader_ = std::make_unique<TBlockReader>(&talk_->Client());
    reader_->OnDone = [this](TBlockReader&) { ChannelUploaded(); };
  } catch (const std::exception& e) {
    DebugError(std::string("couldn't start oscilloscope service: ") + e.what());
    SetState(ssError);
    return;
  }
  item_ = &AddServiceItem("Oscilloscope", TModelData(this), kImageIndex);
  if (manager_ != nullptr) item_->SetViewFactory(manager_->ItemsViewFactory);
  starting_ = true;
  // The task's first step opens the recorder.
  protocol_ = psOpen;
  task_ = MakeTask(Device().Manager().Scheduler());
  task_->OnExecute = [this](TMxTask& task) {
    // The signal is cleared before Step, so a Wake raised during Step makes the task run Step
    // again instead of being lost.
    if (signal_.State()) {
      signal_.SetState(false);
      Step();
    }
    task.WaitFor(signal_, kMxInfinite);
  };
  task_->Start();
  Wake();
  wait = true;  // the recorder's description first
}

void TOsciService::ShutDown(bool&) {
  ReleaseLock();
  task_.reset();
  listener_.Detach();
  // A command or an upload under way goes with its actor.
  reader_.reset();
  actor_.reset();
  sent_ = false;
  starting_ = false;
  // The current client is detached before its event fires, so it sees itself idle with no data and
  // no longer owned.
  if (current_ != nullptr) {
    TOsciClient* client = current_;
    current_ = nullptr;
    client->runState_ = TOsciClient::rsIdle;
    client->RunEvent(TOsciClient::reNoData);
  }
  if (modules_ != nullptr) modules_->UnregisterDataInterface(*dataInterface_);
  modules_ = nullptr;
  if (item_ != nullptr) {
    TModelUpdate update(item_->Manager());
    item_->Release();
    item_ = nullptr;
    // The item list keeps its length, filled with nullptr, so it still lines up with settings_.
    settingItems_.assign(settingItems_.size(), nullptr);
  }
  protocol_ = psIdle;
  SetState(ssStopped);
}

void TOsciService::Kill() { SetState(ssStopped); }

// --- Recording settings.

TOsciClient& TOsciService::AddSetting(const std::string& name, const TSLDictionary* settings) {
  // The candidate name is taken only if no setting already has it.
  const std::string unique =
      platform::UniqueName(name, [this](const std::string& candidate) { return IndexOfSetting(candidate) >= 0; });
  auto client = std::make_unique<TOsciClient>(unique);
  if (manager_ != nullptr) {
    client->User = manager_->DefaultGeneral;
    client->Display = manager_->DefaultDisplay;
  }
  client->User.Name = unique;
  if (settings != nullptr) {
    try {
      if (settings->NameExists("GeneralSettings"))
        if (auto* general = dynamic_cast<TSLDictionary*>(settings->GetObjWithName("GeneralSettings")))
          client->User.Load(*general);
      if (settings->NameExists("DisplaySettings"))
        if (auto* display = dynamic_cast<TSLDictionary*>(settings->GetObjWithName("DisplaySettings")))
          client->Display.Load(*display);
    } catch (const std::exception& e) {
      devices::ShowMessage(e.what());
      client->User = manager_ != nullptr ? manager_->DefaultGeneral : TGeneralSettings{};
      client->User.Name = unique;
    }
  }
  TOsciClient& added = *client;
  settings_.push_back(std::move(client));
  TModelItem* item = nullptr;
  if (item_ != nullptr) {
    TModelUpdate update(item_->Manager());
    item = &item_->Manager().CreateItem(TModelData(&added));
    item->SetCaption(unique);
    item->SetImageIndex(kImageIndex);
    if (manager_ != nullptr) item->SetViewFactory(manager_->GraphViewFactory);
    item_->AddChild(*item);
  }
  // A null item is pushed too while the service has no node, so indexes keep matching settings_.
  settingItems_.push_back(item);
  added.Connect(*this);
  changes_ |= ocAdded;
  return added;
}

void TOsciService::RemoveSetting(int index) {
  // Setting throws on a bad index before anything changes; the client is let go, its waiting
  // request cancelled and disconnected before its item and entries are removed.
  TOsciClient& client = Setting(index);
  if (current_ == &client) ClientRelease(client);
  if (client.waiting_) {
    // Its task goes with it: the queue must not pick it any more.
    client.requested_ = false;
    client.waiting_ = false;
    client.RunEvent(TOsciClient::reNoData);
  }
  if (client.Connected()) client.Disconnect();
  if (TModelItem* item = settingItems_[static_cast<size_t>(index)]) {
    TModelUpdate update(item->Manager());
    item->Release();
  }
  settingItems_.erase(settingItems_.begin() + index);
  settings_.erase(settings_.begin() + index);
  changes_ |= ocRemoved;
}

void TOsciService::RenameSetting(const std::string& name, int index) {
  TOsciClient& client = Setting(index);
  client.Name = name;
  client.User.Name = name;
  if (TModelItem* item = settingItems_[static_cast<size_t>(index)]) item->SetCaption(name);
  changes_ |= ocChanged;
}

// Returns the first setting with that exact name, or -1.
int TOsciService::IndexOfSetting(std::string_view name) const {
  for (size_t i = 0; i < settings_.size(); ++i)
    if (settings_[i]->Name == name) return static_cast<int>(i);
  return -1;
}

TOsciClient& TOsciService::Setting(int index) const {
  if (index < 0 || index >= SettingCount())
    throw Exception(std::string(ClassName()) + ".Setting: index (" + std::to_string(index) + ") out of bounds");
  return *settings_[static_cast<size_t>(index)];
}

TModelItem* TOsciService::SettingItem(int index) const {
  // Called only for its bounds check.
  Setting(index);
  return settingItems_[static_cast<size_t>(index)];
}

// --- Clients.

void TOsciService::ClientConnect(TOsciClient& client) {
  // Refuses when another connected setting has the same name or this client is already connected;
  // otherwise it changes nothing.
  for (const auto& setting : settings_)
    if (setting.get() != &client && setting->Connected() && setting->Name == client.Name)
      throw Exception(std::string(ClassName()) + ".ClientConnect: already connected");
  if (client.Connected()) throw Exception(std::string(ClassName()) + ".ClientConnect: already connected");
}

void TOsciService::ClientDisconnect(TOsciClient& client) {
  if (!client.Connected()) throw Exception(std::string(ClassName()) + ".ClientDisconnect: not connected");
  if (current_ == &client) throw Exception(std::string(ClassName()) + ".ClientDisconnect: is current client");
}

void TOsciService::ClientRelease(TOsciClient& client) {
  if (current_ != &client) throw Exception(std::string(ClassName()) + ".ClientRelease: not current client");
  // Read before the run state is reset below.
  const bool recording = client.runState_ != TOsciClient::rsIdle;
  client.signal_.SetState(false);
  current_ = nullptr;
  if (recording) {
    // What is under way belongs to nobody now: it ends after the exchange
    // out, an armed drive is stopped, and the views are let go at once.
    client.runState_ = TOsciClient::rsIdle;
    client.RunEvent(TOsciClient::reNoData);
    ReleaseLock();
    StopRecorder();
  }
  Wake();
  // Its windows learn that the recorder is free again.
  if (client.OnChange) client.OnChange(client);
}

void TOsciService::ClientRequested() {
  // The task is woken only when no protocol is running.
  if (protocol_ == psIdle) Wake();
}

void TOsciService::StartRecorder() {
  // Each start clears the previous recording's flags before the prepare step runs.
  stopRequested_ = false;
  samplingStarted_ = false;
  endBeforeArmAnswer_ = false;
  protocol_ = psPrepare;
  Wake();
}

void TOsciService::StopRecorder() {
  continuous_ = false;
  // With nothing running and no command out, a stop protocol starts at once; otherwise the running
  // protocol is left to see stopRequested_.
  if (protocol_ == psIdle && !sent_) {
    protocol_ = psStop;
    Wake();
  } else {
    stopRequested_ = true;
  }
}

void TOsciService::StatusToClient(const std::string& text) {
  if (current_ != nullptr) current_->Status(text);
}

void TOsciService::ReleaseLock() {
  // The provider's update is ended only once per lock taken.
  if (!lockHeld_) return;
  lockHeld_ = false;
  provider_.EndOfUpdate();
}
