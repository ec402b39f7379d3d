#pragma once
// The program's one dispatcher of window events to scripts. A registration
// (procedure name, recorder) gets the next event ID, starting at 1; a
// window that was given that ID delivers its event dictionaries here, and
// the recorder keeps them, while it records, until its script plays them.
// Registrations stay for the life of the program, but a recorder that is
// gone only leaves its ID behind: events to it are dropped.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/SLDictionary.h"
#include "script/SLRef.h"

// An event as the script will handle it: the procedure to run and the
// dictionary to hand it.
struct TRecordedEvent {
  std::string procedure;
  TSLRef<TSLDictionary> event;
};

// What an EventDispatcher instance records: stopped at first.
class TEventRecorder {
 public:
  bool Recording() const { return recording_; }
  // Refused with the state messages when already in the state asked for.
  void StartRecording();
  void StopRecording();
  // Kept only while recording.
  void Record(const std::string& procedure, TSLDictionary* event);
  // Hands over what was recorded and empties the list.
  std::vector<TRecordedEvent> TakeRecorded();
  void Clear() { recorded_.clear(); }

 private:
  bool recording_ = false;
  std::vector<TRecordedEvent> recorded_;
};

class TEventDispatcher {
 public:
  TEventDispatcher();
  // The new event ID.
  int64_t Register(const std::string& procedure, const std::shared_ptr<TEventRecorder>& recorder);
  // Raises "Invalid event id: %d" for an ID outside the list; the
  // placeholder 0 takes nothing.
  void Deliver(int64_t id, TSLDictionary* event);
  size_t Count() const { return registrations_.size() - 1; }

 private:
  struct TRegistration {
    std::string procedure;
    std::weak_ptr<TEventRecorder> recorder;
  };
  std::vector<TRegistration> registrations_;  // [0] is the placeholder
};
