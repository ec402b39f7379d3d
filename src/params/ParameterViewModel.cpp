/*
 * Models the list of one directory's value parameters for a view, without a window. Rows are
 * rebuilt from the directory, which is found by name; they are filtered by visibility, edit flag
 * and read permission, and stamped with the service's tree generation. While that generation
 * differs from the service's, Rows and every selection routine treat the list as empty. Wanted
 * work is collected as request bits. Each turn the service grants runs one of them: a rebuild at
 * once, or a read or write phase that ends on the next Serve. That Serve releases the turn, asks
 * again if bits remain and refreshes the value texts. Parameter sets are loaded, compared, written
 * and saved through set_.
 */
#include "params/ParameterViewModel.h"

#include <exception>

#include "params/BoolParameters.h"
#include "params/IntParameters.h"
#include "params/ParameterManager.h"
#include "params/ParameterService.h"
#include "platform/AsciiText.h"
#include "runtime/Exception.h"

namespace {

// The value text and its unit as the list shows them.
std::string WithUnit(const std::string& text, const std::string& unit) {
  // For example, "12" with unit "V" gives "12 V", and "12" with no unit gives "12".
  return unit.empty() ? text : text + " " + unit;
}

}  // namespace

TParameterClient::TParameterClient(const TParameterManager* manager) {
  // Without a manager the client keeps its defaults: details off and all widths at 50.
  if (manager == nullptr) return;
  ShowDetails = manager->ShowDetails;
  Widths = manager->ColumnWidths;
}

TParameterViewModel::TParameterViewModel(TParameterService& service, const TParameter& directory,
                                         const std::string& userName, std::function<TUnitSystem()> unitSystem,
                                         const TParameterManager* manager)
    : service_(service),
      directoryName_(directory.Name),
      unitSystem_(std::move(unitSystem)),
      client_(manager != nullptr ? manager : ProgramParameterManager()) {
  // A user named DEVELOPER gets mask 0x30 and everyone else 0x03; the mask goes to CanRead and
  // CanWrite.
  userMask_ = platform::AsciiEquals(userName, "DEVELOPER") ? 0x30 : 0x03;
  editMask_ = service.GetAppFlag("EditPar");
  client_.OnServe = [this](TServiceClient&) { Serve(); };
  // Each notification passes control back to the service's current client.
  client_.OnNotify = [this](void*) { service_.ContinueCurrentClient(); };
  // Whatever changed (values, visibility, a new tree), the list is made again.
  client_.OnUpdate = [this](TServiceClient&) { Request(rqRebuild); };
  client_.Connect(service.Provider());
  // The first list is built in the first turn granted, not here.
  Request(rqRebuild);
}

TParameterViewModel::~TParameterViewModel() { client_.Disconnect(); }

// Rows hold pointers into the tree of treeGeneration_. Once the service's generation moves on,
// those pointers must not be followed.
bool TParameterViewModel::RowsCurrent() const { return treeGeneration_ == service_.TreeGeneration(); }

const std::vector<TParameterRow>& TParameterViewModel::Rows() const {
  // A static empty vector lets the stale case still return a reference.
  static const std::vector<TParameterRow> none;
  return RowsCurrent() ? rows_ : none;
}

TParameter* TParameterViewModel::Directory() const { return service_.FindParameter(directoryName_); }

void TParameterViewModel::Changed() {
  if (OnChanged) OnChanged();
}

// --- Turns at the service.

void TParameterViewModel::Request(uint8_t bits) {
  // Bits accumulate, so asking twice for the same work runs it once.
  requests_ |= bits;
  // No request is made while disconnected, while one is pending, or while this client already
  // holds the turn; the bits wait for a later request in those cases.
  if (!client_.IsConnected() || client_.Pending() || service_.Provider().CurrentClient() == &client_) return;
  client_.Request();
}

