#include "script/host/ScrModel.h"

#include <algorithm>

#include "runtime/Exception.h"
#include "script/CharStream.h"
#include "script/Composite.h"
#include "script/DbgInfo.h"
#include "script/Scalars.h"

int TScriptSelection::BreakpointAt(int32_t start) const {
  for (size_t i = 0; i < breakpoints.size(); ++i)
    if (breakpoints[i].start == start) return static_cast<int>(i);
  return -1;
}

TScrModel::~TScrModel() {
  try {
    ClearSources();
  } catch (const std::exception&) {
    // A source that cannot be walked any more keeps its marks.
  }
}

void TScrModel::Change(uint8_t code) {
  changeCode_ = code;
  if (code == scStopped || code == scEnableCommands) commandsEnabled_ = true;
  if (code == scReset || code == scStepStarted || code == scRunStarted || code == scScriptEnded)
    commandsEnabled_ = false;
  if (onChange_) onChange_(*this, code);
}

void TScrModel::ChangeIfNew(uint8_t code) {
  if (code != changeCode_) Change(code);
}

TScriptSelection* TScrModel::SelectionFor(uint16_t storageID) {
  for (TScriptSelection& selection : selections_)
    if (selection.storageID == storageID) return &selection;
  return nullptr;
}

const TScriptSelection* TScrModel::SelectionFor(uint16_t storageID) const {
  return const_cast<TScrModel*>(this)->SelectionFor(storageID);
}

std::string TScrModel::Caption() const {
  return "ScriptDebugger - [" + (context_ ? SLFileNamePart(context_->GetScriptName(), 1) : std::string()) + "]";
}

bool TScrModel::AddSource(const std::string& name, uint16_t storageID, TSLObject* data) {
  if (std::find(sourceNames_.begin(), sourceNames_.end(), name) != sourceNames_.end()) {
    TScriptSelection* known = SelectionFor(storageID);
    if (known != nullptr && data != nullptr) known->data = TSLRef<TSLObject>(data);
    return false;
  }
  sourceNames_.push_back(name);
  TScriptSelection selection;
  selection.storageID = storageID;
  selection.data = TSLRef<TSLObject>(data);
  selections_.push_back(std::move(selection));
  currentStorageID_ = storageID;
  return true;
}

void TScrModel::ClearSources() {
  // A breakpoint lives on its token: left set, it would stop the next run of
  // the same script where the window shows none.
  for (TScriptSelection& selection : selections_)
    for (const TTextSelection& breakpoint : selection.breakpoints)
      if (TSLObject* token = FindIdent(selection, breakpoint.start)) token->GetDbgInfo()->SetBreakpoint(false);
  sourceNames_.clear();
  selections_.clear();
  currentStorageID_ = 0;
  breakpointIndex_ = -1;
  found_ = nullptr;
}

void TScrModel::ShowPosition(uint16_t storageID, int32_t start, int32_t length) {
  TScriptSelection* selection = SelectionFor(storageID);
  if (selection == nullptr) return;
  currentStorageID_ = storageID;
  if (selection->current.value == psCurrent || selection->current.value == psExecuted) {
    previousPosition_ = selection->current;
    Change(scRemovePosition);
  }
  selection = SelectionFor(storageID);  // the window may have added nothing, but stay safe
  selection->current = TTextSelection{start, length, psCurrent};
  Change(scShowPosition);
}

void TScrModel::PositionDone() {
  TScriptSelection* selection = SelectionFor(currentStorageID_);
  if (selection == nullptr || selection->current.value != psCurrent) return;
  Change(scPositionExecuted);
  selection = SelectionFor(currentStorageID_);
  if (selection != nullptr) selection->current.value = psExecuted;
}

TSLObject* TScrModel::FindIdent(const TScriptSelection& selection, int32_t position) {
  searchPosition_ = position;
  searchStorageID_ = selection.storageID;
  found_ = nullptr;
  TSLComposite* composite = selection.data ? selection.data->AsComposite() : nullptr;
  TSLCollection* collection = composite ? composite->AsCollection() : nullptr;
  if (collection == nullptr) return nullptr;
  collection->ForEach(true, [this](const TForEachInfo& info, bool& stop) {
    if (dynamic_cast<TSLIdent*>(info.object) == nullptr) return;
    const TDbgInfo* debug = info.object->GetDbgInfo();
    if (debug == nullptr || debug->GetStorageID() != searchStorageID_) return;
    if (searchPosition_ >= debug->GetTokPos() && searchPosition_ <= debug->GetTokPos() + debug->GetTokLength()) {
      found_ = info.object;
      stop = true;
    }
  });
  return found_;
}

void TScrModel::ToggleBreak(uint16_t storageID, int32_t position) {
  TScriptSelection* selection = SelectionFor(storageID);
  if (selection == nullptr || FindIdent(*selection, position) == nullptr) return;
  TDbgInfo* debug = found_->GetDbgInfo();
  currentStorageID_ = storageID;
  if (!debug->GetBreakpoint()) {
    selection->breakpoints.push_back(TTextSelection{debug->GetTokPos(), debug->GetTokLength(), storageID});
    breakpointIndex_ = static_cast<int>(selection->breakpoints.size()) - 1;
    debug->SetBreakpoint(true);
    Change(scBreakpointSet);
    return;
  }
  const int index = selection->BreakpointAt(debug->GetTokPos());
  if (index < 0) throw Exception("TScrModel.ToggleBreak: internal error");
  debug->SetBreakpoint(false);
  breakpointIndex_ = index;
  Change(scBreakpointRemoved);
  selection = SelectionFor(storageID);
  if (selection != nullptr && index < static_cast<int>(selection->breakpoints.size()))
    selection->breakpoints.erase(selection->breakpoints.begin() + index);
}
