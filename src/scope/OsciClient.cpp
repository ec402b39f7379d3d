/*
 * Keeps one user's oscilloscope settings and recorded channels, and drives a recording through a
 * shared oscilloscope service. Connect registers with the service and, when the service reports it
 * can be controlled, Complete sizes the settings to it. StartRecording queues a request and sets
 * waiting_; the client's task runs Woken whenever signal_ is set, which starts the recorder once
 * this client is current, or reports reNoData after an abort. Apply derives Effective and the
 * per-channel scaling from User, and LoadRecording and SaveRecording move both through files.
 */
#include "scope/OsciClient.h"

#include <algorithm>
#include <exception>

#include "app/log/DebugLog.h"
#include "devices/modules/StatusService.h"
#include "runtime/Exception.h"
#include "scope/OsciRecording.h"
#include "scope/OsciService.h"
#include "scope/OsciTiming.h"
#include "scope/OsciVarSources.h"
#include "script/SLDictionary.h"

namespace {

// Nothing changes when the source names no variable of the service.
void TakeVariable(const TVariableService* variables, TVarSource& source) {
  if (std::optional<TVarSource> now = CurrentSource(variables, source)) source = *now;
}

}  // namespace

TOsciClient::TOsciClient(std::string name) : Name(std::move(name)) {
  task_ = MakeTask();
  // Clears the signal before Woken, so a signal set during Woken stays set for the next turn.
  task_->OnExecute = [this](TMxTask& task) {
    if (signal_.State()) {
      signal_.SetState(false);
      Woken();
    }
    task.WaitFor(signal_, kMxInfinite);
  };
  task_->Start();
}

TOsciClient::~TOsciClient() {
  // Nobody hears of a setting that is going.
  OnChange = nullptr;
  OnStatus = nullptr;
  OnRunEvent = nullptr;
  task_.reset();
  if (service_ != nullptr) {
    try {
      // A current client is released before it disconnects; errors are only logged, so the
      // destructor does not throw.
      if (service_->CurrentClient() == this) service_->ClientRelease(*this);
      service_->ClientDisconnect(*this);
    } catch (const std::exception& e) {
      // Going anyway; the service's checks only guard a client that stays.
      DebugWarning(std::string(ClassName()) + ": " + e.what());
    }
  }
}

// --- The service.

void TOsciClient::Connect(TOsciService& service) {
  if (service_ != nullptr) throw Exception(std::string(ClassName()) + ".Connect: already connected");
  // The service is told first, so if ClientConnect raises, the client stays unconnected.
  service.ClientConnect(*this);
  service_ = &service;
  // Complete runs here only when the service status carries kCanControl.
  if (service.Status() != nullptr && (service.Status()->Status() & TStatusService::kCanControl) != 0) Complete();
}

void TOsciClient::Complete() {
  TOsciService& s = *service_;
  User.IncrTime = s.BasePeriod();
  User.MaxSamples = s.MaxSamples();
  for (TGeneralSettings* settings : {&User, &Effective}) {
    // The lists only grow, so entries beyond the service's count are kept.
    if (static_cast<int>(settings->Channels.size()) < s.ChannelCount())
      settings->Channels.resize(static_cast<size_t>(s.ChannelCount()));
    if (static_cast<int>(settings->Triggers.size()) < s.TriggerCount())
      settings->Triggers.resize(static_cast<size_t>(s.TriggerCount()));
  }
  for (TChannelSettings& channel : User.Channels) {
    // Each user channel is enabled and its variable is refreshed from the service.
    channel.Enabled = true;
    TakeVariable(s.Variables(), channel);
  }
  for (TTriggerSettings& trigger : User.Triggers) TakeVariable(s.Variables(), trigger);
  // Replaces all channel data, dropping any earlier recording.
  Channels.assign(static_cast<size_t>(s.ChannelCount()), TChanData{});
  Apply();
}

void TOsciClient::Disconnect() {
  if (service_ == nullptr) throw Exception(std::string(ClassName()) + ".Disconnect: not connected");
  service_->ClientDisconnect(*this);
  service_ = nullptr;
}

void TOsciClient::Request() {
  if (service_ == nullptr) throw Exception(std::string(ClassName()) + ".Request: not connected");
  if (requested_) throw Exception(std::string(ClassName()) + ".Request: request already set");
  if (service_->CurrentClient() == this) throw Exception(std::string(ClassName()) + ".Request: already current client");
  requested_ = true;
  service_->ClientRequested();
}

void TOsciClient::Release() {
  if (service_ == nullptr) throw Exception(std::string(ClassName()) + ".Request: not connected");
  if (service_->CurrentClient() != this) throw Exception(std::string(ClassName()) + ".Release: not current client");
  service_->ClientRelease(*this);
}

bool TOsciClient::Busy() const {
  return requested_ || waiting_ || runState_ != rsIdle || (service_ != nullptr && service_->CurrentClient() == this);
}

