#pragma once
// The oscilloscope service ("OsciService"): drives the drive's recorder for
// the recording settings of one device. One setting at a time owns the
// recorder; the service's task walks the recorder protocol, one command at
// a time on its talk actor, waits for the drive's sampling events, uploads
// the channels' buffers and hands the samples to the setting.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "devices/DeviceService.h"
#include "devices/ServiceProvider.h"
#include "runtime/MxTask.h"
#include "runtime/MxTaskControl.h"
#include "talk/TalkListener.h"

class TBasicTalkService;
class TBlockReader;
class TCustomPattern;
class TModelItem;
class TModuleService;
class TOsciClient;
class TOsciDataInterface;
class TOsciManager;
class TPooledActor;
class TSLDictionary;
class TStatusService;
class TUnitService;
class TVariableService;

class TOsciService : public TDeviceService {
 public:
  static constexpr const char* kServiceName = "OsciService";
  static constexpr int32_t kImageIndex = 16;
  enum TProtocol : uint8_t {
    psIdle = 0, psPrepare = 1, psOpen = 2, psReadInfo = 3, psRunning = 4, psStop = 5, psInit = 6,
    psConfigStart = 7, psTiming = 8, psSamples = 9, psMode = 10, psTriggers = 11, psChannels = 12,
    psChannelAddress = 13, psArm = 14, psUploadCheck = 15, psBufferAddresses = 16, psRingStart = 17,
    psTriggerPosition = 18, psValidCount = 19, psUpload = 20
  };
  enum TChange : uint8_t { ocAdded = 1, ocRemoved = 2, ocChanged = 4 };
  // The channel command selects a channel by one bit of a byte.
  static constexpr int kMaxChannels = 8;
  static constexpr const char* kCannotRecord = "The drive's recorder has no channels: it cannot record.";

  TOsciService(TDevice& device, TSLDictionary* config, TOsciManager* manager = nullptr);
  ~TOsciService() override;
  const char* ClassName() const override { return "TOsciService"; }

  void Startup(bool& wait) override;
  void ShutDown(bool& wait) override;
  void Kill() override;

  // --- Recording settings. AddSetting makes the name unique ("Untitled",
  // " (2)", ...) and starts from the dictionary's "GeneralSettings" and
  // "DisplaySettings", or the manager's defaults.
  TOsciClient& AddSetting(const std::string& name, const TSLDictionary* settings);
  void RemoveSetting(int index);
  void RenameSetting(const std::string& name, int index);
  int IndexOfSetting(std::string_view name) const;
  int SettingCount() const { return static_cast<int>(settings_.size()); }
  TOsciClient& Setting(int index) const;
  // The setting's node in the module tree; nullptr while the service has
  // no node.
  TModelItem* SettingItem(int index) const;

  // --- For TOsciClient.
  void ClientConnect(TOsciClient& client);
  void ClientDisconnect(TOsciClient& client);
  void ClientRelease(TOsciClient& client);
  void ClientRequested();
  // The current client starts its recording; a stop ends the running one.
  void StartRecorder();
  void StopRecorder();
  // The running continuous recording is the last one.
  void StopContinuous() { continuous_ = false; }

  // --- The drive's recorder.
  double BasePeriod() const { return basePeriod_; }  // seconds
  int MaxSamples() const { return maxSamples_; }
  int ChannelCount() const { return channelCount_; }
  int TriggerCount() const { return triggerCount_; }
  uint8_t AddressSize() const { return addressSize_; }
  uint8_t Protocol() const { return protocol_; }
  TOsciClient* CurrentClient() const { return current_; }
  bool Continuous() const { return continuous_; }

  TServiceProvider& Provider() { return provider_; }
  TOsciManager* Manager() const { return manager_; }
  TVariableService* Variables() const { return variables_; }
  TStatusService* Status() const { return status_; }
  TModelItem* Item() const { return item_; }
  TOsciDataInterface& DataInterface() const { return *dataInterface_; }
  uint8_t Changes() const { return changes_; }

 private:
  void Wake() { signal_.SetState(true); }
  void Step();
  void Send(uint8_t command, const std::string& bytes);
  void Answered();
  void QueryAnswered(const std::string& data);
  void CommandAnswered(uint8_t error);
  void OnEvent(std::string_view frame);
  // The drive's sampling end: the upload, or in continuous mode the next arming.
  void SamplingEnded();
  void UploadChannel();
  void ChannelUploaded();
  // Ends the recording without data: the message shown, the client let go.
  void Fail(const std::string& text);
  void EndRecording(uint8_t event);
  void ReleaseLock();
  void Open();
  void StatusToClient(const std::string& text);

  TOsciManager* manager_;
  TBasicTalkService* talk_ = nullptr;
  TStatusService* status_ = nullptr;
  TVariableService* variables_ = nullptr;
  TModuleService* modules_ = nullptr;
  TUnitService* units_ = nullptr;
  std::unique_ptr<TOsciDataInterface> dataInterface_;
  TModelItem* item_ = nullptr;
  TServiceProvider provider_;
  std::vector<std::unique_ptr<TOsciClient>> settings_;
  std::vector<TModelItem*> settingItems_;

  std::unique_ptr<TPooledActor> actor_;
  std::unique_ptr<TBlockReader> reader_;
  std::unique_ptr<TCustomPattern> query_, setting_, control_;
  TTalkListener listener_;
  TMxSignal signal_;
  TMxTaskPtr task_;
  bool sent_ = false;       // a command is out: the task waits for its answer
  uint8_t sentCommand_ = 0;

  double basePeriod_ = 0;
  int maxSamples_ = 0;
  int channelCount_ = 0;
  int triggerCount_ = 0;
  uint8_t addressSize_ = 0;

  TOsciClient* current_ = nullptr;
  uint8_t protocol_ = psIdle;
  int step_ = 0;
  bool stopRequested_ = false;
  bool samplingStarted_ = false;
  bool continuous_ = false;
  bool starting_ = false;  // the start-up's reading of the recorder
  bool lockHeld_ = false;
  bool endBeforeArmAnswer_ = false;  // the drive's sampling end overtook the arm command's answer
  int ringStart_ = 0;
  int triggerPosition_ = 0;
  int validCount_ = 0;
  uint8_t changes_ = 0;
};
