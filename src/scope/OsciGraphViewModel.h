#pragma once
// What a recording setting's graph window does, without its window: the
// one button that starts, stops or aborts a recording, the status panel,
// fitting the view, exporting, importing and printing a recording, and the
// settings dialog on OK. The window layer paints the plot from the
// setting's channels and display settings and answers the dialogs through
// the callbacks below; tests answer them directly.
//
// The model is a client of the oscilloscope service's provider (every
// update broadcast redraws), of the variable service's (a broadcast means
// the channels' variables may have moved: the next start compares them
// again) and of the status service's (the drive's status word enables the
// button). GUI thread (the main scheduler's) only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/print/PrintDocument.h"
#include "devices/ServiceProvider.h"
#include "scope/OsciSettings.h"
#include "scope/OsciSettingsEditor.h"

class IPrintTarget;
class TBaseUnit;
class TOsciClient;
class TOsciService;

enum class TOsciGraphAction : uint8_t { Run, FitView, Export, Import, Settings, DisplaySettings, Print };
constexpr int kOsciGraphActions = static_cast<int>(TOsciGraphAction::Print) + 1;

class TOsciGraphViewModel {
 public:
  static constexpr const char* kExportFilter = "Osci data files(*.tvo)|*.tvo|Osci data files(*.csv)|*.csv";
  static constexpr const char* kExportExt = ".tvo";
  static constexpr const char* kImportFilter = "Osci data files(*.tvo)|*.tvo";
  static constexpr const char* kNoChannel = "No channel selected!";
  static constexpr const char* kVariablesChanged =
      "Variables in the oscilloscope settings are changed.\r\nDo you want to change settings?";

  enum class TRunButton : uint8_t { Start, Stop, Abort };
  enum class TAnswer : uint8_t { Yes, Ignore };

  TOsciGraphViewModel(TOsciService& service, TOsciClient& client);
  ~TOsciGraphViewModel();
  TOsciGraphViewModel(const TOsciGraphViewModel&) = delete;
  TOsciGraphViewModel& operator=(const TOsciGraphViewModel&) = delete;

  TOsciClient& Client() const { return client_; }
  TOsciService& Service() const { return service_; }

  // The one button: Start while the setting is idle, Stop while it records
  // continuously, Abort while it waits for the recorder, records once or
  // ends its last recording. Its hint is its caption.
  TRunButton RunButton() const;
  std::string RunHint() const;
  // "Ready" while idle, else the setting's last status text.
  std::string StatusText() const;

  bool Enabled(TOsciGraphAction action) const;
  // An action that is not enabled does nothing; what fails goes to OnError.
  void Execute(TOsciGraphAction action);

  // Whether the next start compares the channels with their variables.
  bool CheckNeeded() const { return checkNeeded_; }
  bool IgnoreChanges() const { return ignoreChanges_; }

  // The time unit and its display units the recording's times are shown
  // in; nullptr shows seconds.
  const TBaseUnit* TimeUnits() const;

  // The printout as it would be printed now (the plot from AddPlot).
  TPrintDocument Printout() const;

  // The plot must be drawn again: new data, new display settings.
  std::function<void()> OnChanged;
  // The button, its hint, the actions' enabling or the status text changed.
  std::function<void()> OnStateChanged;
  // A message box.
  std::function<void(const std::string& text)> OnError;
  // A file to save or open with the program's filter form; nullopt when
  // cancelled.
  std::function<std::optional<std::string>(const std::string& filter, const std::string& defaultExt, bool save)>
      AskFile;
  // The question whether to change the settings after the variables moved.
  std::function<TAnswer(const std::string& text)> AskVariablesChanged;
  // The settings dialog (caption kOsciSettingsCaption) on the given pages; true
  // on OK with the edited settings in general and display.
  TOsciSettingsEditor EditSettings;
  // The printer (print dialog); nullptr when cancelled.
  std::function<std::unique_ptr<IPrintTarget>()> ChoosePrinter;
  // Adds the plot to a printout, in its place before the summary.
  std::function<void(TPrintDocument& document)> AddPlot;

 private:
  void Run();
  void Start();
  // The pre-start check; false when the recording must not start.
  bool CheckBeforeStart();
  bool VariablesDiffer() const;
  bool Edit(uint8_t pages);
  void Fit();
  void Export();
  void Import();
  void Print();
  void Changed();
  void StateChanged();
  void Error(const std::string& text);
  // The client still exists: a setting removed under the view goes first.
  bool ClientAlive() const;

  TOsciService& service_;
  TOsciClient& client_;
  TServiceClient osciClient_;
  TServiceClient variableClient_;
  TServiceClient statusClient_;
  std::string status_;
  bool checkNeeded_ = true;
  bool ignoreChanges_ = false;
  // Dialogs run the event loop: the model may go meanwhile.
  std::shared_ptr<TOsciGraphViewModel*> self_ = std::make_shared<TOsciGraphViewModel*>(this);
};
