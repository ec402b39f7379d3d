// The recorder protocol of the oscilloscope service: one step per wake-up
// of its task, one command at a time; the answers, the block reader and
// the drive's events only change the state and wake the task.
#include <exception>

#include "app/log/DebugLog.h"
#include "devices/DeviceMessages.h"
#include "runtime/Exception.h"
#include "scope/OsciClient.h"
#include "scope/OsciService.h"
#include "scope/OsciTiming.h"
#include "scope/RecorderCommands.h"
#include "talk/BlockReader.h"
#include "talk/TalkActor.h"
#include "talk/TalkClient.h"
#include "talk/TalkPatterns.h"
#include "talk/TalkService.h"

namespace {

// Reads an unsigned little-endian number of the given byte width from an answer. It throws if the
// data is too short. The bytes 10 27 00 00 (hex) read as 0x2710 = 10000.
uint64_t Le(const std::string& data, size_t at, size_t bytes) {
  if (data.size() < at + bytes) throw Exception("recorder answer too short (" + std::to_string(data.size()) + " bytes)");
  uint64_t value = 0;
  // The loop walks from the most significant byte (the last one) down to the first. Each step
  // shifts the earlier bytes up.
  for (size_t i = bytes; i-- > 0;) value = value << 8 | static_cast<uint8_t>(data[at + i]);
  return value;
}

// An index outside the list yields a default-constructed entry. The recorder can then be sent as
// many triggers or channels as it reports, even when the setting lists fewer.
template <class Entry>
Entry At(const std::vector<Entry>& entries, int index) {
  return index >= 0 && static_cast<size_t>(index) < entries.size() ? entries[static_cast<size_t>(index)] : Entry{};
}

}  // namespace

// Creates one pattern for each command class and attaches the event listener. It must run before
// the first Send.
void TOsciService::Open() {
  query_ = std::make_unique<TCustomPattern>(*talk_, recorder::kQuery);
  setting_ = std::make_unique<TCustomPattern>(*talk_, recorder::kSetting);
  control_ = std::make_unique<TCustomPattern>(*talk_, recorder::kControl);
  listener_.Attach(*talk_);
}

// Any command other than a query or a setting goes out through the control pattern.
void TOsciService::Send(uint8_t command, const std::string& bytes) {
  const TCustomPattern& pattern =
      command == recorder::kQuery ? *query_ : command == recorder::kSetting ? *setting_ : *control_;
  TTalkActor& actor = **actor_;
  actor.Clear();
  pattern.Put(actor, bytes);
  // sent_ is set before the command runs. Step then stays idle until Answered or ChannelUploaded
  // clears it. sentCommand_ tells Answered whether the answer carries query data.
  sent_ = true;
  sentCommand_ = command;
  actor.Execute();
}

