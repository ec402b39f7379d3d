#include "script/host/EventDispatcherScriptClass.h"

#include <iterator>

#include "script/Scalars.h"

void TEventDispatcherInstance::RegisterEventProcedure(TContextInterface& c) {
  const std::string procedure = c.PopName();
  TEventDispatcher& dispatcher =
      environment_.Need<TEventDispatcher>(std::string(kScriptName) + ".RegisterEventProcedure", "event dispatcher");
  c.PushInteger(dispatcher.Register(procedure, recorder_));
}

void TEventDispatcherInstance::StartRecording(TContextInterface&) { recorder_->StartRecording(); }
void TEventDispatcherInstance::StopRecording(TContextInterface&) { recorder_->StopRecording(); }

void TEventDispatcherInstance::Clear(TContextInterface&) {
  recorder_->Clear();
  playList_.clear();
}

// One event per phase: its entries go on the stack as pairs, "cdict" makes
// the dictionary again, and the procedure runs on it; then this method is
// delivered again (phase 1) for the next one. The entries are checked
// before anything is pushed, so a bad event leaves the stack as it was.
void TEventDispatcherInstance::Play(TContextInterface& c) {
  if (c.GetPhase() == 0) {
    std::vector<TRecordedEvent> recorded = recorder_->TakeRecorded();
    playList_.insert(playList_.end(), std::make_move_iterator(recorded.begin()),
                     std::make_move_iterator(recorded.end()));
  }
  if (playList_.empty()) {
    c.SetPhase(0);
    return;
  }
  const TRecordedEvent next = playList_.front();
  TSLDictionary& event = *next.event;
  for (int i = 0; i < event.GetCount(); ++i) {
    TSLObject* value = event.GetObjAtIndex(i);
    if (SLCast<TSLString>(value) == nullptr && SLCast<TSLLongint>(value) == nullptr) {
      c.SetPhase(0);
      throw Exception("EventDispatcher.Play: illegal type in play list");
    }
  }
  playList_.erase(playList_.begin());
  c.SetPhase(1);
  for (int i = 0; i < event.GetCount(); ++i) {
    c.PushObject(new TSLIdent(false, event.GetNameAtIndex(i)));
    c.PushObject(event.GetObjAtIndex(i)->CopyObject());
  }
  c.PushInteger(event.GetCount());
  // Last pushed runs first.
  c.ExecuteName(next.procedure);
  c.ExecuteName("cdict");
}

const std::vector<TEventDispatcherInstance::TMethodEntry>& TEventDispatcherInstance::Methods() {
  using M = TEventDispatcherInstance;
  static const std::vector<TMethodEntry> methods = {
      {"RegisterEventProcedure", &M::RegisterEventProcedure},
      {"StartRecording", &M::StartRecording},
      {"StopRecording", &M::StopRecording},
      {"Play", &M::Play},
      {"Clear", &M::Clear},
  };
  return methods;
}
