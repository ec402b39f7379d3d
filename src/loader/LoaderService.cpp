/*
 * Runs loader clients one at a time on the service's own scheduler task. Clients connect and then
 * ask to execute. The task's Work loop takes the first requesting client in connection order,
 * calls its callback, hands the command it set to the selected plugin, and waits for the plugin
 * before calling again. Work moves through idle, calling, waiting, closing and error states; an
 * error is logged to the dialog, aborts the plugin and marks the turn failed, which the client
 * hears in OnReleased. Wake sets the signal the task waits on, so each client request or plugin
 * completion resumes the loop.
 */
#include "loader/LoaderService.h"

#include <algorithm>
#include <exception>

#include "app/log/DebugLog.h"
#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "loader/MemoryPlugins.h"
#include "loader/TalkCommandPlugin.h"
#include "runtime/Exception.h"
#include "talk/TalkService.h"

TLoaderService::TLoaderService(TDevice& device, TSLDictionary* config) : TDeviceService(device, config) {}

// The task is dropped first, so no Step runs against a service being destroyed. Each client still
// connected is marked disconnected and no longer points at this service.
TLoaderService::~TLoaderService() {
  task_.reset();
  for (TLoaderClient* client : clients_) {
    client->service_ = nullptr;
    client->state_ = TLoaderClient::csDisconnected;
  }
}

// The class name is put in front of the reason, so ".RegisterPlugin: duplicate plugin X" is raised
// as "TLoaderService.RegisterPlugin: duplicate plugin X".
void TLoaderService::Fail(const std::string& reason) const { throw Exception(std::string(ClassName()) + reason); }

// --- Start and stop.

void TLoaderService::Startup(bool&) {
  // Only a stopped service, or one still waiting for the talk service, starts; a started or failed
  // service ignores the call.
  if (State() != ssStopped && State() != ssStarting) return;
  talk_ = Device().FindService<TBasicTalkService>("TalkService");
  if (talk_ == nullptr) {
    DebugError("couldn't start loader service: talk service not found");
    SetState(ssError);
    return;
  }
  // The talk service exists but has not started yet: the state stays ssStarting, which the check
  // above lets through on a later Startup call.
  if (talk_->State() != ssStarted) {
    SetState(ssStarting);
    return;
  }
  // Emptied first, so a restart can register the same names again without failing as duplicates.
  plugins_.clear();
  plugin_ = nullptr;
  // An offline device has nothing to load into.
  if (talk_->Online()) {
    RegisterPlugin("WriteMemory", std::make_unique<TMemoryWriterPlugin>(*talk_, TMemoryWriterPlugin::wmMemory));
    RegisterPlugin("WriteFlash", std::make_unique<TMemoryWriterPlugin>(*talk_, TMemoryWriterPlugin::wmFlash));
    RegisterPlugin("ReadMemory", std::make_unique<TMemoryReaderPlugin>(*talk_));
    RegisterPlugin("TalkCommand", std::make_unique<TTalkCommandPlugin>(*talk_));
  }
  workState_ = wsIdle;
  task_ = MakeTask(Device().Manager().Scheduler());
  task_->OnExecute = [this](TMxTask& task) { Step(task); };
  // Set before the task starts, so the first Step runs Work at once.
  signal_.SetState(true);
  task_->Start();
  SetState(ssStarted);
}

void TLoaderService::ShutDown(bool&) {
  // A turn under way ends here: its client hears that it failed, and a
  // transfer still on the line goes with its plugin.
  if (current_ != nullptr) {
    // Set before the release, so the client's OnReleased hears a failed turn.
    turnFailed_ = true;
    if (dialog_) dialog_->AddLog("*** ERROR: loader service stopped ***");
    StopCurrentClient();
  }
  Kill();
}

// The task goes first, so no Step runs while plugins are destroyed; plugin_ points into plugins_
// and is cleared before the map.
void TLoaderService::Kill() {
  task_.reset();
  plugin_ = nullptr;
  plugins_.clear();
  workState_ = wsIdle;
  talk_ = nullptr;
  SetState(ssStopped);
}

// --- Plugins.

void TLoaderService::RegisterPlugin(const std::string& name, std::unique_ptr<TLoaderPlugin> plugin) {
  if (plugins_.count(name) != 0) Fail(".RegisterPlugin: duplicate plugin " + name);
  plugins_.emplace(name, std::move(plugin));
}

TLoaderPlugin* TLoaderService::FindPlugin(const std::string& name) const {
  const auto it = plugins_.find(name);
  return it == plugins_.end() ? nullptr : it->second.get();
}

void TLoaderService::SetCurrentPlugin(const std::string& name) {
  // A plugin that is open or busy cannot be replaced. A closed, idle plugin can be swapped for
  // another at any time.
  if (plugin_ != nullptr && (plugin_->IsOpen() || plugin_->IsBusy()))
    Fail(std::string(".SetCurrentPlugin: plugin ") + plugin_->ClassName() + " contains unprocessed data");
  TLoaderPlugin* plugin = FindPlugin(name);
  if (plugin == nullptr) Fail(".SetCurrentPlugin: plugin " + name + " not found");
  plugin_ = plugin;
}

