/*
 * The logic of the variable list window: rows for one section's listed variables, the selection, a
 * value editor, a property inspector and cyclic reading. Actions and edits are only queued; Serve
 * carries them out under the service's lock when the provider grants this client its turn, and
 * then releases the turn. A scheduler task moves between cpRequest and cpWait and asks for a
 * read-all turn about every kCycleMs while cyclic_ is set. The provider's update broadcasts call
 * Refresh, which rebuilds the rows and lets go of a deleted section or inspected variable.
 */
#include "variables/VarAppViewModel.h"

#include <cstdio>
#include <exception>

#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "platform/AsciiText.h"
#include "script/SLDictionary.h"
#include "variables/DirItem.h"
#include "variables/VarItem.h"
#include "variables/VariableService.h"

namespace {

constexpr uint8_t kBool16 = 7;

std::string ScaleText(double scale) {
  char text[48];
  // For example, a scale of 1.0 is shown as "1.0000e+00".
  std::snprintf(text, sizeof text, "%8.4e", scale);
  return text;
}

bool StartsEditing(char key) {
  // Minus, decimal digits and hexadecimal digits of either case; the key pressed becomes the whole
  // editor text.
  return key == '-' || (key >= '0' && key <= '9') || (key >= 'a' && key <= 'f') || (key >= 'A' && key <= 'F');
}

}  // namespace

const std::vector<TNewVarEntry>& TVarAppViewModel::NewEntries() {
  static const std::vector<TNewVarEntry> entries{
      {"New SInt16 Variable", "SInt16", true},    {"New UInt16 Variable", "UInt16", true},
      {"New S&Int32 Variable", "SInt32", true},   {"New U&Int32 Variable", "UInt32", true},
      {"New SInt48 Variable", "SInt48", true},    {"New UInt48 Variable", "UInt48", true},
      {"New &Boolean Variable", "Bool16", false}, {"New &String Variable", "String", false},
      {"New &Float32 Variable", "Float32", true},
  };
  return entries;
}

TVarAppViewModel::TVarAppViewModel(TVariableService& service, TDirItem& section, const std::string& userName,
                                   const TVariableManager* manager)
    : service_(service), section_(&section), client_(manager != nullptr ? manager : ProgramVariableManager()) {
  // Widens the AccessMask bits that list a variable and allow writing it; any other user name
  // keeps the members' initial masks.
  if (platform::AsciiEquals(userName, "DEVELOPER")) {
    visibleMask_ = 0x11;
    writableMask_ = 0x22;
  }
  // Name and Value open at the window's own widths; the manager's settings
  // are for the detail columns.
  client_.Widths[0] = kNameWidth;
  client_.Widths[1] = kValueWidth;
  // Set before Connect so that every serve and update from the provider reaches this model.
  client_.OnServe = [this](TServiceClient&) { Serve(); };
  client_.OnUpdate = [this](TServiceClient&) { Refresh(); };
  client_.Connect(service.Provider());
  // The rows exist before the task's first step can ask for a read-all.
  Refresh();
  task_ = MakeTask(service.Device().Manager().Scheduler());
  task_->OnExecute = [this](TMxTask& task) { CyclicStep(task); };
  // The set wake lets the first step run at once; that step asks for a read only if cyclic_ is
  // already set.
  phase_ = cpRequest;
  wake_.SetState(true);
  task_->Start();
}

TVarAppViewModel::~TVarAppViewModel() {
  // Set before the task goes, so a later SetCyclic no longer wakes it.
  phase_ = cpStopped;
  task_.reset();
  // A turn still queued goes; a transfer of ours on the line is the
  // service's and ends without us.
  client_.Disconnect();
}

void TVarAppViewModel::Changed() {
  if (OnChanged) OnChanged();
}

void TVarAppViewModel::Error(const std::string& text) {
  if (OnError) OnError(text);
}

// --- The rows.

bool TVarAppViewModel::Live() const { return section_ != nullptr && client_.IsConnected(); }

const std::vector<TVarRow>& TVarAppViewModel::Rows() const {
  static const std::vector<TVarRow> none;
  // Once the section is gone or the client is disconnected, every view of the rows is empty, so
  // selection, counting and actions find nothing.
  return Live() ? rows_ : none;
}

TVarItem* TVarAppViewModel::SelectedVar() const {
  const std::vector<TVarRow>& rows = Rows();
  return selected_ >= 0 && selected_ < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(selected_)].Var
                                                                     : nullptr;
}

