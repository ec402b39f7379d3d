/*
 * Runs one drive command per PutData. The client's command record picks a talk pattern that fills
 * a pooled actor, and the actor is executed. Its completion callback writes the result byte into
 * the record, plus the word or text for the read commands. Each completed command also closes the
 * plugin, so the service's next cmSetData opens it again. Notify tells the service when a command
 * or a close is done.
 */
#include "loader/TalkCommandPlugin.h"

#include "talk/TalkService.h"

TTalkCommandPlugin::TTalkCommandPlugin(TBasicTalkService& talk)
    : talk_(talk), actor_(&talk.Client(), "TTalkCommandPlugin", [this] { Completed(); }) {}

void TTalkCommandPlugin::Close(bool) {
  // Closing during a command fails; the abort flag makes no difference here.
  if (busy_) Fail("Close", "plugin state error");
  open_ = false;
  Notify();
}

void TTalkCommandPlugin::PutData(uint32_t, void* data, bool, uint32_t) {
  // A command needs an open plugin with no command in flight.
  if (busy_ || !open_) Fail("PutData", "plugin state error");
  auto* record = static_cast<TTalkCommandRecord*>(data);
  if (record == nullptr) Fail("PutData", "no command record");
  TTalkActor& actor = *actor_;
  const TBasicTalkPatterns& p = talk_.Patterns;
  // Cleared first, so nothing is left over from the previous command.
  actor.Clear();
  switch (record->Type) {
    case TTalkCommandRecord::ctStopProgram:
      p.StopProgram.Put(actor);
      break;
    case TTalkCommandRecord::ctStartProgram:
      p.StartProgram.Put(actor, record->Address);
      break;
    case TTalkCommandRecord::ctEraseFlash:
      p.EraseFlash.Put(actor, record->Address);
      break;
    case TTalkCommandRecord::ctReadWord:
      p.ReadWord.Put(actor, record->Address);
      break;
    case TTalkCommandRecord::ctWriteWord:
      p.WriteWord.Put(actor, record->Address, record->Value);
      break;
    case TTalkCommandRecord::ctWriteFlashWord:
      p.WriteFlashWord.Put(actor, record->Address, record->Value);
      break;
    case TTalkCommandRecord::ctReadString:
      p.ReadString.Put(actor, record->Address, record->Length);
      break;
    case TTalkCommandRecord::ctWriteString:
      // The text sent is cut to at most 255 characters.
      p.WriteString.Put(actor, record->Address, std::string_view(record->Text).substr(0, 255), record->Length);
      break;
    default:
      // An unknown type sets an error and notifies without running anything. busy_ stays false, so
      // CallClient sees HasError at once.
      SetError("unknown command");
      Notify();
      return;
  }
  // The record is written to in Completed, so the client must keep it alive until then.
  record_ = record;
  actor.Execute();
  busy_ = true;
}

void TTalkCommandPlugin::Completed() {
  // A completion with no command pending is ignored.
  if (!busy_ || record_ == nullptr) return;
  TTalkActor& actor = *actor_;
  actor.Reset();
  record_->Error = actor.GetError();
  if (record_->Error == 0) {
    if (record_->Type == TTalkCommandRecord::ctReadWord)
      record_->Value = static_cast<uint16_t>(talk_.Patterns.ReadWord.GetValue(actor));
    else if (record_->Type == TTalkCommandRecord::ctReadString)
      record_->Text = talk_.Patterns.ReadString.Get(actor);
  }
  record_ = nullptr;
  busy_ = false;
  open_ = false;
  Notify();
}
