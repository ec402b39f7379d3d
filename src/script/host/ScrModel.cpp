/*
 * Debugger model. Each source has a TScriptSelection with its storage ID, parsed data, current
 * position and breakpoint ranges; sourceNames_ and selections_ are parallel vectors with the same
 * index for the same source. Each state change goes through Change as a code to the onChange_
 * listener and also updates commandsEnabled_. A breakpoint is kept in two places: as a text range
 * in the selection and as a flag on the identifier token's debug info. FindIdent locates that
 * token by walking the data, and the model keeps both records in step when data is replaced or
 * sources are cleared. Selections are looked up again after Change, since the listener may change
 * selections_.
 */
#include "script/host/ScrModel.h"

#include <algorithm>

#include "runtime/Exception.h"
#include "script/CharStream.h"
#include "script/Composite.h"
#include "script/DbgInfo.h"
#include "script/SLArray.h"
#include "script/Scalars.h"

// A linear search on the exact start; answers -1 when no range starts there.
int TScriptSelection::BreakpointAt(int32_t start) const {
  for (size_t i = 0; i < breakpoints.size(); ++i)
    if (breakpoints[i].start == start) return static_cast<int>(i);
  return -1;
}

// Nothing may escape the destructor, which is noexcept by default, so a throw here would terminate
// the program.
TScrModel::~TScrModel() {
  try {
    ClearSources();
  } catch (const std::exception&) {
    // A source that cannot be walked any more keeps its marks.
  }
}

void TScrModel::Change(uint8_t code) {
  changeCode_ = code;
  // The flag is set before the listener runs, so the listener sees the new state; codes in neither
  // list leave it as it was.
  if (code == scStopped || code == scEnableCommands) commandsEnabled_ = true;
  if (code == scReset || code == scStepStarted || code == scRunStarted || code == scScriptEnded)
    commandsEnabled_ = false;
  if (onChange_) onChange_(*this, code);
}

void TScrModel::ChangeIfNew(uint8_t code) {
  // Skips notifying again when the code equals the last one sent.
  if (code != changeCode_) Change(code);
}

TScriptSelection* TScrModel::SelectionFor(uint16_t storageID) {
  for (TScriptSelection& selection : selections_)
    if (selection.storageID == storageID) return &selection;
  return nullptr;
}

const TScriptSelection* TScrModel::SelectionFor(uint16_t storageID) const {
  // Shares the non-const search, which only reads.
  return const_cast<TScrModel*>(this)->SelectionFor(storageID);
}

std::string TScrModel::Caption() const {
  // Without a context the brackets stay empty: "ScriptDebugger - []".
  return "ScriptDebugger - [" + (context_ ? SLFileNamePart(context_->GetScriptName(), 1) : std::string()) + "]";
}

bool TScrModel::AddSource(const std::string& name, uint16_t storageID, TSLObject* data) {
  // For a known name, nothing is added and false is returned; the selection with the given storage
  // ID (looked up by ID, not by name) only gets the new data, and its breakpoint flags move to the
  // new tokens.
  if (std::find(sourceNames_.begin(), sourceNames_.end(), name) != sourceNames_.end()) {
    TScriptSelection* known = SelectionFor(storageID);
    if (known != nullptr && data != nullptr) ReplaceData(*known, data);
    return false;
  }
  sourceNames_.push_back(name);
  TScriptSelection selection;
  selection.storageID = storageID;
  selection.data = TSLRef<TSLObject>(data);
  selections_.push_back(std::move(selection));
  // A newly added source becomes the current one.
  currentStorageID_ = storageID;
  return true;
}

void TScrModel::ClearSources() {
  // A breakpoint lives on its token: left set, it would stop the next run of
  // the same script where the window shows none.
  for (TScriptSelection& selection : selections_)
    for (const TTextSelection& breakpoint : selection.breakpoints)
      if (TSLObject* token = FindIdent(selection, breakpoint.start, true)) token->GetDbgInfo()->SetBreakpoint(false);
  // Names and selections are cleared together, keeping the index pairing that SourceFor relies on.
  sourceNames_.clear();
  selections_.clear();
  currentStorageID_ = 0;
  breakpointIndex_ = -1;
  // found_ would otherwise point into the dropped data.
  found_ = nullptr;
}

