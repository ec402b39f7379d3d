/*
 * Implements the debugger interface on top of TScrModel: each call updates the model and raises a
 * change code. The model's change event, set in the constructor, forwards that code to the view
 * when there is one. The window's step and run commands pass through Command, which checks the
 * model's commands flag and the task's acceptance before reporting that a run or step started.
 */
#include "script/host/ScriptDebugger.h"

#include "script/StorageManager.h"
#include "script/host/ScriptTask.h"

TScriptDebugger::TScriptDebugger(TStorageManager& storage, const TScrViewFactory& viewFactory) : storage_(storage) {
  if (viewFactory) view_ = viewFactory(*this);
  // The handler captures this; the destructor clears it first, so no change reaches a view that is
  // being torn down.
  model_.SetOnChange([this](TScrModel& model, uint8_t code) {
    if (view_) view_->ModelChanged(model, code);
  });
}

TScriptDebugger::~TScriptDebugger() {
  model_.SetOnChange(nullptr);
  // An auto-freed task goes soon after its end: its window may stay, so
  // that the user can still read how the run ended.
  if (view_ && view_->DebuggerGone()) (void)view_.release();
  view_.reset();
}

void TScriptDebugger::ShowMessage(const std::string& text) {
  model_.SetMessage(text);
  model_.Change(scMessage);
}

void TScriptDebugger::Reset() {
  model_.ClearSources();
  model_.Change(scReset);
}

void TScriptDebugger::AddSource(const std::string& name, uint16_t storageID, TSLObject* data) {
  if (model_.AddSource(name, storageID, data)) model_.Change(scSourceAdded);
}

void TScriptDebugger::ShowPosition(uint16_t storageID, int32_t start, int32_t length) {
  if (model_.SelectionFor(storageID) == nullptr) {
    const uint16_t count = static_cast<uint16_t>(storage_.IDs().Count());
    // Storage IDs run from 1 to the ID count; 0 and anything above the count are dropped without
    // showing a position.
    if (storageID == 0 || storageID > count) return;
    try {
      // An unknown source is added under its storage name with no collection.
      AddSource(storage_.IDs().GetIDInfo(storageID), storageID, nullptr);
    } catch (const std::exception&) {
      return;  // a deleted ID: there is no source to show
    }
  }
  model_.ShowPosition(storageID, start, length);
}

void TScriptDebugger::StepInto() { Command(TScriptTask::rsStepInto); }
void TScriptDebugger::StepOver() { Command(TScriptTask::rsStepOver); }
void TScriptDebugger::Run() { Command(TScriptTask::rsRun); }

void TScriptDebugger::Command(uint8_t runState) {
  if (!model_.CommandsEnabled()) return;
  auto* task = dynamic_cast<TScriptTask*>(model_.Task());
  // A task that is not a TScriptTask, or one that refuses the command, leaves the model unchanged.
  if (task == nullptr || !task->DebugCommand(runState)) return;
  if (runState == TScriptTask::rsRun)
    RunStarted();
  else
    StepStarted();
}

void TScriptDebugger::WindowClosed() {
  if (TScriptTaskInterface* task = model_.Task()) task->Abort();
}