void TParameterViewModel::Serve() {
  // A Serve arriving while a phase is set marks the end of the read or write cycle.
  if (phase_ != phIdle) {
    // The cycle has ended: the turn goes back, and the next request, if any, asks again.
    phase_ = phIdle;
    client_.Release();
    if (requests_ != 0) client_.Request();
    RefreshValues();
    return;
  }
  // Only one kind of work runs per turn, in this order of priority. For example, with requests_ =
  // rqRead | rqWrite (6), the read runs first and rqWrite (4) is left for the next turn.
  if ((requests_ & rqRebuild) != 0) {
    requests_ &= ~rqRebuild;
    Rebuild();
  } else if ((requests_ & rqRead) != 0) {
    requests_ &= ~rqRead;
    phase_ = phRead;
    client_.Wait(kMxInfinite);
    Read();
  } else if ((requests_ & rqWrite) != 0) {
    requests_ &= ~rqWrite;
    phase_ = phWrite;
    client_.Wait(kMxInfinite);
    Write();
  } else {
    // With nothing requested, the turn is handed back at once.
    client_.Release();
  }
}

void TParameterViewModel::Read() {
  service_.PrepareUpdate(&client_);
  // Only invalid parameters of current rows are read; stale rows request nothing.
  if (RowsCurrent())
    for (const TParameterRow& row : rows_)
      if (!row.Parameter->IsValid()) row.Parameter->RequestUpdate(&client_);
  service_.ExecuteUpdate(&client_);
}

void TParameterViewModel::Write() {
  service_.PrepareModify(&client_);
  // If the tree changed since the entry, the queued target is dropped and only an empty
  // modification executes.
  TParameter* p = RowsCurrent() ? writeParameter_ : nullptr;
  writeParameter_ = nullptr;
  if (p != nullptr) {
    try {
      // An empty text on a boolean is the toggle that Activate queues.
      if (writeText_.empty() && dynamic_cast<TGenericBoolParameter*>(p) != nullptr) {
        p->SetBool(!p->GetBool());
      } else {
        p->SetText(writeText_, unitSystem_ ? unitSystem_() : usSI);
      }
      p->RequestModify(&client_);
    } catch (const std::exception& e) {
      // ExecuteModify below still runs after a refused value, closing the modification prepared
      // above.
      if (OnError) OnError(e.what());
    }
  }
  service_.ExecuteModify(&client_);
}

// --- The list.

std::string TParameterViewModel::ValueText(const TParameter& p) const {
  if (!p.IsValid()) return kNotValid;
  std::string text, unit;
  try {
    p.GetText(text, unit, unitSystem_ ? unitSystem_() : usSI);
  } catch (const std::exception&) {
    return kNotValid;
  }
  return WithUnit(text, unit);
}

void TParameterViewModel::Rebuild() {
  // The selection is remembered by parameter name so it survives the rebuild. For example, a
  // parameter selected at row 3 that comes back at row 1 ends up selected at row 1.
  const std::string selectedName =
      RowsCurrent() && selected_ >= 0 && selected_ < static_cast<int>(rows_.size()) ? rows_[selected_].Parameter->Name
                                                                                     : std::string();
  rows_.clear();
  selected_ = -1;
  treeGeneration_ = service_.TreeGeneration();
  TParameter* directory = Directory();
  // If the directory has vanished, the list stays empty and the editor is cleared.
  if (directory == nullptr) {
    ShowSelection();
    Changed();
    return;
  }
  const TUnitSystem system = unitSystem_ ? unitSystem_() : usSI;
  directory->ForEachChild([&](TParameter& p) {
    // A choice's children carry no flags of their own: their directory's say whether they are edited.
    if (p.IsDirectory() || !p.IsVisible() || !p.ValueOwner().HasAppFlags(editMask_) || !p.CanRead(userMask_)) return;
    TParameterRow row;
    row.Parameter = &p;
    row.Name = p.Caption;
    // Only integer parameters fill in default, min and max; the other rows leave those columns
    // empty.
    if (auto* ints = dynamic_cast<TGenericIntParameter*>(&p)) {
      std::string text, unit;
      ints->GetDefaultText(text, unit, system);
      row.Default = WithUnit(text, unit);
      ints->GetMinText(text, unit, system);
      row.Min = WithUnit(text, unit);
      ints->GetMaxText(text, unit, system);
      row.Max = WithUnit(text, unit);
    }
    row.Writable = p.CanWrite(userMask_);
    // Read-only rows are marked "R" in the attribute column.
    row.Attr = row.Writable ? "" : "R";
    row.UPID = std::to_string(p.ValueOwner().UPID);
    if (p.Name == selectedName) selected_ = static_cast<int>(rows_.size());
    rows_.push_back(std::move(row));
  });
  // A freshly built list starts its read retries from zero.
  retries_ = 0;
  RefreshValues();
}

