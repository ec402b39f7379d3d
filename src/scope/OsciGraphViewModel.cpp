/*
 * Drives a recording setting's graph window without its widgets. Execute checks an action against
 * Enabled and ClientAlive, runs it, and turns a raised std::exception into OnError. Provider
 * broadcasts and the setting's callbacks reach the window only through Changed (redraw the plot)
 * and StateChanged (button, hint, status). Any path that calls a form callback may run the event
 * loop. Such a path copies the callback first and checks self_ and ClientAlive again before
 * touching the setting. A start may first compare the chosen variables with the variable service
 * and open the settings dialog.
 */
#include "scope/OsciGraphViewModel.h"

#include <algorithm>
#include <exception>

#include "app/print/PrintDocument.h"
#include "app/registry/ProgramRegistry.h"
#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/ProviderUpdate.h"
#include "devices/modules/StatusService.h"
#include "platform/AsciiText.h"
#include "runtime/Exception.h"
#include "scope/OsciClient.h"
#include "scope/OsciFit.h"
#include "scope/OsciManager.h"
#include "scope/OsciPrintout.h"
#include "scope/OsciService.h"
#include "scope/OsciVarSources.h"
#include "script/SLDictionary.h"
#include "script/StorageManager.h"
#include "script/StoragePath.h"
#include "variables/DirItem.h"
#include "variables/VariableService.h"

namespace {

bool EndsWithCsv(const std::string& name) {
  // The size check keeps substr in range: a name shorter than four characters is never treated as
  // CSV.
  return name.size() >= 4 && platform::AsciiEquals(std::string_view(name).substr(name.size() - 4), ".csv");
}

}  // namespace

// The variable and status clients connect only when the service has those services; otherwise
// checkNeeded_ stays true and the button depends on Busy alone.
TOsciGraphViewModel::TOsciGraphViewModel(TOsciService& service, TOsciClient& client)
    : service_(service), client_(client) {
  osciClient_.OnUpdate = [this](TServiceClient&) {
    // A setting removed while the tree still holds its view is not drawn.
    if (!ClientAlive()) return;
    // Redrawing reloads every sample: only for a change of the settings
    // themselves. An upload, an edit, an import or a fit redraws on its own.
    if ((service_.Changes() & TOsciService::ocChanged) != 0) Changed();
    StateChanged();
  };
  osciClient_.Connect(service.Provider());
  if (TVariableService* variables = service.Variables()) {
    // A broadcast only marks the check; the comparison itself waits for the next start, so many
    // broadcasts cost one comparison.
    variableClient_.OnUpdate = [this](TServiceClient&) { checkNeeded_ = true; };
    variableClient_.Connect(variables->Provider());
  }
  if (TStatusService* status = service.Status()) {
    statusClient_.OnUpdate = [this](TServiceClient&) { StateChanged(); };
    statusClient_.Connect(status->Provider());
  }
  // The setting holds a single set of callbacks: these replace any earlier view's, and the
  // destructor clears them.
  client_.OnChange = [this](TOsciClient&) { StateChanged(); };
  client_.OnStatus = [this](TOsciClient&, const std::string& text) {
    status_ = text;
    StateChanged();
  };
  client_.OnRunEvent = [this](TOsciClient&, uint8_t event) {
    // Only an upload brings new samples to draw; every event may change the button or the status.
    if (event == TOsciClient::reUploaded) Changed();
    StateChanged();
  };
}

TOsciGraphViewModel::~TOsciGraphViewModel() {
  // Disconnecting first stops broadcasts from reaching a model being destroyed.
  statusClient_.Disconnect();
  variableClient_.Disconnect();
  osciClient_.Disconnect();
  // A setting removed while this view lived is not touched, so its callbacks are left alone.
  if (!ClientAlive()) return;
  client_.OnChange = nullptr;
  client_.OnStatus = nullptr;
  client_.OnRunEvent = nullptr;
}

// Compares addresses across the service's current settings. For example, with three settings none
// of which is client_, the result is false.
bool TOsciGraphViewModel::ClientAlive() const {
  for (int i = 0; i < service_.SettingCount(); ++i)
    if (&service_.Setting(i) == &client_) return true;
  return false;
}

void TOsciGraphViewModel::Changed() {
  if (OnChanged) OnChanged();
}

void TOsciGraphViewModel::StateChanged() {
  if (OnStateChanged) OnStateChanged();
}

void TOsciGraphViewModel::Error(const std::string& text) {
  if (OnError) OnError(text);
}

TOsciGraphViewModel::TRunButton TOsciGraphViewModel::RunButton() const {
  if (!client_.Busy()) return TRunButton::Start;
  // For example, rsRunning in continuous mode gives Stop; a single recording, rsLastRecording or
  // waiting for the recorder gives Abort.
  if (client_.RunState() == TOsciClient::rsRunning && client_.Effective.AcqMode == amContinuous)
    return TRunButton::Stop;
  return TRunButton::Abort;
}