// Performs the action for the current protocol state, usually by sending one command. Answers move
// the state on and wake the task, which calls this method again.
void TOsciService::Step() {
  if (sent_) return;  // the answer wakes the task again
  // A stop asked for between an answer and this step: nothing more is sent
  // for the recording.
  if (stopRequested_ && protocol_ != psIdle && protocol_ != psStop && !starting_) protocol_ = psStop;
  try {
    // Only the configuration states below need the setting. The states in the first switch also
    // run without one.
    const TGeneralSettings* settings = current_ != nullptr ? &current_->Effective : nullptr;
    switch (protocol_) {
      case psIdle:
        // While idle with no recording, the first setting that asked for the recorder takes it.
        // Its request is cleared, its signal raised and its change handler told.
        if (current_ == nullptr)
          for (const auto& setting : settings_)
            if (setting->requested_) {
              current_ = setting.get();
              current_->requested_ = false;
              current_->signal_.SetState(true);
              if (current_->OnChange) current_->OnChange(*current_);
              break;
            }
        return;
      // Start-up runs as open, read info, init, running, then idle with the service started.
      case psOpen:
        Open();
        protocol_ = psReadInfo;
        Wake();
        return;
      case psReadInfo:
        return Send(recorder::kQuery, recorder::ReadInfo());
      case psInit:
        return Send(recorder::kSetting, recorder::Init());
      // Start-up ends here, without a command.
      case psRunning:
        starting_ = false;
        protocol_ = psIdle;
        SetState(ssStarted);
        Wake();
        return;
      case psPrepare:
        return Send(recorder::kControl, recorder::Prepare());
      case psStop:
        return Send(recorder::kControl, recorder::Stop());
      // The arm command uses step_ 0. Resetting it here gives the later counting states a clean
      // start.
      case psArm:
        step_ = 0;
        return Send(recorder::kControl, recorder::Arm());
      case psUploadCheck:
        return Send(recorder::kQuery, recorder::UploadCheck());
      case psRingStart:
        return Send(recorder::kQuery, recorder::RingStart());
      case psTriggerPosition:
        return Send(recorder::kQuery, recorder::TriggerPosition());
      case psValidCount:
        return Send(recorder::kQuery, recorder::ValidCount());
      // step_ is raised before the send, so the query asks for buffer index step_ - 1. The answer
      // stores into that same index.
      case psBufferAddresses:
        ++step_;
        return Send(recorder::kQuery, recorder::BufferAddress(step_ - 1));
      case psUpload:
        return UploadChannel();
      default:
        break;
    }
    // The configuration of a recording needs its setting.
    if (settings == nullptr) throw Exception("no recording setting owns the recorder");
    switch (protocol_) {
      case psConfigStart:
        return Send(recorder::kSetting, recorder::ConfigStart());
      // The divider and delay are recomputed from the setting and the base period last reported by
      // the drive.
      case psTiming: {
        const TOsciTiming timing = ComputeTiming(*settings, basePeriod_);
        return Send(recorder::kSetting, recorder::Timing(timing.Divider, timing.DelaySamples));
      }
      case psSamples:
        return Send(recorder::kSetting, recorder::Samples(settings->NrOfSamples));
      case psMode:
        // A stop that came before this step still makes this recording the last.
        continuous_ = settings->AcqMode == amContinuous && current_->RunState() != TOsciClient::rsLastRecording;
        step_ = 0;
        return Send(recorder::kSetting, recorder::Mode(settings->TrigCond));
      // Triggers are sent for indexes 0 up to triggerCount_ - 1. With 2 triggers, step_ 1 sends
      // trigger 0 and step_ 2 sends trigger 1. The answer at step_ 2 then moves on to the
      // channels.
      case psTriggers:
        ++step_;
        return Send(recorder::kSetting, recorder::Trigger(step_ - 1, At(settings->Triggers, step_ - 1)));
      case psChannels:
        ++step_;
        // All channels are configured when step_ passes channelCount_. Arming then follows without
        // a command, so the task wakes itself.
        if (step_ > channelCount_) {
          protocol_ = psArm;
          step_ = 0;
          Wake();
          return;
        }
        return Send(recorder::kSetting, recorder::Channel(step_ - 1, At(settings->Channels, step_ - 1)));
      // step_ is not raised here, so the address goes to the channel whose command was just
      // answered.
      case psChannelAddress:
        return Send(recorder::kSetting,
                    recorder::ChannelAddress(step_ - 1, At(settings->Channels, step_ - 1).VarRamAddr));
      default:
        // States that take no step, such as ones waiting for the drive, end up here as failures.
        throw Exception("recorder protocol in state " + std::to_string(protocol_));
    }
  } catch (const std::exception& e) {
    Fail(e.what());
  }
}

// Every answer passes through here. A failed query is raised as an error, while a command's error
// code goes to CommandAnswered for its own handling.
void TOsciService::Answered() {
  sent_ = false;
  TTalkActor& actor = **actor_;
  actor.Reset();
  const uint8_t error = actor.GetError();
  try {
    if (sentCommand_ == recorder::kQuery) {
      if (error != 0) throw Exception("Actor Result = " + std::to_string(error));
      QueryAnswered(query_->Get(actor));
    } else {
      CommandAnswered(error);
    }
  } catch (const std::exception& e) {
    Fail(e.what());
  }
}