int TVarAppViewModel::RowOf(const std::string& name) const {
  const std::vector<TVarRow>& rows = Rows();
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].Name == name) return static_cast<int>(i);
  return -1;
}

bool TVarAppViewModel::Listed(const TVarItem& var) const {
  // For example, an AccessMask of 0x10 is listed under the developer mask 0x11.
  return !var.Has(varflags::kDeleted) && (var.AccessMask & visibleMask_) != 0;
}

bool TVarAppViewModel::Writable(const TVarItem& var) const { return (var.AccessMask & writableMask_) != 0; }

void TVarAppViewModel::Refresh() {
  TVarItem* previous = SelectedVar();
  // A variable chosen by remove, copy or new wins over the old selection; it is matched by
  // pointer, and if it is not listed, nothing is selected.
  TVarItem* wanted = selectAfter_ != nullptr ? selectAfter_ : previous;
  selectAfter_ = nullptr;
  rows_.clear();
  selected_ = -1;
  // A section marked deleted is freed by the commit after this broadcast;
  // a client the provider let go has no service behind it any more.
  if (section_ != nullptr && (section_->Has(dirflags::kDeleted) || !client_.IsConnected())) section_ = nullptr;
  bool inspectedLives = false;
  for (int i = 0; section_ != nullptr && i < section_->VarCount(); ++i) {
    TVarItem& var = section_->GetVarItem(i);
    // Checked for every variable, listed or not, so an inspected variable stays inspected while it
    // exists.
    if (&var == inspected_ && !var.Has(varflags::kDeleted)) inspectedLives = true;
    if (!Listed(var)) continue;
    TVarRow row;
    row.Var = &var;
    row.Name = var.Name();
    row.Value = var.GetDispStr();
    row.Type = TVariableManager::TypeNameOf(TVariableManager::TypeCodeOf(var.TypeName()));
    row.Address = var.AddressText();
    row.Scale = ScaleText(var.EffectiveScale());
    row.Writable = Writable(var);
    if (&var == wanted) selected_ = static_cast<int>(rows_.size());
    rows_.push_back(std::move(row));
  }
  if (inspected_ != nullptr && !inspectedLives) {
    inspected_ = nullptr;
    inspector_.Show(nullptr, nullptr);
  }
  // moved is true when the row now selected holds a different variable, or none.
  ShowSelection(SelectedVar() != previous);
  Changed();
}

void TVarAppViewModel::Select(int row) {
  TVarItem* previous = SelectedVar();
  selected_ = row >= 0 && row < static_cast<int>(Rows().size()) ? row : -1;
  ShowSelection(SelectedVar() != previous);
  Changed();
}

void TVarAppViewModel::ShowSelection(bool moved) {
  TVarItem* var = SelectedVar();
  if (var == nullptr) {
    editText_.clear();
    editing_ = false;
  } else if (moved || !editing_) {
    editText_ = var->GetDispStr();
    editing_ = false;
  }
  // A newly selected variable is inspected at once; otherwise the open inspector only reads its
  // values again.
  if (moved && var != nullptr) {
    inspected_ = var;
    inspector_.Show(&var->Properties(), &service_);
  } else if (inspected_ != nullptr) {
    inspector_.Refresh();
  }
}

// --- Turns at the service.

bool TVarAppViewModel::Action(uint8_t code) {
  // Only one action waits at a time: a second call before Serve returns false and is dropped.
  if (pending_ != paNone || code == paNone || !Live()) return false;
  pending_ = code;
  Request();
  return true;
}

void TVarAppViewModel::CopySelected() {
  if (!Live()) return;
  // Unlike actions, edits pile up, and all of them run in the next turn.
  edits_.push_back({ekCopy, {}});
  Request();
}

void TVarAppViewModel::NewVariable(const std::string& typeName) {
  if (!Live()) return;
  edits_.push_back({ekNew, typeName});
  Request();
}

void TVarAppViewModel::Request() {
  // No second request while one is waiting or while this client holds the turn; Serve asks again
  // after releasing it.
  if (!client_.IsConnected() || client_.Pending() || service_.Provider().CurrentClient() == &client_) return;
  client_.Request();
}

