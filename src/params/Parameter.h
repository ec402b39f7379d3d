#pragma once
// One node of a drive's parameter tree: a directory grouping others, or a
// value the drive keeps under a 16-bit id (UPID). The tree is read from the
// description of each firmware module, one record per parameter in outline
// order; the record's type name picks the class (TParameterManager).
//
// A value parameter holds two values: the current one (the drive's, as
// last read or written) and the new one (entered, to be written). The
// parameter service reads and writes them one transaction at a time on its
// talk actor; the parameter only knows its payloads.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/Exception.h"
#include "units/UnitSystem.h"

class IParameterHost;
class TDeviceUnit;
class TDriveValue;
class TModelItem;
class TServiceClient;
class TSLNamedCollection;
class TTalkActor;
class TParameterPatterns;
struct TVisibilityFlag;

class EParameterMinValueError : public Exception {
 public:
  using Exception::Exception;
};
class EParameterMaxValueError : public Exception {
 public:
  using Exception::Exception;
};

namespace paramflags {
constexpr uint32_t kFixed = 0x800;
constexpr uint32_t kChanged = 0x10000;
constexpr uint32_t kValid = 0x20000;
constexpr uint32_t kWritePending = 0x40000;
constexpr uint32_t kReadPending = 0x80000;
constexpr uint32_t kDrivesVisibility = 0x100000;
constexpr uint32_t kVisible = 0x200000;
}  // namespace paramflags

namespace addrusage {
constexpr uint16_t kReadRam = 0x01;
constexpr uint16_t kWriteRam = 0x02;
constexpr uint16_t kReadRom = 0x04;
constexpr uint16_t kWriteRom = 0x08;
constexpr uint16_t kWhileRunning = 0x100;
}  // namespace addrusage

class TParameter {
 public:
  static constexpr size_t kMaxCaption = 31;
  static constexpr size_t kMaxText = 63;
  static constexpr size_t kMaxUnitText = 31;

  // Reads the keys every record carries. The host registers the name once
  // the parameter is whole.
  TParameter(IParameterHost& host, const TSLNamedCollection& description);
  // The root: "_ROOT", permission 0x55, no record.
  explicit TParameter(IParameterHost& host);
  virtual ~TParameter();
  TParameter(const TParameter&) = delete;
  TParameter& operator=(const TParameter&) = delete;

  virtual const char* ClassName() const { return "TParameter"; }

  // --- Requests to the service, on behalf of client.
  virtual void RequestUpdate(TServiceClient* client);
  virtual void RequestModify(TServiceClient* client);
  virtual void Invalidate(TServiceClient* client);

  // --- Values as text; "Parameter not valid" where a value is read that
  // was never read from the drive.
  virtual void GetText(std::string& text, std::string& unitText, TUnitSystem system) const;
  virtual void SetText(std::string_view text, TUnitSystem system);
  virtual bool GetBool() const;
  virtual void SetBool(bool value);
  virtual int64_t GetValue() const;
  virtual double GetScaledValue(TUnitSystem system) const;
  virtual std::string GetString() const;
  virtual void SetString(std::string_view text);
  virtual void SetDefault(TUnitSystem system);
  virtual bool IsNumeric() const { return false; }
  virtual uint32_t GetRamAddress() const { return 0; }
  virtual uint32_t GetRamBitAddress() const { return 0; }
  virtual void GetUnit(double& factor, std::string& unitName, TUnitSystem system) const;
  virtual bool IsDirectory() const { return false; }
  virtual bool IsClassDir() const { return false; }

  // --- Tree building.
  virtual void AddChild(TParameter& child);
  virtual void PrepareVisibility(bool online);