// Reads a query answer for the current state and moves to the next state. A short answer makes Le
// throw, and Answered turns that into a failure.
void TOsciService::QueryAnswered(const std::string& data) {
  switch (protocol_) {
    case psReadInfo:
      // The info answer holds 4 bytes of base period in nanoseconds, 2 bytes of maximum samples,
      // then 1 byte each for the channel and trigger counts.
      basePeriod_ = static_cast<double>(Le(data, 0, 4)) * 1e-9;
      maxSamples_ = static_cast<int>(Le(data, 4, 2));
      channelCount_ = static_cast<int>(Le(data, 6, 1));
      triggerCount_ = static_cast<int>(Le(data, 7, 1));
      // The channel command addresses a channel by one bit of a byte.
      if (channelCount_ > kMaxChannels)
        throw Exception("the drive reports " + std::to_string(channelCount_) + " recorder channels, at most " +
                        std::to_string(kMaxChannels) + " can be addressed");
      if (basePeriod_ <= 0) throw Exception("the drive reports a base sample period of 0");
      if (channelCount_ == 0) DebugWarning(std::string(ClassName()) + ": " + kCannotRecord);
      // Buffer addresses are read with the width given by the talk description, or 3 bytes when
      // that width is 0.
      addressSize_ = talk_->Description().AddressSize;
      protocol_ = psInit;
      break;
    case psUploadCheck: {
      const uint64_t status = Le(data, 0, 2);
      // The upload goes on only when bit 0 of the status is set, bit 1 is clear, and a
      // sampling-start event came since the last check. Otherwise the recording ends without data.
      if ((status & 2) != 0 || (status & 1) == 0 || !samplingStarted_) return EndRecording(TOsciClient::reNoData);
      samplingStarted_ = false;
      protocol_ = psBufferAddresses;
      step_ = 0;
      break;
    }
    case psBufferAddresses:
      // The drive may report more channels than the setting holds. Addresses beyond the setting's
      // channels are read but dropped.
      if (current_ != nullptr && step_ - 1 < static_cast<int>(current_->Channels.size()))
        current_->Channels[static_cast<size_t>(step_ - 1)].BufferAddress =
            static_cast<uint32_t>(Le(data, 0, addressSize_ > 0 ? addressSize_ : 3));
      // All channelCount_ addresses are queried before the ring start is asked for.
      if (step_ >= channelCount_) protocol_ = psRingStart;
      break;
    case psRingStart:
      ringStart_ = static_cast<int>(Le(data, 0, 2));
      protocol_ = psTriggerPosition;
      step_ = 0;
      break;
    case psTriggerPosition: {
      const auto raw = static_cast<int>(Le(data, 0, 2));
      // The position is a signed 16-bit value. A raw 0xFFF6 (65526) gives -10.
      triggerPosition_ = raw > 0x7FFF ? raw - 0x10000 : raw;
      if (current_ != nullptr) {
        // The first sample lies triggerPosition_ periods before the trigger. At position 100 and 1
        // ms per sample it is at -0.1 s.
        const double period = ComputeTiming(current_->Effective, basePeriod_).SamplePeriod;
        current_->FirstSampleTime = -triggerPosition_ * period;
      }
      protocol_ = psValidCount;
      step_ = 0;
      break;
    }
    case psValidCount: {
      validCount_ = static_cast<int>(Le(data, 0, 2));
      if (current_ == nullptr) return EndRecording(TOsciClient::reNoData);
      const int samples = current_->Effective.NrOfSamples;
      if (validCount_ == 0) {
        devices::ShowMessage("The drive recorded no valid samples.");
        return EndRecording(TOsciClient::reNoData);
      }
      // Checked before anything is read: a buffer the ring cannot describe
      // would be reordered into nonsense.
      if (validCount_ > samples || ringStart_ >= samples)
        throw Exception("the drive's recording does not fit its " + std::to_string(samples) + " samples (ring start " +
                        std::to_string(ringStart_) + ", valid count " + std::to_string(validCount_) + ")");
      // Views see the whole recording at once: the lock is held until the
      // last channel is in, and let go on every way out.
      if (!lockHeld_) {
        // BeginUpdate runs once per upload. lockHeld_ keeps a repeated pass from locking twice.
        provider_.BeginUpdate();
        lockHeld_ = true;
      }
      protocol_ = psUpload;
      step_ = 0;
      break;
    }
    default:
      throw Exception("recorder answer in state " + std::to_string(protocol_));
  }
  // A stop asked for while the query was out overrides the next state.
  if (stopRequested_) protocol_ = psStop;
  Wake();
}

