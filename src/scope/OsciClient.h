#pragma once
// A recording setting: the engineer's settings for the drive's recorder,
// the settings a recording ran with, how the graph shows them, and the
// recorded channels. It is a client of its device's oscilloscope service:
// one setting at a time owns the recorder, the others wait their turn in
// their own task.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/MxTask.h"
#include "runtime/MxTaskControl.h"
#include "scope/ChanData.h"
#include "scope/OsciSettings.h"
#include "script/SLRef.h"

class TOsciService;
class TSLDictionary;
class TSLNamedCollection;

class TOsciClient {
 public:
  enum TRunState : uint8_t { rsIdle = 0, rsRunning = 2, rsLastRecording = 3, rsAborting = 4 };
  enum TRunEvent : uint8_t { reStarted = 0, reNoData = 1, reUploaded = 2 };

  explicit TOsciClient(std::string name);
  ~TOsciClient();
  TOsciClient(const TOsciClient&) = delete;
  TOsciClient& operator=(const TOsciClient&) = delete;
  const char* ClassName() const { return "TOsciClient"; }

  // Raises ".Connect: already connected". With a drive that can record,
  // completes the settings from the drive and from the chosen variables.
  void Connect(TOsciService& service);
  // Raises ".Disconnect: not connected".
  void Disconnect();
  // Raise ".Request: not connected", ".Request: request already set",
  // ".Request: already current client".
  void Request();
  // Raises ".Request: not connected" or ".Release: not current client".
  void Release();
  // The user's settings become the effective ones, with the divider and
  // the recording time the drive's base period allows; the channels take
  // their variables' scaling.
  void Apply();

  void StartRecording();
  // Continuous recording: the running recording is the last.
  void StopRecording();
  void AbortRecording();

  // The recording file's dictionary, and back; the CSV text.
  TSLRef<TSLDictionary> SaveRecording() const;
  // Raises what a damaged file raises; the settings and the values of the
  // channels that are on come back.
  void LoadRecording(const TSLNamedCollection& file);
  std::string Csv() const;

  bool Connected() const { return service_ != nullptr; }
  TOsciService* Service() const { return service_; }
  bool Requested() const { return requested_; }
  uint8_t RunState() const { return runState_; }
  // Waiting for the recorder or recording: the setting must stay as it is.
  bool Busy() const;

  std::string Name;
  TGeneralSettings User;
  TGeneralSettings Effective;
  TDisplaySettings Display;
  double FirstSampleTime = 0.0;
  bool HasData = false;
  bool NewData = false;
  std::vector<TChanData> Channels;  // one per drive channel

  std::function<void(TOsciClient&)> OnChange;
  std::function<void(TOsciClient&, const std::string& status)> OnStatus;
  std::function<void(TOsciClient&, uint8_t event)> OnRunEvent;

 private:
  friend class TOsciService;
  void Status(const std::string& text);
  void RunEvent(uint8_t event);
  // The service made this setting current, or it was aborted while waiting.
  void Woken();
  // The channels and triggers of both settings completed from the drive and
  // the variables.
  void Complete();

  TOsciService* service_ = nullptr;
  bool requested_ = false;
  bool waiting_ = false;  // the task waits to become current
  uint8_t runState_ = rsIdle;
  TMxSignal signal_;
  TMxTaskPtr task_;
};
