/*
 * Registrations are kept by position in a vector, so an event ID is the index at which Register
 * stored the registration. Deliver hands an event to that registration's recorder through a weak
 * pointer, and the recorder keeps the event only while it is recording.
 */
#include "script/host/EventDispatcher.h"

#include <utility>

#include "runtime/Exception.h"

void TEventRecorder::StartRecording() {
  if (recording_) throw Exception("StartRecording must be called in state 'stopped'");
  recording_ = true;
}

void TEventRecorder::StopRecording() {
  if (!recording_) throw Exception("StopRecording must be called in state 'recording'");
  recording_ = false;
}

void TEventRecorder::Record(const std::string& procedure, TSLDictionary* event) {
  if (recording_) recorded_.push_back({procedure, TSLRef<TSLDictionary>(event)});
}

// std::exchange hands back the recorded list and leaves recorded_ empty in one step.
std::vector<TRecordedEvent> TEventRecorder::TakeRecorded() { return std::exchange(recorded_, {}); }

// One default registration fills index 0, so the first Register returns 1.
TEventDispatcher::TEventDispatcher() : registrations_(1) {}

int64_t TEventDispatcher::Register(const std::string& procedure, const std::shared_ptr<TEventRecorder>& recorder) {
  registrations_.push_back({procedure, recorder});
  return static_cast<int64_t>(registrations_.size()) - 1;
}

void TEventDispatcher::Deliver(int64_t id, TSLDictionary* event) {
  if (id < 0 || id >= static_cast<int64_t>(registrations_.size()))
    throw Exception("Invalid event id: " + std::to_string(id));
  const TRegistration& registration = registrations_[static_cast<size_t>(id)];
  if (const std::shared_ptr<TEventRecorder> recorder = registration.recorder.lock())
    recorder->Record(registration.procedure, event);
}