// --- Clients.

void TLoaderService::ClientAction(TLoaderClient& client, uint8_t action) {
  switch (action) {
    case caConnect:
      if (client.state_ != TLoaderClient::csDisconnected) Fail(": client state error");
      // Appended, so connection order decides which requesting client StartNextClient picks first.
      clients_.push_back(&client);
      // Set before SetClientState, which only accepts clients of this service.
      client.service_ = this;
      SetClientState(client, TLoaderClient::csConnected);
      return;
    case caDisconnect: {
      if (client.state_ == TLoaderClient::csDisconnected) Fail(": client state error");
      SetClientState(client, TLoaderClient::csDisconnected);
      if (current_ == &client) {
        // The client goes in the middle of its turn: whatever its plugin
        // holds is dropped, and the next client waits until it is closed.
        current_ = nullptr;
        // An active plugin is aborted, and wsClosing waits for any block still in flight before
        // going idle. Only then does StartNextClient hand the turn to someone else.
        if (workState_ != wsIdle) {
          AbortPlugin();
          workState_ = wsClosing;
        }
        Wake();
      }
      clients_.erase(std::remove(clients_.begin(), clients_.end(), &client), clients_.end());
      client.service_ = nullptr;
      return;
    }
    case caExecute:
      // Execution needs a started service and a client that is connected but neither requesting
      // nor current already.
      if (State() != ssStarted) Fail(": service state error");
      if (client.state_ != TLoaderClient::csConnected) Fail(": client state error");
      SetClientState(client, TLoaderClient::csExecuteRequested);
      Wake();
      return;
    default:
      Fail(".ClientAction: unknown action");
  }
}

void TLoaderService::SetClientState(TLoaderClient& client, uint8_t state) {
  if (client.service_ != this) Fail(".SetClientState: client of another service");
  client.state_ = state;
}

void TLoaderService::AddClient(TLoaderClient& client) { ClientAction(client, caConnect); }

void TLoaderService::RemoveClient(TLoaderClient& client) { ClientAction(client, caDisconnect); }

void TLoaderService::RequestExecution(TLoaderClient& client, TLoaderClient::TCallback callback) {
  // The callback is stored only after the request is accepted; a failing request leaves the old
  // one in place.
  ClientAction(client, caExecute);
  client.callback_ = std::move(callback);
}

// --- The work.

void TLoaderService::Wake() { signal_.SetState(true); }

void TLoaderService::Step(TMxTask& task) {
  // Cleared before Work, not after it. A Wake during Work then leaves the signal set, and WaitFor
  // lets the next Step run at once instead of losing it.
  signal_.SetState(false);
  Work();
  task.WaitFor(signal_, kMxInfinite);
}

void TLoaderService::SetError(std::string text) {
  errorText_ = std::move(text);
  workState_ = wsError;
}

void TLoaderService::Work() {
  // A client whose data never fills a block (empty records, say) would
  // otherwise keep the main scheduler in this one step.
  constexpr int kCallsPerStep = 256;
  int calls = 0;
  for (;;) {
    // Only callback rounds are counted. After 256 of them in one step, the service sets its own
    // signal and returns, so the task yields and carries on in the next Step.
    if (workState_ == wsCalling && ++calls > kCallsPerStep) {
      Wake();
      return;
    }
    try {
      switch (workState_) {
        case wsIdle:
          // Idle with a current client means its turn has just ended, so it is released before
          // another is looked for.
          if (current_ != nullptr) StopCurrentClient();
          // No client is requesting: Work returns and waits for the next Wake.
          if (!StartNextClient()) return;
          break;
        case wsCalling:
          CallClient();
          break;
        case wsWaiting:
          if (plugin_ == nullptr) {
            SetError(kNoPlugin);
          } else if (plugin_->HasError()) {
            SetError(kPluginError);
          } else {
            // Still sending or reading: the plugin was opened with Wake as its notification, so
            // its completion resumes Work here.
            if (plugin_->IsBusy()) return;
            workState_ = wsCalling;
          }
          break;
        case wsClosing:
          if (plugin_ != nullptr) {
            if (plugin_->IsBusy()) return;
            // The last block goes out while closing: its failure must not
            // pass for a successful load.
            if (plugin_->HasError() && !turnFailed_) {
              SetError(kPluginError);
              break;
            }
            // A plugin still open at this point is closed with abort.
            if (plugin_->IsOpen()) plugin_->Close(true);
          }
          workState_ = wsIdle;
          break;
        case wsError:
          // The service's text and the plugin's own text both go to the log. The plugin is then
          // aborted, and wsClosing still waits for a busy one.
          turnFailed_ = true;
          if (dialog_) {
            dialog_->AddLog(errorText_);
            if (plugin_ != nullptr && plugin_->HasError() && !plugin_->ErrorText().empty())
              dialog_->AddLog(plugin_->ErrorText());
          }
          DebugError("loader service: " + errorText_);
          AbortPlugin();
          workState_ = wsClosing;
          break;
        default:
          workState_ = wsIdle;
      }
    } catch (const std::exception& e) {
      // A throwing callback or plugin ends the turn, not the service's task.
      if (workState_ == wsError || turnFailed_) {
        plugin_ = nullptr;
        workState_ = wsIdle;
      } else {
        // The first exception becomes the turn's error text.
        SetError(e.what());
      }
    }
  }
}