void TVarAppViewModel::Serve() {
  const uint8_t action = pending_;
  // Taken out before running, so anything asked for during the turn waits for the next one.
  const std::vector<TEdit> edits = std::move(edits_);
  pending_ = paNone;
  edits_.clear();
  if (section_ != nullptr && (action != paNone || !edits.empty())) {
    try {
      TVariableLock lock(service_);
      // Edits run before the action; both still see the rows as they were before this turn, until
      // the next Refresh.
      for (const TEdit& edit : edits) PerformEdit(edit);
      Perform(action);
    } catch (const std::exception& e) {
      Error(e.what());
    }
  }
  // Released after an error too, so other clients get their turn.
  client_.Release();
  // Asked for while this turn ran (from an error's message, say).
  if (pending_ != paNone || !edits_.empty()) Request();
}

void TVarAppViewModel::Perform(uint8_t action) {
  TVarItem* var = SelectedVar();
  switch (action) {
    case paReadSelected:
      if (var != nullptr) var->RequestRead();
      break;
    case paWriteSelected:
      if (var != nullptr && Writable(*var)) var->RequestWrite();
      break;
    case paReadAll:
      // Only listed rows are read.
      for (const TVarRow& row : rows_) row.Var->RequestRead();
      break;
    case paRemoveSelected:
      if (var == nullptr) break;
      // The row above becomes the selection, or, when the first row goes, the second one: removing
      // row 0 of 3 selects row 1's variable after Refresh.
      if (selected_ > 0)
        selectAfter_ = rows_[static_cast<size_t>(selected_ - 1)].Var;
      else if (rows_.size() > 1)
        selectAfter_ = rows_[1].Var;
      var->MarkDeleted();
      break;
    default:
      break;
  }
}

void TVarAppViewModel::PerformEdit(const TEdit& edit) {
  // Each on its own: one refused does not keep the others.
  try {
    TVarItem* selected = SelectedVar();
    if (edit.Kind == ekCopy) {
      if (selected != nullptr) Copy(*selected);
      return;
    }
    // An unnamed variable of that type is created at the selected variable's index, or at -1 when
    // nothing is selected.
    selectAfter_ =
        &section_->CreateVar("", edit.TypeName, true, selected != nullptr ? section_->IndexOf(*selected) : -1);
  } catch (const std::exception& e) {
    Error(e.what());
  }
}

void TVarAppViewModel::Copy(TVarItem& source) {
  // The base is the name up to its first "(", so copying "Speed(2)" tries "Speed", "Speed(1)",
  // "Speed(2)" and so on until no undeleted variable has that name.
  const std::string base = source.Name().substr(0, source.Name().find('('));
  const auto taken = [this](const std::string& name) {
    for (int i = 0; i < section_->VarCount(); ++i)
      if (section_->GetVarItem(i).Name() == name && !section_->GetVarItem(i).Has(varflags::kDeleted)) return true;
    return false;
  };
  std::string name = base;
  for (int n = 1; taken(name); ++n) name = base + "(" + std::to_string(n) + ")";
  // The next cell, on the whole address: a carry goes into the high word.
  uint32_t address = source.Address();
  uint8_t bit = source.Bit();
  // A Boolean below bit 15 moves to the next bit of the same word; for example, bit 15 at address
  // 0x100 with a DataSize of 2 becomes bit 0 at 0x102.
  if (source.Class().TypeCode == kBool16 && bit < 15) {
    ++bit;
  } else {
    bit = 0;
    address += static_cast<uint32_t>(source.DataSize());
  }
  // The copy takes all saved keys of the source under the new caption; Bit and Address are set
  // after loading so that they replace the record's.
  TSLRef<TSLDictionary> record = source.SaveToRecord();
  record->SetStringWithName("Caption", name);
  TVarItem& copy = section_->CreateVar(name, source.TypeName(), true, section_->IndexOf(source));
  copy.LoadFromRecord(*record);
  copy.SetBit(bit);
  copy.SetAddress(address);
  selectAfter_ = &copy;
}

// --- Enabled states and columns.

bool TVarAppViewModel::CanWrite() const {
  const TVarItem* var = SelectedVar();
  return var != nullptr && Writable(*var);
}

std::string TVarAppViewModel::DetailsCaption() const { return client_.ShowDetails ? "Hide Details" : "Show Details"; }

void TVarAppViewModel::ToggleDetails() {
  client_.ShowDetails = !client_.ShowDetails;
  Changed();
}

std::array<int, TVariableClient::kColumns> TVarAppViewModel::ColumnWidths() const {
  std::array<int, TVariableClient::kColumns> widths = client_.Widths;
  // Columns 2 to 4 have zero width while details are hidden.
  if (!client_.ShowDetails) widths[2] = widths[3] = widths[4] = 0;
  return widths;
}

