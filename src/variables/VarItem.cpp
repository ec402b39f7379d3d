/*
 * Implements a variable's value conversion hooks, its read and write bookkeeping, its identity
 * edits, its saved record, its effective display scaling and its inspector list. Changes to name,
 * address, bit, data and the deleted mark each run inside a TVariableLock, so the owner brackets
 * them with BeginUpdate and EndOfUpdate. RequestRead and RequestWrite only set flags and tell the
 * owner. AddRequests then queues the write before the read on the actor, and TakeResults consumes
 * the answers in that same order, stepping the actor once per request. LoadFromRecord applies the
 * keys before the data, because the data size can depend on them.
 */
#include "variables/VarItem.h"

#include <exception>

#include "runtime/Exception.h"
#include "script/SLDictionary.h"
#include "script/Scalars.h"
#include "talk/BasicTalkPatterns.h"
#include "talk/TalkActor.h"
#include "units/DeviceUnit.h"
#include "variables/DirItem.h"
#include "variables/VariableManager.h"

namespace {

// Returns the low 16 bits as four uppercase digits, zero-padded. For example, 0x1A2 gives "01A2";
// any higher bits are dropped after the fourth shift.
std::string Hex4(uint32_t value) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text(4, '0');
  for (int i = 3; i >= 0; --i, value >>= 4) text[static_cast<size_t>(i)] = digits[value & 0xF];
  return text;
}

// Hexadecimal digits only, at most 8 of them.
bool ParseHex(const std::string& text, uint32_t& value) {
  // At most eight digits fit a uint32_t without losing bits. An empty text fails, so "1234." is
  // refused for its empty bit part.
  if (text.empty() || text.size() > 8) return false;
  value = 0;
  for (const char c : text) {
    const int digit = platform::AsciiHexDigit(c);
    if (digit < 0) return false;
    value = (value << 4) | static_cast<uint32_t>(digit);
  }
  return true;
}

}  // namespace

// A destructor must not throw, so an EndOfUpdate error is passed to ReportError instead of
// escaping.
TVariableLock::~TVariableLock() {
  try {
    owner_.EndOfUpdate();
  } catch (const std::exception& e) {
    owner_.ReportError(e.what());
  }
}

TVarItem::TVarItem(const TVarClass& varClass, IVariableOwner& owner, bool userDefined, TDirItem* dir)
    : class_(varClass), owner_(owner), dir_(dir), userDefined_(userDefined), typeName_(varClass.TypeName),
      data_(varClass.DataSize, '\0') {}

TVarItem::~TVarItem() = default;

// --- Values.

std::string TVarItem::GetDispStr() const { return Has(varflags::kValid) ? DataToDispStr(data_) : std::string(); }

void TVarItem::SetDispStr(const std::string& text) { SetData(DispStrToData(text)); }

void TVarItem::SetData(const std::string& bytes) {
  if (bytes.size() != data_.size()) throw Exception("internal error: data size error");
  // Equal bytes on a valid variable return before the lock, so no update is noted. Equal bytes on
  // a variable that is not valid still make it valid.
  if (bytes == data_ && Has(varflags::kValid)) return;
  TVariableLock lock(owner_);
  data_ = bytes;
  Set(varflags::kDataChanged | varflags::kValid, true);
}

void TVarItem::SetDataSize(size_t size) { data_.resize(size, '\0'); }

// --- The drive.

void TVarItem::RequestRead() {
  // NoteRequest makes the owner's next EndOfUpdate send the transfer, and RequestsPending marks
  // the section as having work.
  if (owner_.Busy()) throw Exception("internal error");
  owner_.NoteRequest();
  if (dir_ != nullptr) dir_->RequestsPending = true;
  Set(varflags::kReadRequested, true);
}

void TVarItem::RequestWrite() {
  if (owner_.Busy()) throw Exception("internal error");
  owner_.NoteRequest();
  if (dir_ != nullptr) dir_->RequestsPending = true;
  Set(varflags::kWriteRequested, true);
}

