/*
 * Polls a drive's status word over the talk service, sends start, stop and reset commands, and
 * starts a firmware download script. A scheduler task runs Poll, which sends one request when the
 * poll is idle and the link is up, then waits on signal_ for up to kPollMs. The pooled actor's
 * callback, RequestDone, takes the answers and returns the poll to idle. Requests are flags, and
 * NextRequest picks them in a fixed priority. Status changes are published through the provider's
 * update bracket.
 */
#include "devices/modules/StatusService.h"

#include <exception>

#include "app/log/DebugLog.h"
#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/DeviceMessages.h"
#include "devices/modules/ModuleService.h"
#include "platform/AsciiText.h"
#include "runtime/Exception.h"
#include "script/host/ScriptStarter.h"
#include "talk/TalkClient.h"
#include "talk/TalkService.h"

namespace {

// These names appear only in failure warnings; any tag other than start and stop is named as
// reset.
const char* CommandName(uint32_t tag) {
  switch (tag) {
    case TStatusService::tgStart:
      return "start program (32)";
    case TStatusService::tgStop:
      return "stop program (33)";
    default:
      return "reset (34)";
  }
}

}  // namespace

TStatusService::TStatusService(TDevice& device, TSLDictionary* config)
    : TDeviceService(device, config),
      provider_(std::make_unique<TServiceProvider>(device.Manager().Scheduler(), this)) {}

TStatusService::~TStatusService() {
  // A download still running must not call back into a freed service.
  if (scriptRunning_)
    if (IScriptStarter* starter = ProgramScriptStarter()) starter->Unbind(scriptTicket_);
  task_.reset();
  actor_.reset();
}

void TStatusService::Startup(bool&) {
  // The method runs again while Starting, until both the talk and module services have started.
  if (State() != ssStopped && State() != ssStarting) return;
  if (!Device().HasService("TalkService")) {
    DebugError("couldn't start data service: talk service does not exist");
    SetState(ssError);
    return;
  }
  if (!Device().HasService(TModuleService::kServiceName)) {
    DebugError("couldn't start data service: module service does not exist");
    SetState(ssError);
    return;
  }
  talk_ = dynamic_cast<TBasicTalkService*>(&Device().GetService("TalkService"));
  modules_ = dynamic_cast<TModuleService*>(&Device().GetService(TModuleService::kServiceName));
  if (talk_ == nullptr || modules_ == nullptr) {
    DebugError("couldn't start data service: talk or module service of another kind");
    SetState(ssError);
    return;
  }
  // Not ready yet: the service stays in Starting for a later Startup call.
  if (talk_->State() != ssStarted || modules_->State() != ssStarted) {
    SetState(ssStarting);
    return;
  }
  try {
    // RequestDone is the actor's completion callback.
    actor_ = std::make_unique<TPooledActor>(&talk_->Client(), "TStatusService", [this] { RequestDone(); });
  } catch (const std::exception& e) {
    DebugError(std::string("couldn't start data service: ") + e.what());
    SetState(ssError);
    return;
  }
  pollState_ = psIdle;
  submitted_ = false;
  failCount_ = 0;
  task_ = MakeTask(Device().Manager().Scheduler());
  task_->OnExecute = [this](TMxTask& task) { Poll(task); };
  signal_.SetState(true);
  task_->Start();
  SetState(ssStarted);
}

void TStatusService::ShutDown(bool& wait) {
  if (State() != ssStarted) {
    // A service that never started goes straight to Stopped; one already stopping keeps waiting
    // for RequestDone.
    if (State() != ssStopping) Stopped();
    return;
  }
  if (scriptRunning_) {
    if (IScriptStarter* starter = ProgramScriptStarter()) starter->Unbind(scriptTicket_);
    scriptRunning_ = false;
  }
  // With an actor request in flight, the stop waits; RequestDone in psStopping then calls Stopped.
  if (submitted_ && actor_ && (*actor_)->IsBusy()) {
    // The answer of the outstanding request ends the service.
    pollState_ = psStopping;
    SetState(ssStopping);
    wait = true;
    return;
  }
  Stopped();
}