std::string TOsciGraphViewModel::RunHint() const {
  switch (RunButton()) {
    case TRunButton::Start:
      return "Start";
    case TRunButton::Stop:
      return "Stop";
    case TRunButton::Abort:
      return "Abort";
  }
  // Reached only for a value outside the enum.
  return {};
}

// The last status text is kept while idle but not shown.
std::string TOsciGraphViewModel::StatusText() const { return client_.Busy() ? status_ : std::string("Ready"); }

bool TOsciGraphViewModel::Enabled(TOsciGraphAction action) const {
  switch (action) {
    case TOsciGraphAction::Run: {
      // A recording under way can always be ended, whatever the drive says.
      if (client_.Busy()) return true;
      const TStatusService* status = service_.Status();
      // Starting needs a connection, a status service and the drive's kCanControl bit.
      return client_.Connected() && status != nullptr && (status->Status() & TStatusService::kCanControl) != 0;
    }
    case TOsciGraphAction::FitView:
    case TOsciGraphAction::Export:
      return client_.HasData;
    case TOsciGraphAction::Import:
      // Loading replaces the channels, so it is refused while a recording is under way or waiting.
      return !client_.Busy();
    case TOsciGraphAction::Settings:
    case TOsciGraphAction::DisplaySettings:
    case TOsciGraphAction::Print:
      return true;
  }
  return false;
}

void TOsciGraphViewModel::Execute(TOsciGraphAction action) {
  // Enabled is checked again here: the form or a test may call Execute for any action.
  if (!ClientAlive() || !Enabled(action)) return;
  try {
    switch (action) {
      case TOsciGraphAction::Run:
        return Run();
      case TOsciGraphAction::FitView:
        return Fit();
      case TOsciGraphAction::Export:
        return Export();
      case TOsciGraphAction::Import:
        return Import();
      case TOsciGraphAction::Settings:
        Edit(kRecordingPages);
        return;
      case TOsciGraphAction::DisplaySettings:
        Edit(kDisplayPages);
        return;
      case TOsciGraphAction::Print:
        return Print();
    }
  } catch (const std::exception& e) {
    Error(e.what());
  }
}

// --- Recording.

void TOsciGraphViewModel::Run() {
  // The weak copy expires if the model is destroyed while a dialog runs during Start; StateChanged
  // is then skipped.
  const std::weak_ptr<TOsciGraphViewModel*> alive = self_;
  switch (RunButton()) {
    case TRunButton::Start:
      Start();
      break;
    case TRunButton::Stop:
      client_.StopRecording();
      break;
    case TRunButton::Abort:
      client_.AbortRecording();
      break;
  }
  if (!alive.expired()) StateChanged();
}

void TOsciGraphViewModel::Start() {
  const std::weak_ptr<TOsciGraphViewModel*> alive = self_;
  if (!CheckBeforeStart() || alive.expired()) return;
  client_.StartRecording();
}

bool TOsciGraphViewModel::CheckBeforeStart() {
  const auto on = [](const TChannelSettings& channel) { return channel.ChannelOn; };
  // For example, with every user channel off, the error is shown and nothing starts.
  if (std::none_of(client_.User.Channels.begin(), client_.User.Channels.end(), on)) {
    Error(kNoChannel);
    return false;
  }
  // Once Ignore has been answered, it holds for every later start with this model.
  if (!checkNeeded_ || ignoreChanges_) return true;
  if (!VariablesDiffer()) {
    checkNeeded_ = false;
    return true;
  }
  const std::weak_ptr<TOsciGraphViewModel*> alive = self_;
  // Without an AskVariablesChanged callback, the answer is Ignore. The callback is copied so the
  // form may replace it during the dialog.
  const auto ask = AskVariablesChanged;
  const TAnswer answer = ask ? ask(kVariablesChanged) : TAnswer::Ignore;
  if (alive.expired()) return false;
  if (answer == TAnswer::Ignore) {
    ignoreChanges_ = true;
    return true;
  }
  // Cancelled in the dialog: the question comes again at the next start.
  if (!Edit(kRecordingPages)) return false;
  // Settings confirmed with OK count as matching the current variables.
  checkNeeded_ = false;
  return true;
}