void TScrModel::ShowPosition(uint16_t storageID, int32_t start, int32_t length) {
  TScriptSelection* selection = SelectionFor(storageID);
  if (selection == nullptr) return;
  currentStorageID_ = storageID;
  // Only a range that is still marked is taken down first; the listener gets scRemovePosition with
  // the old range in previousPosition_.
  if (selection->current.value == psCurrent || selection->current.value == psExecuted) {
    previousPosition_ = selection->current;
    Change(scRemovePosition);
  }
  selection = SelectionFor(storageID);  // the window may have added nothing, but stay safe
  // Set only after the removal notice, so the listener then reads the new range.
  selection->current = TTextSelection{start, length, psCurrent};
  Change(scShowPosition);
}

void TScrModel::PositionDone() {
  TScriptSelection* selection = SelectionFor(currentStorageID_);
  // Only a position still marked current turns executed, so a second call sends no notice.
  if (selection == nullptr || selection->current.value != psCurrent) return;
  Change(scPositionExecuted);
  selection = SelectionFor(currentStorageID_);
  // Changed after the listener runs, so the listener still sees psCurrent.
  if (selection != nullptr) selection->current.value = psExecuted;
}

TSLObject* TScrModel::FindIdent(const TScriptSelection& selection, int32_t position, bool exactStart) {
  // The search parameters sit in members because the callback captures only this; the result also
  // stays in found_, which ToggleBreak reads.
  searchPosition_ = position;
  searchExactStart_ = exactStart;
  searchStorageID_ = selection.storageID;
  found_ = nullptr;
  TSLComposite* composite = selection.data ? selection.data->AsComposite() : nullptr;
  TSLCollection* collection = composite ? composite->AsCollection() : nullptr;
  // Data that is not a collection has no tokens, so nothing is found.
  if (collection == nullptr) return nullptr;
  collection->ForEach(true, [this](const TForEachInfo& info, bool& stop) {
    if (dynamic_cast<TSLIdent*>(info.object) == nullptr) return;
    const TDbgInfo* debug = info.object->GetDbgInfo();
    if (debug == nullptr || debug->GetStorageID() != searchStorageID_) return;
    // For a token at 10 with length 3, an exact search matches only 10, while a covering search
    // matches 10 through 13, one past the end included.
    const bool covers = searchExactStart_ ? searchPosition_ == debug->GetTokPos()
                                          : searchPosition_ >= debug->GetTokPos() &&
                                                searchPosition_ <= debug->GetTokPos() + debug->GetTokLength();
    if (covers) {
      found_ = info.object;
      // The walk stops at the first match in visiting order.
      stop = true;
    }
  });
  return found_;
}

void TScrModel::ReplaceData(TScriptSelection& selection, TSLObject* data) {
  // Flags are cleared on the old tokens, then set on the new tokens with the same starts; a range
  // whose start has no identifier in the new data keeps its range but gets no flag.
  if (selection.data.get() == data) return;
  for (const TTextSelection& breakpoint : selection.breakpoints)
    if (TSLObject* token = FindIdent(selection, breakpoint.start, true)) token->GetDbgInfo()->SetBreakpoint(false);
  selection.data = TSLRef<TSLObject>(data);
  for (const TTextSelection& breakpoint : selection.breakpoints)
    if (TSLObject* token = FindIdent(selection, breakpoint.start, true)) token->GetDbgInfo()->SetBreakpoint(true);
}

TSLObject* TScrModel::FirstRunIdentOnLine(const TScriptSelection& selection, int32_t line) const {
  TSLComposite* composite = selection.data ? selection.data->AsComposite() : nullptr;
  TSLCollection* collection = composite ? composite->AsCollection() : nullptr;
  if (collection == nullptr) return nullptr;
  TSLObject* first = nullptr;
  int32_t firstPos = 0;
  const uint16_t storageID = selection.storageID;
  // Nested blocks are visited after the tokens around them, so the whole
  // collection is walked for the lowest position.
  collection->ForEach(true, [&](const TForEachInfo& info, bool&) {
    // Only identifiers whose parent is a TSLBlock count.
    if (dynamic_cast<TSLIdent*>(info.object) == nullptr || dynamic_cast<TSLBlock*>(info.parent) == nullptr) return;
    const TDbgInfo* debug = info.object->GetDbgInfo();
    if (debug == nullptr || debug->GetStorageID() != storageID || debug->GetTokLine() != line) return;
    // The lowest position wins: tokens at 40 and 35 on the line give the one at 35.
    if (first == nullptr || debug->GetTokPos() < firstPos) {
      first = info.object;
      firstPos = debug->GetTokPos();
    }
  });
  return first;
}