  // --- Values and the drive.
  virtual void Commit();
  // Adds this parameter's transaction to actor; false when it has none
  // (no drive value, or no read or write bit), so the cycle skips it.
  virtual bool Read(TTalkActor& actor, const TParameterPatterns& patterns);
  virtual void ReadDone(TTalkActor& actor, const TParameterPatterns& patterns);
  virtual bool Write(TTalkActor& actor, const TParameterPatterns& patterns);
  virtual void WriteDone(TTalkActor& actor, const TParameterPatterns& patterns);
  virtual bool IsValid() const { return ValueOwner().Has(paramflags::kValid); }
  // The parameter whose drive value this one shows: itself, or for the
  // children of choice directories their parent, which takes their
  // requests and decides their validity.
  virtual const TParameter& ValueOwner() const { return *this; }
  TParameter& ValueOwner() { return const_cast<TParameter&>(std::as_const(*this).ValueOwner()); }
  // The value kept in the drive under the UPID, or nullptr (directories
  // without one, children that show a bit of their parent's value).
  virtual TDriveValue* DriveValue() { return nullptr; }
  const TDriveValue* DriveValue() const { return const_cast<TParameter*>(this)->DriveValue(); }

  // --- Plain queries.
  // userMask: 0x03 for a user, 0x30 for a developer; bits 0 and 4 read,
  // bits 1 and 5 write.
  bool CanRead(uint8_t userMask) const { return (Permission & userMask & 0x11) != 0; }
  bool CanWrite(uint8_t userMask) const { return (Permission & userMask & 0x22) != 0; }
  bool HasAppFlags(uint32_t mask) const { return (AppFlags & mask) != 0; }
  bool Has(uint32_t flag) const { return (StateFlags & flag) != 0; }
  void Set(uint32_t flag, bool on) { StateFlags = on ? (StateFlags | flag) : (StateFlags & ~flag); }
  bool IsVisible() const { return Has(paramflags::kVisible); }
  // Raises "Parameter not valid" unless the value has been read.
  void RequireValid() const {
    if (!IsValid()) NotValid();
  }
  // "Path: " and the captions from the root down, each ancestor's followed
  // by "\" and cut to 32 characters.
  std::string GetPath() const;
  TParameter* FindClassDir() const;
  // Depth first; the callback sets stop to end the walk.
  void ForEachDescendant(bool includeSelf, const std::function<void(TParameter&, bool& stop)>& callback);
  void ForEachChild(const std::function<void(TParameter&)>& callback);

  IParameterHost& Host() const { return host_; }

  std::string Name;
  int64_t UPID = -1;
  TParameter* Parent = nullptr;
  TParameter* NextSibling = nullptr;
  TParameter* FirstChild = nullptr;
  int32_t Index = 0;
  uint8_t Level = 0;
  int64_t DescriptionLevel = 0;  // "Level" of the record, relative to its module
  uint8_t ModuleIndex = 0;
  std::string Caption;
  uint8_t Permission = 0;
  uint16_t AddrUsage = 0;
  int64_t HelpIndex = 0;
  TVisibilityFlag* VisibilityFlag = nullptr;
  uint32_t AppFlags = 0;
  std::string DisplayMode;
  uint32_t StateFlags = 0;

 private:
  [[noreturn]] void NotValid() const;

  bool Walk(const std::function<void(TParameter&, bool& stop)>& callback);
  IParameterHost& host_;
  TParameter* lastChild_ = nullptr;
};

// What a parameter needs from the service that owns its tree.
class IParameterHost {
 public:
  virtual ~IParameterHost() = default;
  // Raises when the name is taken; called by whoever creates parameters.
  virtual void AddName(const std::string& name, TParameter& parameter) = 0;
  virtual const TDeviceUnit* FindUnit(int64_t uuid) const = 0;
  // Raises "visibility flag with name '%s' not found".
  virtual TVisibilityFlag& FindFlag(std::string_view name) = 0;
  virtual uint32_t PreLoadMask() const = 0;
  // The module tree item of a directory, or nullptr where there is no
  // module tree (tests, a service without a device item).
  virtual TModelItem* NewTreeItem(TParameter& directory) = 0;
  virtual void ParameterUpdate(TParameter& parameter, TServiceClient* client) = 0;
  virtual void ParameterModify(TParameter& parameter, TServiceClient* client) = 0;
  virtual void ParameterInvalidate(TParameter& parameter, TServiceClient* client) = 0;
};