void TLoaderService::AbortPlugin() {
  // Only an open, idle plugin is closed here. A busy one is left to finish, and wsClosing waits
  // for it.
  if (plugin_ != nullptr && !plugin_->IsBusy() && plugin_->IsOpen()) plugin_->Close(true);
}

bool TLoaderService::StartNextClient() {
  // The first client in connection order with a pending request; its abort flag, the failure flag
  // and the error text are reset for the new turn.
  const auto next = std::find_if(clients_.begin(), clients_.end(), [](const TLoaderClient* c) {
    return c->state_ == TLoaderClient::csExecuteRequested;
  });
  if (next == clients_.end()) return false;
  current_ = *next;
  SetClientState(*current_, TLoaderClient::csCurrent);
  current_->AbortRequested = false;
  turnFailed_ = false;
  errorText_ = kInitialError;
  workState_ = wsCalling;
  ShowLoaderDialog();
  return true;
}

void TLoaderService::StopCurrentClient() {
  TLoaderClient* client = current_;
  if (client->state_ != TLoaderClient::csCurrent) Fail(".StopCurrentClient: client state error");
  // Still current while it hears the outcome, so that it can log it.
  if (client->OnReleased) {
    try {
      client->OnReleased(*client, turnFailed_);
    } catch (const std::exception& e) {
      DebugError(std::string("loader client ") + client->Title + ": " + e.what());
    }
  }
  // When the client disconnects in OnReleased, caDisconnect has already cleared current_ and
  // detached it, so nothing is left to do.
  if (current_ != client) return;  // it disconnected on hearing it
  current_ = nullptr;
  SetClientState(*client, TLoaderClient::csConnected);
  // From here the dialog's button closes it; ButtonPressed with no current client hides the
  // dialog.
  if (dialog_) dialog_->SetButton(TLoaderDialog::kClose);
}

void TLoaderService::ShowLoaderDialog() {
  if (current_ == nullptr) Fail(".ShowLoaderDialog: no current client");
  // The dialog is made once, on the first turn, and then reused for each client.
  if (!dialog_) {
    dialog_ = std::make_unique<TLoaderDialog>();
    dialog_->OnButton = [this] { ButtonPressed(); };
  }
  dialog_->ClearFor(current_->Title);
  dialog_->Show();
}

void TLoaderService::ButtonPressed() {
  if (current_ != nullptr)
    current_->AbortRequested = true;
  else if (dialog_)
    dialog_->Hide();
}

void TLoaderService::ExecuteLoaderCallback(TLoaderClient& client) {
  if (!client.callback_) Fail(".ExecuteLoaderCallback: not assigned");
  // The flag is cleared only while the client is still current, on both normal return and throw.
  // The exception is passed on for Work to turn into the turn's error.
  client.inCallback_ = true;
  try {
    client.callback_(client);
  } catch (...) {
    if (current_ == &client) client.inCallback_ = false;
    throw;
  }
  if (current_ == &client) client.inCallback_ = false;
}

void TLoaderService::CallClient() {
  TLoaderClient* client = current_;
  // Reset before the call, so a callback that sets no command ends the turn with kMissingAction.
  client->command_ = TLoaderClient::cmNone;
  ExecuteLoaderCallback(*client);
  if (current_ != client) return;  // it disconnected in its callback; already closing
  switch (client->command_) {
    case TLoaderClient::cmSetData:
      if (plugin_ == nullptr) {
        SetError(kNoPlugin);
        return;
      }
      // Opened on the first data of a turn; the Wake passed in resumes the task when the plugin
      // finishes a block.
      if (!plugin_->IsOpen()) plugin_->Open([this] { Wake(); });
      plugin_->PutData(client->address_, client->data_, client->last_, client->length_);
      // If the plugin neither failed nor went busy, the state stays wsCalling and the callback
      // runs again at once. These are the rounds counted against kCallsPerStep.
      if (plugin_->HasError())
        SetError(kPluginError);
      else if (plugin_->IsBusy())
        workState_ = wsWaiting;
      return;
    case TLoaderClient::cmFinish:
      // Close(false) finishes normally and may send a last block; wsClosing waits for it and
      // checks its error.
      if (plugin_ != nullptr) plugin_->Close(false);
      workState_ = wsClosing;
      return;
    case TLoaderClient::cmAbort:
      // Close(true) drops what the plugin holds.
      if (plugin_ != nullptr) plugin_->Close(true);
      workState_ = wsClosing;
      return;
    default:
      SetError(kMissingAction);
  }
}