void TParameterViewModel::RefreshValues() {
  if (!RowsCurrent()) return;
  bool missing = false;
  for (TParameterRow& row : rows_) {
    const TParameter& p = *row.Parameter;
    row.Value = ValueText(p);
    missing = missing || !p.IsValid();
    const bool valid = p.IsValid();
    if (dynamic_cast<const TRadioChildParameter*>(&p) != nullptr) {
      row.Image = valid && p.GetBool() ? imRadioOn : imRadioOff;
    } else if (dynamic_cast<const TGenericBoolParameter*>(&p) != nullptr) {
      row.Image = valid && p.GetBool() ? imOn : imOff;
    } else {
      // Non-boolean rows show the while-running image only when AddrUsage has kWhileRunning; -1
      // means no image.
      row.Image = (p.AddrUsage & addrusage::kWhileRunning) != 0 ? imWhileRunning : -1;
    }
  }
  // For example, with kMaxRetries 3, a value that never becomes valid causes three reads, after
  // which its row keeps "***" until a rebuild resets retries_.
  if (missing && retries_ < kMaxRetries) {
    ++retries_;
    Request(rqRead);
  }
  ShowSelection();
  Changed();
}

// --- Selection and editing.

void TParameterViewModel::Select(int row) {
  // An index outside the current rows clears the selection to -1.
  selected_ = RowsCurrent() && row >= 0 && row < static_cast<int>(rows_.size()) ? row : -1;
  ShowSelection();
  Changed();
}

void TParameterViewModel::ShowSelection() {
  if (!RowsCurrent() || selected_ < 0 || selected_ >= static_cast<int>(rows_.size())) {
    editText_.clear();
    editEnabled_ = false;
    return;
  }
  const TParameterRow& row = rows_[selected_];
  // The editor starts from the shown text, including its unit or "***", and takes the bare text
  // only when GetText succeeds.
  editText_ = row.Value;
  // The editor takes the value without its unit.
  std::string text, unit;
  if (row.Parameter->IsValid()) {
    try {
      row.Parameter->GetText(text, unit, unitSystem_ ? unitSystem_() : usSI);
      editText_ = text;
    } catch (const std::exception&) {
    }
  }
  editEnabled_ = row.Writable;
}

std::string TParameterViewModel::Path() const {
  if (!RowsCurrent() || selected_ < 0 || selected_ >= static_cast<int>(rows_.size())) return {};
  return rows_[selected_].Parameter->GetPath();
}

void TParameterViewModel::Enter(const std::string& text) {
  // Nothing happens without a selection or on a read-only row.
  if (!RowsCurrent() || selected_ < 0 || !rows_[selected_].Writable) return;
  TParameter& p = *rows_[selected_].Parameter;
  // A text the parameter refuses is said at once, and the editor keeps it
  // to be corrected; the write then sets it again in its own turn.
  try {
    p.SetText(text, unitSystem_ ? unitSystem_() : usSI);
  } catch (const std::exception& e) {
    if (OnError) OnError(e.what());
    editText_ = text;
    Changed();
    return;
  }
  // The write is queued rather than done here; Write checks the tree generation again before using
  // this pointer.
  writeParameter_ = &p;
  writeText_ = text;
  Request(rqWrite);
  ShowSelection();
  Changed();
}

void TParameterViewModel::Cancel() {
  ShowSelection();
  Changed();
}

bool TParameterViewModel::Activate(int row) {
  Select(row);
  // Select has already set selected_ to -1 for an index outside the rows.
  if (selected_ < 0 || !rows_[selected_].Writable) return false;
  // A non-boolean row returns false, so the window moves focus to the editor instead.
  if (dynamic_cast<TGenericBoolParameter*>(rows_[selected_].Parameter) == nullptr) return false;
  writeParameter_ = rows_[selected_].Parameter;
  // Leaving writeText_ empty tells Write to toggle the boolean.
  writeText_.clear();
  Request(rqWrite);
  return true;
}