// Throws with the operation's name rather than answering null.
TScriptSelection& TScrModel::SourceFor(uint16_t storageID, const char* operation) {
  TScriptSelection* selection = SelectionFor(storageID);
  if (selection == nullptr)
    throw Exception(std::string("TScrModel.") + operation + ": no source with storage ID " + std::to_string(storageID));
  return *selection;
}

TScriptSelection& TScrModel::SourceFor(const std::string& storageName, const char* operation) {
  const auto name = std::find(sourceNames_.begin(), sourceNames_.end(), storageName);
  if (name == sourceNames_.end())
    throw Exception(std::string("TScrModel.") + operation + ": no source '" + storageName + "'");
  // The name's index is also the index of its selection.
  return selections_[static_cast<size_t>(name - sourceNames_.begin())];
}

void TScrModel::AddBreakpoint(TScriptSelection& selection, TDbgInfo& debug) {
  currentStorageID_ = selection.storageID;
  selection.breakpoints.push_back(TTextSelection{debug.GetTokPos(), debug.GetTokLength(), selection.storageID});
  // Tells the listener which entry changed; the token flag is set before the notice.
  breakpointIndex_ = static_cast<int>(selection.breakpoints.size()) - 1;
  debug.SetBreakpoint(true);
  Change(scBreakpointSet);
}

void TScrModel::RemoveBreakpoint(uint16_t storageID, int index, TDbgInfo& debug) {
  currentStorageID_ = storageID;
  debug.SetBreakpoint(false);
  breakpointIndex_ = index;
  Change(scBreakpointRemoved);
  // The window painted the range from the list: it goes only now.
  TScriptSelection* selection = SelectionFor(storageID);
  // An index the listener has pushed past the end erases nothing.
  if (selection != nullptr && index < static_cast<int>(selection->breakpoints.size()))
    selection->breakpoints.erase(selection->breakpoints.begin() + index);
}

void TScrModel::ToggleBreak(uint16_t storageID, int32_t position) {
  TScriptSelection* selection = SelectionFor(storageID);
  if (selection == nullptr || FindIdent(*selection, position) == nullptr) return;
  // found_ holds the token that FindIdent has just returned.
  TDbgInfo* debug = found_->GetDbgInfo();
  if (!debug->GetBreakpoint()) {
    AddBreakpoint(*selection, *debug);
    return;
  }
  const int index = selection->BreakpointAt(debug->GetTokPos());
  // The flag is set but no range starts at the token, so the two records disagree.
  if (index < 0) throw Exception("TScrModel.ToggleBreak: internal error");
  RemoveBreakpoint(storageID, index, *debug);
}

bool TScrModel::SetBreakAtLine(uint16_t storageID, int32_t line) {
  TScriptSelection& selection = SourceFor(storageID, "SetBreakAtLine");
  TSLObject* token = FirstRunIdentOnLine(selection, line);
  if (token == nullptr) return false;
  TDbgInfo* debug = token->GetDbgInfo();
  // A line whose token is already flagged answers true without adding a second entry.
  if (!debug->GetBreakpoint()) AddBreakpoint(selection, *debug);
  return true;
}

bool TScrModel::SetBreakAtLine(const std::string& storageName, int32_t line) {
  return SetBreakAtLine(SourceFor(storageName, "SetBreakAtLine").storageID, line);
}

bool TScrModel::ClearBreakAtLine(uint16_t storageID, int32_t line) {
  bool cleared = false;
  // Walking from the end means an erase never shifts entries still to be visited; an unknown ID
  // throws before the loop.
  for (int index = static_cast<int>(SourceFor(storageID, "ClearBreakAtLine").breakpoints.size()) - 1; index >= 0;
       --index) {
    // Looked up again each time: the window is told of every removal.
    const TScriptSelection* selection = SelectionFor(storageID);
    if (selection == nullptr || index >= static_cast<int>(selection->breakpoints.size())) continue;
    TSLObject* token = FindIdent(*selection, selection->breakpoints[static_cast<size_t>(index)].start, true);
    // Ranges whose token is missing or lies on another line are skipped.
    if (token == nullptr || token->GetDbgInfo()->GetTokLine() != line) continue;
    RemoveBreakpoint(storageID, index, *token->GetDbgInfo());
    cleared = true;
  }
  return cleared;
}

bool TScrModel::ClearBreakAtLine(const std::string& storageName, int32_t line) {
  return ClearBreakAtLine(SourceFor(storageName, "ClearBreakAtLine").storageID, line);
}
