#pragma once
// The script debugger's state apart from its window: the sources with their
// breakpoints and current positions, the message, and the change code the
// window reacts to. The window (a TScrView behind IScrView) is told every
// change through the change event and reads what it needs here.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "script/SLContextImpl.h"
#include "script/SLRef.h"

class TDbgInfo;
class TScriptTaskInterface;

// What changed, as the window is told.
enum TScrChange : uint8_t {
  scReset = 0,
  scSourceAdded = 1,
  scStepStarted = 2,
  scStopped = 3,
  scShowStacks = 4,
  scRunStarted = 5,
  scScriptEnded = 6,
  scEnableCommands = 7,
  scShowPosition = 8,
  scRemovePosition = 9,
  scPositionExecuted = 10,
  scBreakpointRemoved = 11,
  scBreakpointSet = 12,
  scMessage = 13,
};

// A range of a source text. value is the storage ID for a breakpoint; for
// the current position it is its state (TPositionState).
struct TTextSelection {
  int32_t start = 0;
  int32_t length = 0;
  int32_t value = 0;
};

enum TPositionState : int32_t { psCurrent = 0, psNone = 1, psExecuted = 2 };

struct TScriptSelection {
  uint16_t storageID = 0;
  std::vector<TTextSelection> breakpoints;
  TTextSelection current{0, 0, psNone};
  // The collection last read from this source, kept alive for the
  // breakpoint search (nil when unknown).
  TSLRef<TSLObject> data;

  // The index of the breakpoint starting at start, or -1.
  int BreakpointAt(int32_t start) const;
};

class TScrModel {
 public:
  using TChangeEvent = std::function<void(TScrModel& model, uint8_t code)>;

  TScrModel() = default;
  // Leaves no breakpoint set on the tokens of its sources.
  ~TScrModel();
  TScrModel(const TScrModel&) = delete;
  TScrModel& operator=(const TScrModel&) = delete;

  uint8_t ChangeCode() const { return changeCode_; }
  // Sets the code and tells the window.
  void Change(uint8_t code);
  // Only when the code differs from the current one.
  void ChangeIfNew(uint8_t code);
  void SetOnChange(TChangeEvent event) { onChange_ = std::move(event); }

  const std::vector<std::string>& SourceNames() const { return sourceNames_; }
  const std::vector<TScriptSelection>& Selections() const { return selections_; }
  // nullptr when the storage ID has no source.
  TScriptSelection* SelectionFor(uint16_t storageID);
  const TScriptSelection* SelectionFor(uint16_t storageID) const;
  // The source whose position or breakpoint changed last.
  uint16_t CurrentStorageID() const { return currentStorageID_; }
  // The breakpoint just set or removed (an index into its source's list).
  int BreakpointIndex() const { return breakpointIndex_; }
  // The position mark being removed (change code 9).
  const TTextSelection& PreviousPosition() const { return previousPosition_; }
  const std::string& Message() const { return message_; }
  // The window's commands: enabled by codes 3 and 7, disabled by 0, 2, 5
  // and 6; the debugger ignores a command while they are disabled.
  bool CommandsEnabled() const { return commandsEnabled_; }
  // Codes after which the window refreshes its stack views (3, 4, 6).
  static bool RefreshesViews(uint8_t code) {
    return code == scStopped || code == scShowStacks || code == scScriptEnded;
  }
  TSLContextImplementation* Context() const { return context_.get(); }
  TScriptTaskInterface* Task() const { return task_; }
  // "ScriptDebugger - [file]" for the context's script.
  std::string Caption() const;

  // True when the name was new.
  bool AddSource(const std::string& name, uint16_t storageID, TSLObject* data);
  void ClearSources();
  void SetContext(TSLContextImplementation* context) { context_ = TSLRef<TSLContextImplementation>(context); }
  void SetTask(TScriptTaskInterface* task) { task_ = task; }
  void SetMessage(const std::string& text) { message_ = text; }

  void ShowPosition(uint16_t storageID, int32_t start, int32_t length);
  void PositionDone();
  // Breakpoint toggle at a caret position of a source; nothing when no
  // identifier of that source covers the position.
  void ToggleBreak(uint16_t storageID, int32_t position);
  // A breakpoint on the first identifier of a line (from 1) that a block
  // runs, the source named by its storage ID or storage name. False when the
  // line has no such identifier (or the source was read without debug
  // information); a line already holding that breakpoint answers true. A
  // source the debugger does not know fails with "TScrModel.SetBreakAtLine:
  // no source ...".
  bool SetBreakAtLine(uint16_t storageID, int32_t line);
  bool SetBreakAtLine(const std::string& storageName, int32_t line);
  // Removes every breakpoint on the line (a caret toggle may have put one on
  // a later token); false when there was none. Unknown sources fail as above.
  bool ClearBreakAtLine(uint16_t storageID, int32_t line);
  bool ClearBreakAtLine(const std::string& storageName, int32_t line);

 private:
  // The identifier of that source whose token covers position (with
  // exactStart: starts there, as a breakpoint's token does), or nullptr.
  TSLObject* FindIdent(const TScriptSelection& selection, int32_t position, bool exactStart = false);
  // The identifier standing in a block (only those are run as tokens) that
  // starts first on line, or nullptr.
  TSLObject* FirstRunIdentOnLine(const TScriptSelection& selection, int32_t line) const;
  TScriptSelection& SourceFor(uint16_t storageID, const char* operation);
  TScriptSelection& SourceFor(const std::string& storageName, const char* operation);
  void AddBreakpoint(TScriptSelection& selection, TDbgInfo& debug);
  // Takes the breakpoint at index off its token and out of the list.
  void RemoveBreakpoint(uint16_t storageID, int index, TDbgInfo& debug);
  // A source read again is a new collection: the breakpoints the window
  // shows move from the old tokens to the new ones.
  void ReplaceData(TScriptSelection& selection, TSLObject* data);

  uint8_t changeCode_ = scReset;
  bool commandsEnabled_ = false;
  TChangeEvent onChange_;
  std::vector<std::string> sourceNames_;
  uint16_t currentStorageID_ = 0;
  int breakpointIndex_ = -1;
  TTextSelection previousPosition_;
  std::string message_;
  TSLRef<TSLContextImplementation> context_;
  // The breakpoint search: where it looked and what it found.
  int32_t searchPosition_ = 0;
  bool searchExactStart_ = false;
  uint16_t searchStorageID_ = 0;
  TSLObject* found_ = nullptr;
  TScriptTaskInterface* task_ = nullptr;
  std::vector<TScriptSelection> selections_;
};
