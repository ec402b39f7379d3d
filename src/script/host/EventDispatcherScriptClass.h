#pragma once
// "EventDispatcher": lets a script handle its windows' events in its own
// flow. It registers a procedure for an event ID, records what the windows
// deliver to that ID, and plays the recording back by running the procedure
// once per event with the event's dictionary on the stack.
#include <memory>
#include <vector>

#include "script/host/EventDispatcher.h"
#include "script/host/HostClassBase.h"

class TEventDispatcherInstance {
 public:
  static constexpr const char* kScriptName = "TEventDispatcherScriptClass";
  using TMethodEntry = THostClassOf<TEventDispatcherInstance>::TMethodEntry;
  static const std::vector<TMethodEntry>& Methods();

  TEventDispatcherInstance(const THostEnvironment& environment, TContextInterface&) : environment_(environment) {}

  void RegisterEventProcedure(TContextInterface& c);
  void StartRecording(TContextInterface& c);
  void StopRecording(TContextInterface& c);
  void Play(TContextInterface& c);
  void Clear(TContextInterface& c);

 private:
  const THostEnvironment& environment_;
  std::shared_ptr<TEventRecorder> recorder_ = std::make_shared<TEventRecorder>();
  std::vector<TRecordedEvent> playList_;  // played from the front
};

using TEventDispatcherScriptClass = THostClassOf<TEventDispatcherInstance>;