void TVarItem::AddRequests(TTalkActor& actor, const TBasicTalkPatterns& patterns) {
  if (Has(varflags::kWriteRequested)) {
    // Valid is cleared when the request is queued, so GetDispStr shows empty until the answer
    // arrives.
    Set(varflags::kWriteRequested | varflags::kValid, false);
    Set(varflags::kWriteInFlight, true);
    patterns.WriteBlock.Put(actor, address_, data_);
  }
  if (Has(varflags::kReadRequested)) {
    Set(varflags::kReadRequested | varflags::kValid, false);
    Set(varflags::kReadInFlight, true);
    patterns.ReadBlock.Put(actor, address_, static_cast<uint32_t>(data_.size()));
  }
}

void TVarItem::TakeResults(TTalkActor& actor, const TBasicTalkPatterns& patterns) {
  if (Has(varflags::kWriteInFlight)) {
    // A nonzero error leaves the variable not valid. Next still steps past this answer, so the
    // variables after it read their own results.
    if (actor.GetError() == 0) Set(varflags::kValid, true);
    actor.Next();
    Set(varflags::kWriteInFlight, false);
  }
  if (Has(varflags::kReadInFlight)) {
    // An answer of the wrong length leaves this variable not valid; the
    // rest of the transfer is taken as usual.
    try {
      // SetData raises for an answer of the wrong length; the catch reports it with this
      // variable's name.
      if (actor.GetError() == 0) {
        SetData(patterns.ReadBlock.Get(actor));
        Set(varflags::kValid, true);
      }
    } catch (const std::exception& e) {
      owner_.ReportError(std::string(ClassName()) + " '" + name_ + "': " + e.what());
    }
    actor.Next();
    Set(varflags::kReadInFlight, false);
  }
}

// --- Identity.

void TVarItem::SetName(const std::string& name) {
  // The section's unique-name rule is applied before the lock is taken, with this variable passed
  // in.
  const std::string unique = dir_ != nullptr ? dir_->UniqueName(name, this) : name;
  TVariableLock lock(owner_);
  name_ = unique;
  Set(varflags::kChanged, true);
  owner_.NoteChange(vcVariableChanged);
}

void TVarItem::SetAddress(uint32_t address) {
  TVariableLock lock(owner_);
  address_ = address;
  Set(varflags::kChanged, true);
  owner_.NoteChange(vcVariableChanged);
}

void TVarItem::SetBit(uint8_t bit) {
  // The range check comes before the lock, so a refused bit changes nothing.
  if (bit > 15) throw Exception(std::string(ClassName()) + ".SetBit: bit number out of range");
  TVariableLock lock(owner_);
  bit_ = bit;
  Set(varflags::kChanged, true);
  owner_.NoteChange(vcVariableChanged);
}

void TVarItem::MarkDeleted() {
  TVariableLock lock(owner_);
  Set(varflags::kDeleted, true);
  owner_.NoteChange(vcVariableDeleted);
}

std::string TVarItem::AddressText() const {
  // Address 0x12345 with bit 3 and HasBit gives "0001:2345.3"; an address up to 0xFFFF gives only
  // "2345"-style four digits.
  std::string text = Hex4(address_ & 0xFFFF);
  if (address_ > 0xFFFF) text = Hex4(address_ >> 16) + ":" + text;
  if (HasBit()) text += "." + std::string(1, "0123456789ABCDEF"[bit_ & 0xF]);
  return text;
}

void TVarItem::SetAddressText(const std::string& text) {
  std::string rest = text;
  // Only the first colon is removed, so "0001:2345" parses as 0x12345.
  if (const size_t colon = rest.find(':'); colon != std::string::npos) rest.erase(colon, 1);
  uint32_t bit = 0;
  if (const size_t dot = rest.find('.'); dot != std::string::npos) {
    // "1234.F" gives bit 15 and leaves "1234" for the address.
    if (!ParseHex(rest.substr(dot + 1), bit)) throw Exception("'" + text + "' is not a valid address");
    if (bit > 15) throw Exception("'" + text + "': bit number out of range");
    rest.erase(dot);
  }
  uint32_t address = 0;
  if (!ParseHex(rest, address)) throw Exception("'" + text + "' is not a valid address");
  // Without a dot the bit becomes 0. Both values are parsed before either is set, so a bad address
  // leaves bit and address unchanged.
  SetBit(static_cast<uint8_t>(bit));
  SetAddress(address);
}