// A chosen variable that no longer yields a source counts as differing. A trigger is skipped when
// there is no variable service or its directory is gone.
bool TOsciGraphViewModel::VariablesDiffer() const {
  const TVariableService* variables = service_.Variables();
  for (const TChannelSettings& channel : client_.User.Channels) {
    if (channel.VarName.empty()) continue;  // no variable chosen
    const std::optional<TVarSource> now = CurrentSource(variables, channel);
    if (!now || !SameVariable(*now, channel)) return true;
  }
  for (const TTriggerSettings& trigger : client_.User.Triggers) {
    if (trigger.VarName.empty() || variables == nullptr || variables->FindDir(trigger.DirName) == nullptr) continue;
    const std::optional<TVarSource> now = CurrentSource(variables, trigger);
    if (!now || !SameVariable(*now, trigger)) return true;
  }
  return false;
}

// --- Settings and display.

bool TOsciGraphViewModel::Edit(uint8_t pages) {
  // The dialog edits copies: nothing in the setting changes unless the dialog returns OK.
  TGeneralSettings general = client_.User;
  TDisplaySettings display = client_.Display;
  const std::weak_ptr<TOsciGraphViewModel*> alive = self_;
  const auto edit = EditSettings;
  if (!edit || !edit(general, display, pages) || alive.expired()) return false;
  // The setting may have been removed while the dialog was open.
  if (!ClientAlive()) return false;
  {
    // Both settings change within one provider update.
    TProviderUpdate lock(service_.Provider());
    client_.User = std::move(general);
    client_.Display = display;
  }
  Changed();
  return true;
}

void TOsciGraphViewModel::Fit() {
  // An enabled channel of a type without values raises here, and the display stays as it was;
  // Execute reports the error.
  FitDisplay(client_.Effective, client_.Channels, client_.FirstSampleTime, client_.Display);
  Changed();
}

// --- Files.

void TOsciGraphViewModel::Export() {
  const std::weak_ptr<TOsciGraphViewModel*> alive = self_;
  const auto ask = AskFile;
  const std::optional<std::string> file = ask ? ask(kExportFilter, kExportExt, true) : std::nullopt;
  if (alive.expired() || !file || !ClientAlive()) return;
  // For example, "run.csv" is written as CSV text, while "run.tvo" or any other name is written as
  // the recording's dictionary through the storage manager.
  if (EndsWithCsv(*file)) return storagepath::WriteFileReplacing(*file, client_.Csv(), "Export Data");
  TStorageManager& storage = service_.Device().Manager().Registry().Storage();
  TSLRef<TSLStorageObject> stored = storage.CreateObject("file://" + *file);
  stored->SetData(client_.SaveRecording().get());
  stored->Write();
}

void TOsciGraphViewModel::Import() {
  const std::weak_ptr<TOsciGraphViewModel*> alive = self_;
  const auto ask = AskFile;
  const std::optional<std::string> file = ask ? ask(kImportFilter, kExportExt, false) : std::nullopt;
  if (alive.expired() || !file || !ClientAlive()) return;
  // A recording started while the dialog was open keeps its data.
  if (client_.Busy()) return Error("'" + client_.Name + "' is recording: the file was not imported.");
  try {
    TStorageManager& storage = service_.Device().Manager().Registry().Storage();
    TSLRef<TSLStorageObject> stored = storage.GetObject("file://" + *file);
    auto* data = dynamic_cast<TSLNamedCollection*>(stored->GetData());
    // A file whose content is not a named collection is refused before anything is loaded.
    if (data == nullptr) throw Exception("not an oscilloscope data file");
    // The update lasts until the end of the try block, so the whole load happens in one update.
    TProviderUpdate lock(service_.Provider());
    client_.LoadRecording(*data);
  } catch (const std::exception& e) {
    // For example: "couldn't import 'a.tvo' (not an oscilloscope data file)". On failure, Changed
    // and StateChanged are not called.
    throw Exception("couldn't import '" + *file + "' (" + e.what() + ")");
  }
  Changed();
  StateChanged();
}

// --- Printing.

const TBaseUnit* TOsciGraphViewModel::TimeUnits() const {
  const TOsciManager* manager = service_.Manager();
  // Without a manager or its TimeUnits callback, the result is nullptr and times show in seconds.
  return manager != nullptr && manager->TimeUnits ? manager->TimeUnits() : nullptr;
}

TPrintDocument TOsciGraphViewModel::Printout() const {
  // Once there is data, the printout shows the settings it was recorded with; before that, the
  // user's.
  const TGeneralSettings& settings = client_.HasData ? client_.Effective : client_.User;
  return ComposeOsciPrintout(DevicePrintTitle(service_.Device().Name()), settings, client_.Display, TimeUnits(),
                             AddPlot);
}

void TOsciGraphViewModel::Print() {
  const std::weak_ptr<TOsciGraphViewModel*> alive = self_;
  const auto choose = ChoosePrinter;
  std::unique_ptr<IPrintTarget> target = choose ? choose() : nullptr;
  // The printout is built only after the printer dialog closes, so it reflects the setting as it
  // is then.
  if (alive.expired() || !target || !ClientAlive()) return;
  target->Print(Printout());
}