void TOsciClient::Apply() {
  // Uses the service's base period when it has a positive one, else the user's IncrTime.
  const double base = service_ != nullptr && service_->BasePeriod() > 0 ? service_->BasePeriod() : User.IncrTime;
  User.IncrTime = base;
  std::vector<TChannelSettings> channels = Effective.Channels;
  std::vector<TTriggerSettings> triggers = Effective.Triggers;
  Effective = User;
  // The entries the effective settings had keep their number.
  if (!channels.empty()) {
    // Example: Effective had 8 channels and User has 4, so channels 0–3 come from User and 4–7
    // keep their old effective settings; an empty Effective list takes User's as it is.
    for (size_t i = 0; i < channels.size() && i < User.Channels.size(); ++i) channels[i] = User.Channels[i];
    Effective.Channels = channels;
  }
  if (!triggers.empty()) {
    for (size_t i = 0; i < triggers.size() && i < User.Triggers.size(); ++i) triggers[i] = User.Triggers[i];
    Effective.Triggers = triggers;
  }
  const TOsciTiming timing = ComputeTiming(Effective, base);
  // The divider is capped at INT32_MAX.
  Effective.Divider = static_cast<int32_t>(std::min<int64_t>(timing.Divider, INT32_MAX));
  Effective.RecTime = timing.RecTime;
  for (size_t c = 0; c < Channels.size(); ++c) {
    TChanData& data = Channels[c];
    // Channel data past the effective channel list gets default settings.
    const TChannelSettings settings = c < Effective.Channels.size() ? Effective.Channels[c] : TChannelSettings{};
    data.Enabled = settings.ChannelOn;
    data.Caption = settings.DirName.empty() ? settings.VarName : settings.DirName + ": " + settings.VarName;
    data.Scale = settings.VarScale;
    data.Offset = settings.VarOffset;
    data.Unit = settings.VarUnit;
    data.VarType = settings.VarType;
    // Only the low 5 bits count: BitValue 33 gives mask 2.
    data.BitMask = 1u << (settings.BitValue & 0x1F);
    data.SamplePeriod = timing.SamplePeriod;
  }
}

// --- Recording.

void TOsciClient::StartRecording() {
  // A started service with no channels cannot record; Request may also raise, and in both cases
  // this happens before waiting_ is set.
  if (service_ != nullptr && service_->State() == ssStarted && service_->ChannelCount() == 0)
    throw Exception(TOsciService::kCannotRecord);
  Request();
  Status("Waiting for oscilloscope service");
  waiting_ = true;
  Apply();
  HasData = false;
  NewData = false;
}

void TOsciClient::Woken() {
  if (!waiting_) return;
  waiting_ = false;
  if (runState_ == rsAborting) {
    // An abort made while waiting ends here, on the task, with reNoData.
    requested_ = false;
    runState_ = rsIdle;
    RunEvent(reNoData);
    return;
  }
  if (service_ == nullptr || service_->CurrentClient() != this) return;
  service_->StartRecorder();
  runState_ = rsRunning;
  RunEvent(reStarted);
}

void TOsciClient::StopRecording() {
  if (service_ == nullptr || service_->CurrentClient() != this) return;
  // Marks the run as ending; this does nothing unless this client is current.
  runState_ = rsLastRecording;
  service_->StopContinuous();
}

void TOsciClient::AbortRecording() {
  if (service_ == nullptr) return;
  if (service_->CurrentClient() == this) {
    // A current client's recording is stopped through the service.
    service_->StopRecorder();
    return;
  }
  if (waiting_) {
    // Out of the queue at once: the service must not pick it meanwhile.
    runState_ = rsAborting;
    requested_ = false;
    // Setting the signal makes the task run Woken, which reports reNoData.
    signal_.SetState(true);
  }
}

void TOsciClient::Status(const std::string& text) {
  if (OnStatus) OnStatus(*this, text);
}

void TOsciClient::RunEvent(uint8_t event) {
  if (OnRunEvent) OnRunEvent(*this, event);
}

// --- Files.

TSLRef<TSLDictionary> TOsciClient::SaveRecording() const {
  return ::SaveRecording(Effective, Display, Channels, FirstSampleTime);
}

void TOsciClient::LoadRecording(const TSLNamedCollection& file) {
  // Everything that can be wrong with the file is raised here, before the
  // setting changes.
  TOsciRecording recording = ::LoadRecording(file);
  User = recording.General;
  Display = recording.Display;
  // Channels only grow here, so Apply configures every channel the file names.
  if (Channels.size() < User.Channels.size()) Channels.resize(User.Channels.size());
  Apply();
  // Without a time in the file, FirstSampleTime keeps its earlier value.
  if (recording.FirstSampleTime) FirstSampleTime = *recording.FirstSampleTime;
  // The k-th record belongs to the k-th channel that is on.
  size_t record = 0;
  for (size_t c = 0; c < Channels.size() && c < Effective.Channels.size(); ++c) {
    if (!Effective.Channels[c].ChannelOn) continue;
    // A channel that is on but has no record left gets no samples.
    Channels[c].SetValues(record < recording.Values.size() ? recording.Values[record] : std::vector<double>{});
    Channels[c].FirstSampleTime = FirstSampleTime;
    ++record;
  }
  HasData = true;
  NewData = true;
}

std::string TOsciClient::Csv() const { return RecordingCsv(Effective, Channels, FirstSampleTime); }