// --- Saved form.

void TVarItem::ClearVar() {
  // Runs without the lock and notes no change; a variable outside a section is named "UserVar".
  name_ = dir_ != nullptr ? dir_->UniqueName("", this) : std::string("UserVar");
  address_ = 0;
  bit_ = 0;
  Set(varflags::kValid | varflags::kLoaded, false);
}

TSLRef<TSLDictionary> TVarItem::SaveToRecord() const {
  TSLRef<TSLDictionary> record(new TSLDictionary(false));
  record->SetStringWithName("VarType", typeName_);
  record->SetStringWithName("Address", AddressText());
  record->SetStringWithName("Caption", name_);
  SaveKeys(*record);
  record->SetStringWithName("Data", data_);
  return record;
}

void TVarItem::LoadFromRecord(const TSLNamedCollection& record) {
  ClearVar();
  SetName(record.GetStringWithName("Caption"));
  SetAddressText(record.GetStringWithName("Address"));
  // The size first: a string's data is as long as its MaxSize.
  LoadKeys(record);
  // Without a Data key the bytes stay as they were but not valid; with one, SetData makes the
  // variable valid.
  if (record.NameExists("Data")) SetData(record.GetStringWithName("Data"));
}

void TVarItem::SaveKeys(TSLDictionary&) const {}

void TVarItem::LoadKeys(const TSLNamedCollection&) { Set(varflags::kLoaded, true); }

// --- Display.

double TVarItem::EffectiveScale() const {
  // When the referenced unit is not found, the variable's own Scale is used.
  if (UnitRef)
    if (const TDeviceUnit* unit = owner_.FindUnit(*UnitRef)) return unit->GetUnitInfo(owner_.UnitSystem()).Scale;
  return Scale;
}

double TVarItem::EffectiveOffset() const {
  if (UnitRef)
    if (const TDeviceUnit* unit = owner_.FindUnit(*UnitRef)) return unit->GetUnitInfo(owner_.UnitSystem()).Offset;
  return Offset;
}

std::string TVarItem::EffectiveUnit() const {
  if (UnitRef)
    if (const TDeviceUnit* unit = owner_.FindUnit(*UnitRef)) return unit->GetUnitInfo(owner_.UnitSystem()).Caption;
  return UnitStr;
}

// --- The property inspector.

void TVarItem::Locked(const std::function<void()>& change) {
  TVariableLock lock(owner_);
  change();
}

TPropertyList& TVarItem::Properties() {
  // The list is built on first use and cached; its getters and setters capture this variable.
  if (properties_) return *properties_;
  properties_ = std::make_unique<TPropertyList>();
  TPropertyList& list = *properties_;
  list.Title = class_.Caption;
  auto& caption = list.Add<TStringProperty>("Caption");
  caption.Id = piCaption;
  caption.ReadOnly = !userDefined_;
  caption.Get = [this](int32_t) { return name_; };
  caption.Set = [this](int32_t, const std::string& text) { SetName(text); };
  auto& address = list.Add<TStringProperty>("Address (HEX)");
  address.Id = piAddress;
  address.ReadOnly = !userDefined_;
  address.Get = [this](int32_t) { return AddressText(); };
  address.Set = [this](int32_t, const std::string& text) { SetAddressText(text); };
  auto& value = list.Add<TStringProperty>("Value");
  value.Id = piValue;
  // 0x22 covers the user-writable bit 1 and the developer-writable bit 5, so either one makes
  // Value editable.
  value.ReadOnly = (AccessMask & 0x22) == 0;
  value.Get = [this](int32_t) { return GetDispStr(); };
  value.Set = [this](int32_t, const std::string& text) { SetDispStr(text); };
  AddProperties(list);
  return list;
}

void TVarItem::AddProperties(TPropertyList&) {}