bool TParameterViewModel::StartEditing(char key) {
  // Control characters and DEL are refused; a printable key replaces the editor text with just
  // that character.
  if (!editEnabled_ || static_cast<unsigned char>(key) < 0x20 || key == 0x7F) return false;
  editText_ = std::string(1, key);
  Changed();
  return true;
}

void TParameterViewModel::ToggleDetails() {
  client_.ShowDetails = !client_.ShowDetails;
  Changed();
}

std::array<int, TParameterClient::kColumns> TParameterViewModel::ColumnWidths() const {
  if (client_.ShowDetails) return client_.Widths;
  // Without details, only the first two columns keep a width and the other five are set to zero.
  return {client_.Widths[0], client_.Widths[1], 0, 0, 0, 0, 0};
}

void TParameterViewModel::KeepWidths(const std::array<int, TParameterClient::kColumns>& widths) {
  // With details hidden, the window's widths are ignored, so the kept widths come back unchanged
  // when details are shown again.
  if (client_.ShowDetails) client_.Widths = widths;
}

// --- Parameter sets.

void TParameterViewModel::ReadSet(const std::string& url) {
  if (storage_ == nullptr) throw Exception("TParameterViewModel.ReadSet: no storage");
  try {
    set_.LoadFromFile(*storage_, url);
  } catch (...) {
    // A failed load empties the set only when no set operation is using it; the exception is then
    // rethrown to the caller.
    if (!SetOperationRunning()) set_.Clear();
    throw;
  }
}

std::vector<TSetDifference> TParameterViewModel::Differences() const {
  std::vector<TSetDifference> differences;
  // Items whose name the drive's tree lacks are listed with an empty DriveText.
  for (const TParameterTreeData::TItem& item : set_.Items) {
    const TParameter* p = service_.FindParameter(item.Name);
    if (p == nullptr) {
      differences.push_back({item.Name, item.Caption, {}, item.Data});
      continue;
    }
    std::string text, unit;
    try {
      // Values are compared as SI texts, as the set file keeps them. A value whose text cannot be
      // read compares as "***".
      p->GetText(text, unit, usSI);
    } catch (const std::exception&) {
      text = kNotValid;
    }
    if (text != item.Data) differences.push_back({item.Name, p->Caption, text, item.Data});
  }
  return differences;
}

bool TParameterViewModel::WriteSet(bool onlyDifferences, std::function<void()> done) {
  if (SetOperationRunning()) return false;
  if (onlyDifferences) {
    const std::vector<TSetDifference> differences = Differences();
    std::vector<TParameterTreeData::TItem> kept;
    for (const TParameterTreeData::TItem& item : set_.Items)
      for (const TSetDifference& d : differences)
        if (d.Name == item.Name && !d.DriveText.empty()) kept.push_back(item);
    set_.Items = std::move(kept);
  }
  set_.SetData(service_, [done = std::move(done)] {
    if (done) done();
  });
  return true;
}

bool TParameterViewModel::SaveClass(const std::string& classCaption, const std::string& url,
                                    std::function<void()> done) {
  if (SetOperationRunning()) return false;
  // The class directory is looked up by caption and raises if no class has that caption.
  TParameter* classDir = service_.FindClassDir(classCaption);
  if (classDir == nullptr) throw Exception("no parameter class '" + classCaption + "'");
  if (storage_ == nullptr) throw Exception("TParameterViewModel.SaveClass: no storage");
  // The save runs once GetData has collected the set. A save failure goes to OnError, and done is
  // called in either case.
  set_.GetData(service_, *classDir, [this, url, done = std::move(done)] {
    try {
      set_.SaveToFile(*storage_, url);
    } catch (const std::exception& e) {
      if (OnError) OnError(e.what());
    }
    if (done) done();
  });
  return true;
}

std::vector<std::string> TParameterViewModel::ClassCaptions() const {
  std::vector<std::string> captions;
  // Captions come in the service's class directory order.
  for (int i = 0; i < service_.ClassDirCount(); ++i) captions.push_back(service_.ClassDirAt(i).Caption);
  return captions;
}