void TStatusService::Stopped() {
  task_.reset();
  pollState_ = psIdle;
  submitted_ = false;
  talk_ = nullptr;
  SetState(ssStopped);
}

// --- Requests.

void TStatusService::Signal() {
  // Only an idle poll is woken. A flag set during an outstanding request stays set and is sent by
  // a later poll.
  if (pollState_ == psIdle) signal_.SetState(true);
}

void TStatusService::StartProgram() {
  startRequested_ = true;
  // Start, stop and reset exclude each other, so the latest one wins; a pending setup is kept
  // alongside them.
  stopRequested_ = resetRequested_ = false;
  Signal();
}

void TStatusService::StopProgram() {
  stopRequested_ = true;
  startRequested_ = resetRequested_ = false;
  Signal();
}

void TStatusService::ResetDrive() {
  resetRequested_ = true;
  startRequested_ = stopRequested_ = false;
  Signal();
}

void TStatusService::Setup(const std::string& fileName, bool debug) {
  // The extension counts only when its dot comes after the last path separator: "C:\fw.v1\image"
  // has none, and "dir/Image.hx2" gives ".HX2".
  const size_t dot = fileName.rfind('.');
  const size_t slash = fileName.find_last_of("\\/");
  std::string extension =
      dot == std::string::npos || (slash != std::string::npos && dot < slash) ? std::string() : fileName.substr(dot);
  // ASCII upper-casing makes the extension test case-insensitive.
  for (char& c : extension) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (extension != ".H86" && extension != ".GR2" && extension != ".HX2")
    throw Exception(std::string(ClassName()) + ".Setup: unknown file extension " + extension);
  setupFile_ = fileName;
  setupDebug_ = debug;
  setupRequested_ = true;
  Signal();
}

// Commands come before a download, and the status read runs only when nothing else is asked for.
TStatusService::TRequest TStatusService::NextRequest() const {
  if (startRequested_) return rqStart;
  if (stopRequested_) return rqStop;
  if (resetRequested_) return rqReset;
  if (setupRequested_) return rqSetup;
  return rqStatus;
}

// --- The poll.

bool TStatusService::TalkReady() const {
  // All four conditions must hold; otherwise Poll only waits.
  return talk_ != nullptr && talk_->State() == ssStarted && talk_->Opened() && talk_->Online();
}

void TStatusService::Poll(TMxTask& task) {
  // SendRequest returns false only when a start was dropped for lack of an address; Poll then
  // returns without waiting, so the task steps again at once.
  if (pollState_ == psIdle && TalkReady() && !SendRequest()) return;  // step again at once
  signal_.SetState(false);
  task.WaitFor(signal_, kPollMs);
}

bool TStatusService::SendRequest() {
  TTalkActor& actor = **actor_;
  // A busy actor still has a request in flight, so nothing new is sent.
  if (actor.IsBusy()) return true;
  actor.Clear();
  switch (NextRequest()) {
    case rqStart: {
      // The address comes from the module service's ProgramStartAddr property as decimal text;
      // empty means no program node was read.
      const std::string address = modules_->GetProperty("ProgramStartAddr");
      if (address.empty()) {
        DebugWarning("No executable firmware found");
        startRequested_ = false;
        return false;
      }
      talk_->Patterns.StartProgram.Put(actor, static_cast<uint32_t>(std::stoul(address)), tgStart);
      break;
    }
    case rqStop:
      talk_->Patterns.StopProgram.Put(actor, tgStop);
      break;
    case rqReset:
      talk_->Patterns.ResetDevice.Put(actor, tgReset);
      break;
    case rqSetup:
      // A setup runs through the script, not the actor. submitted_ stays false, so RequestDone
      // ignores actor callbacks, and SetupEnded returns the poll to idle.
      pollState_ = psOutstanding;
      StartSetupScript();
      return true;
    case rqStatus:
      talk_->Patterns.Status.Put(actor, 0, tgStatus);
      break;
  }
  pollState_ = psOutstanding;
  submitted_ = true;
  actor.Execute();
  return true;
}

