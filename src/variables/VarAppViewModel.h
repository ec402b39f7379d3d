#pragma once
// What the variable list of one section shows and does, without its
// window: the rows of the variables the engineer's level may see, the value
// editor over the selected row, the actions that read, write and remove in
// a turn at the variable service, copying and creating user variables, the
// cyclic reading, and the property inspector of the selected variable. The
// window paints it and forwards keys and clicks; tests drive it directly.
//
// Rows point into the section; they are made again on every update
// broadcast of the service, which comes before the commit that frees what
// was deleted, so a row never outlives its variable.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/MxTask.h"
#include "runtime/MxTaskControl.h"
#include "variables/PropertyEditorModel.h"
#include "variables/VariableClient.h"

class TDirItem;
class TVarItem;
class TVariableService;

struct TVarRow {
  TVarItem* Var = nullptr;
  std::string Name, Value, Type, Address, Scale;
  bool Writable = false;
};

// A "New ... Variable" entry: its caption and the type it creates.
struct TNewVarEntry {
  const char* Caption;
  const char* TypeName;
  bool Numeric;  // may become the default of the drop-down button
};

class TVarAppViewModel {
 public:
  enum TAction : uint8_t { paNone = 0, paReadSelected = 1, paWriteSelected = 2, paReadAll = 3, paRemoveSelected = 4 };
  enum TCyclicPhase : uint8_t { cpStopped = 0, cpRequest = 1, cpWait = 2 };
  static constexpr int32_t kCycleMs = 1000;       // after a cyclic "read all"
  static constexpr int32_t kPendingPollMs = 333;  // while an action is pending
  static constexpr int kNameWidth = 160;
  static constexpr int kValueWidth = 120;
  static const std::vector<TNewVarEntry>& NewEntries();

  // userName: the device's "UserName" ("DEVELOPER" in any case sees and
  // writes what a developer may). The settings come from manager, else from
  // the program's variable manager.
  TVarAppViewModel(TVariableService& service, TDirItem& section, const std::string& userName,
                   const TVariableManager* manager = nullptr);
  ~TVarAppViewModel();
  TVarAppViewModel(const TVarAppViewModel&) = delete;
  TVarAppViewModel& operator=(const TVarAppViewModel&) = delete;

  // Empty once the section is gone (deleted, or the service stopped).
  const std::vector<TVarRow>& Rows() const;
  TDirItem* Section() const { return section_; }
  int Selected() const { return selected_; }
  TVarItem* SelectedVar() const;
  // -1 or a row out of range: no selection (the inspector keeps its list).
  void Select(int row);
  int RowOf(const std::string& name) const;

  // --- Actions. Each pending one runs in the client's next turn; one that
  // finds another pending does nothing (false).
  bool Action(uint8_t code);
  bool ReadSelected() { return Action(paReadSelected); }
  bool WriteSelected() { return Action(paWriteSelected); }
  bool ReadAll() { return Action(paReadAll); }
  bool RemoveSelected() { return Action(paRemoveSelected); }
  uint8_t Pending() const { return pending_; }
  // A user variable after the selected row, in the client's next turn: a
  // copy of the selected one on the next cell, or a new one of typeName
  // (at the end without a selection). Either is selected when made.
  void CopySelected();
  void NewVariable(const std::string& typeName);
  // The property inspector comes up with the selected variable.
  void EditProperties();
  void ToggleDetails();

  // Enabled states of the actions.
  bool CanRead() const { return SelectedVar() != nullptr; }
  bool CanWrite() const;
  bool CanRemove() const { return SelectedVar() != nullptr; }
  bool CanCopy() const { return SelectedVar() != nullptr; }
  bool CanEditProperties() const { return SelectedVar() != nullptr; }
  // Read All and the new variables: while the section is there.
  bool HasSection() const { return Live(); }
  bool ShowDetails() const { return client_.ShowDetails; }
  // "Show Details" or "Hide Details": the caption and hint of the toggle.
  std::string DetailsCaption() const;
  // Name, Value, Type, Address, Scale; a hidden detail column is 0 wide.
  std::array<int, TVariableClient::kColumns> ColumnWidths() const;
  // The window's widths; the detail columns' only while they are shown.
  void KeepWidths(const std::array<int, TVariableClient::kColumns>& widths);

  // --- Cyclic reading: while the button is down, "read all" every cycle.
  void SetCyclic(bool down);
  bool Cyclic() const { return cyclic_; }
  uint8_t CyclicPhase() const { return phase_; }
  // The wait the cyclic task took last (ms).
  int32_t CyclicWait() const { return cyclicWait_; }

  // --- The value editor over the selected row's Value cell.
  const std::string& EditText() const { return editText_; }
  bool Editing() const { return editing_; }
  bool EditEnabled() const { return CanWrite(); }
  // A typed "-", digit or hexadecimal letter starts editing with it; false
  // for any other key or when the selected variable cannot be written.
  bool StartEditing(char key);
  // The engineer typed in the editor: its text is kept over refreshes.
  void EditChanged(const std::string& text);
  // Enter: a changed text becomes the variable's value (not yet the
  // drive's: "Write Variable" sends it). A refused text is told through
  // OnError and stays in the editor (false).
  bool Enter(const std::string& text);
  // Escape: back to the shown value.
  void Escape();
  // A double-click on a Bool16 variable's editor: the other of "TRUE" and
  // "FALSE", entered at once. False for other variables.
  bool ToggleBool();

  // The service's transfer error ("" while transfers go well).
  std::string StatusText() const;
  std::string CountText() const;

  // The inspector shows the list of the variable the selection moved to
  // last; SetProperty sets its row from the editor's text (see
  // TPropertyInspectorModel::Set).
  TPropertyInspectorModel& Inspector() { return inspector_; }
  bool SetProperty(int row, const std::string& text);
  TVariableService& Service() const { return service_; }
  const TVariableClient& Client() const { return client_; }
  uint8_t VisibleMask() const { return visibleMask_; }
  uint8_t WritableMask() const { return writableMask_; }

  std::function<void()> OnChanged;                       // rows, selection, editor or status changed
  std::function<void(const std::string& text)> OnError;  // a message box

 private:
  enum TEditKind : uint8_t { ekCopy, ekNew };
  struct TEdit {
    TEditKind Kind;
    std::string TypeName;
  };

  // The section is there and the service behind it.
  bool Live() const;
  void Request();
  void Serve();
  void Perform(uint8_t action);
  void PerformEdit(const TEdit& edit);
  void Copy(TVarItem& source);
  void Refresh();
  void ShowSelection(bool moved);
  bool Listed(const TVarItem& var) const;
  bool Writable(const TVarItem& var) const;
  void CyclicStep(TMxTask& task);
  void Changed();
  void Error(const std::string& text);

  TVariableService& service_;
  TDirItem* section_;
  TVariableClient client_;
  uint8_t visibleMask_ = 0x01;
  uint8_t writableMask_ = 0x02;
  std::vector<TVarRow> rows_;
  int selected_ = -1;
  TVarItem* selectAfter_ = nullptr;  // compared with the rows, never followed
  uint8_t pending_ = paNone;
  std::vector<TEdit> edits_;
  std::string editText_;
  bool editing_ = false;
  bool cyclic_ = false;
  uint8_t phase_ = cpStopped;
  int32_t cyclicWait_ = 0;
  TVarItem* inspected_ = nullptr;  // whose list the inspector shows
  TPropertyInspectorModel inspector_;
  TMxSignal wake_;
  TMxTaskPtr task_;
};
