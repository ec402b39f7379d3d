#pragma once
// A variable: a named cell of the drive's memory (address, size, type)
// that the engineer reads and writes while the drive runs, shown decoded:
// scaled to physical units, or as hexadecimal, decimal or binary digits.
// Its raw value (Data) is the little-endian bytes the drive keeps.
//
// Variables belong to a section (TDirItem) of a variable service; every
// change goes through the service's provider lock (IVariableOwner), whose
// end tells the views and commits. Reads and writes are only requested
// here: the service sends all of them in one transfer and gives each
// variable its results back in the same order.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "script/SLRef.h"
#include "units/UnitSystem.h"
#include "variables/PropertyList.h"

class TBasicTalkPatterns;
class TDeviceUnit;
class TDirItem;
class TSLDictionary;
class TSLNamedCollection;
class TTalkActor;
struct TVarClass;

namespace varflags {
constexpr uint16_t kValid = 0x001;
constexpr uint16_t kLoaded = 0x002;
constexpr uint16_t kReadRequested = 0x004;
constexpr uint16_t kWriteRequested = 0x008;
constexpr uint16_t kReadInFlight = 0x010;
constexpr uint16_t kWriteInFlight = 0x020;
constexpr uint16_t kNew = 0x040;
constexpr uint16_t kDeleted = 0x080;
constexpr uint16_t kChanged = 0x100;
constexpr uint16_t kDataChanged = 0x200;
}  // namespace varflags

// What the service learns of its variables' changes; reset on commit.
enum TVarChange : uint8_t { vcVariableChanged = 1, vcVariableAdded = 2, vcVariableDeleted = 4, vcSectionChanged = 8 };

// What variables and sections need of the service that owns them.
class IVariableOwner {
 public:
  virtual ~IVariableOwner() = default;
  virtual const char* ClassName() const = 0;
  // The provider lock: raise while a transfer runs ("previous update not
  // completed") and when unbalanced ("missing previous BeginUpdate").
  virtual void BeginUpdate() = 0;
  virtual void EndOfUpdate() = 0;
  virtual bool Busy() const = 0;
  virtual void NoteChange(uint8_t change) = 0;
  // A read or write was requested: the next EndOfUpdate sends it.
  virtual void NoteRequest() = 0;
  virtual const TDeviceUnit* FindUnit(int64_t uuid) const = 0;
  virtual TUnitSystem UnitSystem() const = 0;
  // Logged, not raised: a restore goes on with the next record.
  virtual void ReportError(const std::string& text) const = 0;
};

// BeginUpdate on construction, EndOfUpdate on every way out.
class TVariableLock {
 public:
  explicit TVariableLock(IVariableOwner& owner) : owner_(owner) { owner_.BeginUpdate(); }
  ~TVariableLock();
  TVariableLock(const TVariableLock&) = delete;
  TVariableLock& operator=(const TVariableLock&) = delete;

 private:
  IVariableOwner& owner_;
};

class TVarItem {
 public:
  enum TPropertyId : int32_t {
    piAddress = 1, piCaption = 2, piValue = 3, piScale = 4, piOffset = 5, piUnitStr = 6, piMaxSize = 10,
    piDisplayMode = 13
  };

  TVarItem(const TVarClass& varClass, IVariableOwner& owner, bool userDefined, TDirItem* dir);
  virtual ~TVarItem();
  TVarItem(const TVarItem&) = delete;
  TVarItem& operator=(const TVarItem&) = delete;

  virtual const char* ClassName() const = 0;
  const TVarClass& Class() const { return class_; }

  // --- Values as text.
  // Empty while the value is not valid.
  std::string GetDispStr() const;
  // DispStrToData, then SetData.
  void SetDispStr(const std::string& text);
  virtual std::string DataToDispStr(const std::string& data) const = 0;
  // Raises the conversion's error; the result has the data size.
  virtual std::string DispStrToData(const std::string& text) const = 0;

  // --- The raw value. SetData raises "internal error: data size error"
  // for another length; new bytes are stored under the lock.
  void SetData(const std::string& bytes);
  const std::string& Data() const { return data_; }
  void SetDataSize(size_t size);
  size_t DataSize() const { return data_.size(); }

  // --- The drive. Both requests raise "internal error" while a transfer
  // runs.
  void RequestRead();
  void RequestWrite();
  // Adds this variable's requests to the transfer: the write before the
  // read; TakeResults consumes their results in the same order.
  virtual void AddRequests(TTalkActor& actor, const TBasicTalkPatterns& patterns);
  void TakeResults(TTalkActor& actor, const TBasicTalkPatterns& patterns);

  // --- Identity, each change under the lock. SetName applies the section's
  // unique-name rule.
  void SetName(const std::string& name);
  void SetAddress(uint32_t address);
  // Raises for a bit beyond 15.
  void SetBit(uint8_t bit);
  void MarkDeleted();
  // "HHHH" or "HHHH:LLLL", and for Bool16 "." and the bit digit.
  std::string AddressText() const;
  // Raises "'<text>' is not a valid address" and, for a bit beyond 15,
  // "'<text>': bit number out of range".
  void SetAddressText(const std::string& text);

  // --- Saved form.
  virtual void ClearVar();
  TSLRef<TSLDictionary> SaveToRecord() const;
  // ClearVar, then the keys present; raises what a key's value breaks.
  void LoadFromRecord(const TSLNamedCollection& record);

  // --- Effective display: the unit's (in the current unit system) when
  // the variable came with one, else its own.
  double EffectiveScale() const;
  double EffectiveOffset() const;
  std::string EffectiveUnit() const;

  TPropertyList& Properties();

  bool Has(uint16_t flag) const { return (flags_ & flag) != 0; }
  void Set(uint16_t flag, bool on) { flags_ = on ? (flags_ | flag) : (flags_ & ~flag); }
  uint16_t Flags() const { return flags_; }
  bool UserDefined() const { return userDefined_; }
  TDirItem* Dir() const { return dir_; }
  IVariableOwner& Owner() const { return owner_; }
  const std::string& Name() const { return name_; }
  const std::string& TypeName() const { return typeName_; }
  void SetTypeName(std::string name) { typeName_ = std::move(name); }
  uint32_t Address() const { return address_; }
  uint8_t Bit() const { return bit_; }

  // Bits 0/4 visible to a user/developer, 1/5 writable.
  uint8_t AccessMask = 3;
  double Offset = 0.0;
  double Scale = 1.0;
  std::string UnitStr;
  std::optional<int64_t> UnitRef;  // the generating parameter's device unit

 protected:
  // The class's further entries after Caption, Address and Value.
  virtual void AddProperties(TPropertyList& list);
  // The keys of SaveToRecord beyond Address, Caption and Data.
  virtual void SaveKeys(TSLDictionary& record) const;
  virtual void LoadKeys(const TSLNamedCollection& record);
  // Whether the address text carries the bit.
  virtual bool HasBit() const { return false; }
  // Changes under the lock, read-only entries refused.
  void Locked(const std::function<void()>& change);

 private:
  const TVarClass& class_;
  IVariableOwner& owner_;
  TDirItem* dir_;
  bool userDefined_;
  uint16_t flags_ = varflags::kNew;
  std::string typeName_;
  std::string name_;
  uint32_t address_ = 0;
  uint8_t bit_ = 0;
  std::string data_;
  std::unique_ptr<TPropertyList> properties_;
};