void TStatusService::StartSetupScript() {
  IScriptStarter* starter = ProgramScriptStarter();
  try {
    if (starter == nullptr) throw Exception("no script task manager");
    TScriptStart start;
    start.ScriptName = kSetupScript;
    start.Parameter = setupFile_;
    start.UserDictionary.emplace_back("DeviceName", Device().Name());
    start.Debug = setupDebug_;
    start.OnEnd = [this](bool failed, const std::string& message) { SetupEnded(failed, message); };
    // The flag is set before the call, so an end reported during StartScript still clears it.
    scriptRunning_ = true;
    scriptTicket_ = starter->StartScript(std::move(start));
    // Taken: a download asked for while this one runs is the next request,
    // not lost when this one ends.
    setupRequested_ = false;
  } catch (const std::exception& e) {
    // The poll goes on; only the download is lost, and the engineer who
    // asked for it is told.
    scriptRunning_ = false;
    const std::string text = std::string("couldn't start firmware download script (") + e.what() + ")";
    DebugError(text);
    devices::ShowMessage(text);
    setupRequested_ = false;
    pollState_ = psIdle;
  }
}

void TStatusService::SetupEnded(bool failed, const std::string& message) {
  scriptRunning_ = false;
  if (failed) {
    // The script's window closes with it either way: without the message a
    // failed download would look like one that went through.
    const std::string text = "firmware download script failed (" + message + ")";
    DebugWarning(text);
    devices::ShowMessage(text);
  }
  // Only an outstanding setup goes back to idle; a stopping service keeps its state. The signal
  // wakes the poll for the next request.
  if (pollState_ == psOutstanding) pollState_ = psIdle;
  signal_.SetState(true);
}

void TStatusService::RequestDone() {
  // Callbacks that arrive with nothing submitted are ignored.
  if (!submitted_) return;
  submitted_ = false;
  if (pollState_ == psOutstanding) {
    TakeResults(**actor_);
    pollState_ = psIdle;
  } else if (pollState_ == psStopping) {
    Stopped();
  }
}

void TStatusService::TakeResults(TTalkActor& actor) {
  actor.Reset();
  // Walks every answer from the first; the user value tells which request each one answers.
  for (size_t i = 0; i < actor.GetCount(); ++i, actor.Next()) {
    const uint32_t tag = actor.GetUserValue();
    const uint8_t result = actor.GetError();
    if (tag == tgStatus)
      TakeStatusReply(result == 0, result == 0 ? talk_->Patterns.Status.Get(actor) : 0);
    else
      ClearRequest(tag, result);
  }
}

void TStatusService::ClearRequest(uint32_t tag, uint8_t result) {
  if (result != 0)
    DebugWarning(std::string("status service: ") + CommandName(tag) + " failed with result code " +
                 std::to_string(result));
  // A failed command is cleared as well: it is warned about, not retried.
  if (tag == tgStart) startRequested_ = false;
  if (tag == tgStop) stopRequested_ = false;
  if (tag == tgReset) resetRequested_ = false;
}

void TStatusService::TakeStatusReply(bool ok, uint32_t word) {
  if (ok) {
    failCount_ = 0;
    SetStatus(word);
    return;
  }
  // The status drops to 0 only on the (kMaxFailures + 1)-th failed status answer in a row; one
  // good answer resets the count.
  if (++failCount_ > kMaxFailures) SetStatus(0);
}

void TStatusService::SetStatus(uint32_t word) {
  // An unchanged word publishes nothing; a change is made between BeginUpdate and EndOfUpdate, so
  // the provider's clients see the new word.
  if (word == status_) return;
  provider_->BeginUpdate();
  status_ = word;
  provider_->EndOfUpdate();
}