// Handles the answer to a setting or control command. A refused command turns into a stop, or into
// a failure while starting or stopping. An accepted one moves to the next configuration state.
void TOsciService::CommandAnswered(uint8_t error) {
  if (error != 0) {
    // After an error, an end event held back for the arm answer no longer applies.
    endBeforeArmAnswer_ = false;
    const std::string text = error == 164   ? "Error: Sampling size too large."
                             : error == 165 ? "Error: Pretrigger value too large."
                                            : "Error: Actor result = " + std::to_string(error);
    // A refused stop or start-up command has nothing further to try.
    if (protocol_ == psStop || starting_) throw Exception(text);
    // A refused configuration is reported, and the recording is then stopped so that the drive is
    // left unarmed.
    devices::ShowMessage(text);
    protocol_ = psStop;
    Wake();
    return;
  }
  // Each accepted command picks the next state. Prepare, config start, timing, samples and mode
  // are always sent in that order.
  switch (protocol_) {
    case psInit: protocol_ = psRunning; break;
    case psPrepare: protocol_ = psConfigStart; break;
    case psConfigStart: protocol_ = psTiming; break;
    case psTiming: protocol_ = psSamples; break;
    case psSamples: protocol_ = psMode; break;
    case psMode:
      if (current_ != nullptr && current_->Effective.TrigCond != tcNone) {
        protocol_ = psTriggers;
        StatusToClient("Waiting for trigger");
      } else {
        protocol_ = psChannels;
      }
      break;
    case psTriggers:
      // step_ counts triggers sent. Until it reaches triggerCount_, the state stays put and the
      // next trigger goes out.
      if (step_ >= triggerCount_) {
        protocol_ = psChannels;
        step_ = 0;
      }
      break;
    case psChannels:
      // Only channels that are on get an address command. Channels that are off go straight to the
      // next channel.
      if (current_ != nullptr && At(current_->Effective.Channels, step_ - 1).ChannelOn) protocol_ = psChannelAddress;
      break;
    case psChannelAddress: protocol_ = psChannels; break;
    // With a recording, a stop still checks whether the drive has data to upload. Without one, the
    // recorder simply goes idle.
    case psStop:
      stopRequested_ = false;
      if (current_ == nullptr) ReleaseLock();
      protocol_ = current_ != nullptr ? psUploadCheck : psIdle;
      break;
    case psArm:
      protocol_ = psIdle;
      // An end event that came while the arm answer was out is acted on now, when the arm is
      // confirmed.
      if (endBeforeArmAnswer_ && current_ != nullptr) SamplingEnded();
      endBeforeArmAnswer_ = false;
      break;
    default: break;
  }
  if (stopRequested_) protocol_ = psStop;
  Wake();
}

// Drive events carry their code in byte 1. Nothing here throws out, so each malformed frame is
// only logged.
void TOsciService::OnEvent(std::string_view frame) {
  if (frame.size() < 2) {
    DebugWarning(std::string(ClassName()) + ": recorder event without its code");
    return;
  }
  switch (static_cast<uint8_t>(frame[1])) {
    case 0:
      // An upload needs this flag: UploadCheck ends the recording without data when no start was
      // seen.
      samplingStarted_ = true;
      StatusToClient("Sampling started");
      return;
    case 2:
      // Only an armed recording can end: one that waits for its drive, or
      // whose arm command's answer is still on its way (a short recording
      // can end before the program has read that answer: the end is taken
      // with it). An end in the middle of the configuration or of an upload
      // is stray.
      if (current_ != nullptr && protocol_ == psArm && sent_) {
        endBeforeArmAnswer_ = true;
        return;
      }
      if (current_ == nullptr || protocol_ != psIdle) {
        DebugWarning(std::string(ClassName()) + ": sampling end while no recording waits for it");
        return;
      }
      return SamplingEnded();
    case 3: {
      // Bytes 2 to 5 hold the new base period in nanoseconds. A shorter frame is refused here,
      // since Le would throw and this method catches nothing.
      if (frame.size() < 6) {
        DebugWarning(std::string(ClassName()) + ": sample period event of " + std::to_string(frame.size()) + " bytes");
        return;
      }
      const uint64_t ns = Le(std::string(frame.substr(2)), 0, 4);
      if (ns == 0) {
        DebugWarning(std::string(ClassName()) + ": sample period event with a period of 0");
        return;
      }
      basePeriod_ = static_cast<double>(ns) * 1e-9;
      return;
    }
    default:
      DebugWarning(std::string(ClassName()) + ": unknown recorder event " +
                   std::to_string(static_cast<uint8_t>(frame[1])));
      return;
  }
}

// Called when the drive reports the end of sampling for an armed recording. The drive's data is
// uploaded, or it is re-armed at once when the recording runs continuously without showing
// results.
void TOsciService::SamplingEnded() {
  StatusToClient("Sampling end");
  // A recording is uploaded after each sampling when it is single or shows results. A continuous
  // one that doesn't show results is re-armed without reading its data.
  if (!continuous_ || current_->Effective.ShowResult) {
    protocol_ = psUploadCheck;
  } else if (!stopRequested_) {
    protocol_ = psArm;
    if (current_->Effective.TrigCond != tcNone) StatusToClient("Waiting for trigger");
  }
  Wake();
}

// --- Upload.

