#pragma once
// The status service ("StatusService"): polls the drive's status word twice
// a second through one talk actor and publishes it to its clients (an update
// broadcast only when the word changes); sends start program, stop and
// reset; starts the firmware download script. Three failed status requests
// in a row clear the published word, which disables the control actions.
#include <cstdint>
#include <memory>
#include <string>

#include "devices/DeviceService.h"
#include "devices/ServiceProvider.h"
#include "runtime/MxTask.h"
#include "runtime/MxTaskControl.h"

class TBasicTalkService;
class TModuleService;
class TPooledActor;
class TTalkActor;

class TStatusService : public TDeviceService {
 public:
  static constexpr const char* kServiceName = "StatusService";
  static constexpr const char* kSetupScript = "PackInst\\Load.sct";
  static constexpr int32_t kPollMs = 500;
  static constexpr uint32_t kCanControl = 1u << 15;
  static constexpr uint32_t kIsRunning = 1u << 14;
  static constexpr int32_t kMaxFailures = 2;  // one more clears the status

  enum TPollState : uint8_t { psIdle = 0, psOutstanding = 1, psStopping = 2 };
  // The record tags: which request a result belongs to.
  enum TTag : uint32_t { tgStatus = 0, tgStart = 1, tgStop = 2, tgReset = 3 };
  // What the next idle poll step sends.
  enum TRequest : uint8_t { rqStatus, rqStart, rqStop, rqReset, rqSetup };

  TStatusService(TDevice& device, TSLDictionary* config);
  ~TStatusService() override;

  const char* ClassName() const override { return "TStatusService"; }
  void Startup(bool& wait) override;
  void ShutDown(bool& wait) override;
  void Kill() override {}

  // Each replaces the other two pending control requests.
  void StartProgram();
  void StopProgram();
  void ResetDrive();
  // Raises "TStatusService.Setup: unknown file extension <ext>" unless the
  // extension is ".H86", ".GR2" or ".HX2" in any case.
  void Setup(const std::string& fileName, bool debug);

  bool CanControl() const { return (status_ & kCanControl) != 0; }
  bool IsRunning() const { return (status_ & kIsRunning) != 0; }
  uint32_t Status() const { return status_; }
  int32_t FailCount() const { return failCount_; }
  uint8_t PollState() const { return pollState_; }
  bool StartRequested() const { return startRequested_; }
  bool StopRequested() const { return stopRequested_; }
  bool ResetRequested() const { return resetRequested_; }
  bool SetupRequested() const { return setupRequested_; }
  TServiceProvider& Provider() const { return *provider_; }

  // The request the next idle step composes, by precedence.
  TRequest NextRequest() const;
  // One status reply: a failure counts, the third in a row clears the
  // status; a success restarts the count and publishes the word.
  void TakeStatusReply(bool ok, uint32_t word);
  // Publishes word when it differs from the last one.
  void SetStatus(uint32_t word);

 private:
  void Signal();
  void Poll(TMxTask& task);
  bool TalkReady() const;
  // Composes and sends one request; false when nothing went out and the
  // task should step again at once.
  bool SendRequest();
  void StartSetupScript();
  void SetupEnded(bool failed, const std::string& message);
  void RequestDone();
  void TakeResults(TTalkActor& actor);
  void ClearRequest(uint32_t tag, uint8_t result);
  void Stopped();

  TBasicTalkService* talk_ = nullptr;
  TModuleService* modules_ = nullptr;
  std::unique_ptr<TPooledActor> actor_;
  std::unique_ptr<TServiceProvider> provider_;
  TMxSignal signal_;
  TMxTaskPtr task_;
  uint8_t pollState_ = psIdle;
  bool submitted_ = false;  // the actor carries a batch of ours
  uint32_t status_ = 0;
  int32_t failCount_ = 0;
  bool startRequested_ = false;
  bool stopRequested_ = false;
  bool resetRequested_ = false;
  bool setupRequested_ = false;
  std::string setupFile_;
  bool setupDebug_ = false;
  bool scriptRunning_ = false;
  uint64_t scriptTicket_ = 0;
};