void TVarAppViewModel::KeepWidths(const std::array<int, TVariableClient::kColumns>& widths) {
  // With details hidden only Name and Value are kept, so the zero widths shown for the detail
  // columns never replace their stored widths.
  const int kept = client_.ShowDetails ? TVariableClient::kColumns : 2;
  for (int i = 0; i < kept; ++i) client_.Widths[static_cast<size_t>(i)] = widths[static_cast<size_t>(i)];
}

// --- Cyclic reading.

void TVarAppViewModel::SetCyclic(bool down) {
  cyclic_ = down;
  // Pressed: the first reading need not wait for the cycle.
  if (down && phase_ != cpStopped) {
    // While an action is still waiting, the phase is left as it is and cpWait goes on polling.
    if (pending_ == paNone) phase_ = cpRequest;
    wake_.SetState(true);
  }
  Changed();
}

void TVarAppViewModel::CyclicStep(TMxTask& task) {
  // cpRequest asks for a read-all if nothing waits and cyclic_ is set, then waits kCycleMs; cpWait
  // turns back to cpRequest once nothing waits and waits kPendingPollMs; cpStopped waits without
  // limit.
  int32_t wait = kMxInfinite;
  if (phase_ == cpRequest) {
    if (pending_ == paNone && cyclic_) Action(paReadAll);
    phase_ = cpWait;
    wait = kCycleMs;
  } else if (phase_ == cpWait) {
    if (pending_ == paNone) phase_ = cpRequest;
    wait = kPendingPollMs;
  }
  cyclicWait_ = wait;
  // Cleared before waiting, so only a later SetState(true) cuts the wait short.
  wake_.SetState(false);
  task.WaitFor(wake_, wait);
}

// --- The value editor.

bool TVarAppViewModel::StartEditing(char key) {
  if (!StartsEditing(key) || !EditEnabled()) return false;
  editText_ = std::string(1, key);
  editing_ = true;
  Changed();
  return true;
}

void TVarAppViewModel::EditChanged(const std::string& text) {
  if (!EditEnabled()) return;
  editText_ = text;
  editing_ = true;
}

bool TVarAppViewModel::Enter(const std::string& text) {
  TVarItem* var = SelectedVar();
  if (var == nullptr || !Writable(*var)) return false;
  // A text equal to the shown value writes nothing and only ends editing.
  if (text != var->GetDispStr()) {
    try {
      var->SetDispStr(text);
    } catch (const std::exception& e) {
      // Kept to be corrected.
      editText_ = text;
      editing_ = true;
      Error(e.what());
      Changed();
      return false;
    }
  }
  editText_ = var->GetDispStr();
  editing_ = false;
  Changed();
  return true;
}

void TVarAppViewModel::Escape() {
  editing_ = false;
  const TVarItem* var = SelectedVar();
  // With no selection, the editor is emptied.
  editText_ = var != nullptr ? var->GetDispStr() : std::string();
  Changed();
}

bool TVarAppViewModel::ToggleBool() {
  const TVarItem* var = SelectedVar();
  if (var == nullptr || var->Class().TypeCode != kBool16 || !EditEnabled()) return false;
  // Goes by the editor's text, not the variable: "TRUE" becomes "FALSE", and anything else becomes
  // "TRUE".
  return Enter(platform::AsciiEquals(editText_, "TRUE") ? "FALSE" : "TRUE");
}

bool TVarAppViewModel::SetProperty(int row, const std::string& text) {
  // The inspector's list is a variable's: not touched once the service
  // let the list's client go.
  if (!Live() || inspected_ == nullptr) return false;
  return inspector_.Set(row, text);
}

void TVarAppViewModel::EditProperties() {
  TVarItem* var = SelectedVar();
  if (var == nullptr) return;
  // The inspector is only rebuilt for a different variable; for the same one it is just shown
  // again.
  if (inspected_ != var) {
    inspected_ = var;
    inspector_.Show(&var->Properties(), &service_);
  }
  inspector_.SetVisible(true);
}

// --- Status.

std::string TVarAppViewModel::StatusText() const {
  // Empty once the client is disconnected.
  return client_.IsConnected() ? service_.TransferError() : std::string();
}

// Counts listed rows only, and 0 when the list is not live.
std::string TVarAppViewModel::CountText() const { return std::to_string(Rows().size()) + " variables"; }