void TOsciService::UploadChannel() {
  // Each call handles the channel after step_. The recording finishes once every channel index has
  // had its turn.
  if (current_ == nullptr) return EndRecording(TOsciClient::reNoData);
  ++step_;
  const TGeneralSettings& settings = current_->Effective;
  if (step_ > channelCount_) {
    TOsciClient& client = *current_;
    client.HasData = true;
    client.NewData = true;
    // A recording is last when it isn't continuous or a stop is pending. Otherwise it is re-armed
    // for the next sampling.
    const bool last = !continuous_ || stopRequested_;
    // The recorder is free before the setting hears of its data: what it
    // does then (a new start) finds it so.
    if (last) {
      // The recorder is freed before reUploaded is raised, so a handler that starts a new
      // recording finds it available.
      client.runState_ = TOsciClient::rsIdle;
      current_ = nullptr;
      client.signal_.SetState(false);
      protocol_ = psIdle;
    } else {
      protocol_ = psArm;
    }
    // The lock is released only after clients hear of the data, so views update once with all
    // channels in place.
    client.RunEvent(TOsciClient::reUploaded);
    ReleaseLock();
    client.Status(last ? "Ready" : "Waiting for trigger");
    step_ = 0;
    Wake();
    return;
  }
  // A copy is taken, so an index beyond the setting's channels gives a default that isn't read.
  const TChannelSettings channel = At(settings.Channels, step_ - 1);
  // Channels that are off, or that have no data slot, are passed over. The task wakes at once for
  // the next one.
  if (!channel.ChannelOn || step_ - 1 >= static_cast<int>(current_->Channels.size())) {
    Wake();
    return;
  }
  current_->Status("Read data channel " + std::to_string(step_));
  reader_->Clear();
  // The whole buffer is read: VarSize times NrOfSamples bytes, for example 2 × 1000 = 2000 for a
  // two-byte variable.
  reader_->Put(talk_->Patterns, current_->Channels[static_cast<size_t>(step_ - 1)].BufferAddress,
               static_cast<uint32_t>(channel.VarSize) * static_cast<uint32_t>(settings.NrOfSamples));
  sent_ = true;
  reader_->Execute();
}

// Runs when the block reader finishes. The raw buffer is stored and the task is woken for the next
// channel.
void TOsciService::ChannelUploaded() {
  sent_ = false;
  try {
    if (current_ == nullptr) return EndRecording(TOsciClient::reNoData);
    if (reader_->Error != 0)
      throw Exception(std::string(ClassName()) + ".BlockReader: Result = " + std::to_string(reader_->Error));
    const TGeneralSettings& settings = current_->Effective;
    const TChannelSettings channel = At(settings.Channels, step_ - 1);
    TChanData& data = current_->Channels[static_cast<size_t>(step_ - 1)];
    const size_t bytes = static_cast<size_t>(channel.VarSize) * static_cast<size_t>(settings.NrOfSamples);
    // StoreRing gets the ring start and valid count that were checked against NrOfSamples before
    // the upload began.
    data.StoreRing(reader_->ReadData(bytes), channel.VarSize, settings.NrOfSamples, ringStart_, validCount_);
    data.FirstSampleTime = current_->FirstSampleTime;
    // A stop requested during the read ends the run after this channel. The stop's answer then
    // leads to another upload check.
    if (stopRequested_) protocol_ = psStop;
    Wake();
  } catch (const std::exception& e) {
    Fail(e.what());
  }
}

// --- Endings.

void TOsciService::Fail(const std::string& text) {
  // Fail may run while a command is out. Clearing sent_ lets Step act again.
  sent_ = false;
  // A failure during start-up puts the service in error. It does not end a recording.
  if (starting_) {
    // Without the recorder's description there is nothing to record with.
    DebugError("couldn't start oscilloscope service: " + text);
    starting_ = false;
    protocol_ = psIdle;
    SetState(ssError);
    return;
  }
  devices::ShowMessage(text);
  EndRecording(TOsciClient::reNoData);
}

// Puts the protocol back to idle from any state: the lock is released, pending flags and counters
// are cleared, and the recording is told how it ended.
void TOsciService::EndRecording(uint8_t event) {
  ReleaseLock();
  endBeforeArmAnswer_ = false;
  protocol_ = psIdle;
  step_ = 0;
  stopRequested_ = false;
  if (current_ != nullptr) {
    TOsciClient& client = *current_;
    // current_ is cleared before the event, so a handler can start a new recording at once.
    current_ = nullptr;
    client.signal_.SetState(false);
    client.runState_ = TOsciClient::rsIdle;
    client.RunEvent(event);
  }
  Wake();
}
