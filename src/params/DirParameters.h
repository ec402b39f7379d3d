#pragma once
// Directories: plain groups, class directories (the units a configuration
// saves and loads), the root, and the directories that carry a value of
// their own: a text (CapDir), a choice among their children (radio, enum)
// or a set of bits (check). Directories own an item of the module tree.
#include "params/DriveValue.h"
#include "params/Parameter.h"

class TGenericDirParameter : public TParameter {
 public:
  TGenericDirParameter(IParameterHost& host, const TSLNamedCollection& description);
  explicit TGenericDirParameter(IParameterHost& host);
  const char* ClassName() const override { return "TGenericDirParameter"; }
  bool IsDirectory() const override { return true; }
  void AddChild(TParameter& child) override;
  TModelItem* Item() const { return item_; }
  void SetItem(TModelItem* item) { item_ = item; }

 private:
  TModelItem* item_ = nullptr;
};

class TDirectoryParameter final : public TGenericDirParameter {
 public:
  using TGenericDirParameter::TGenericDirParameter;
  const char* ClassName() const override { return "TDirectoryParameter"; }
};

class TClassDirParameter final : public TGenericDirParameter {
 public:
  using TGenericDirParameter::TGenericDirParameter;
  const char* ClassName() const override { return "TClassDirParameter"; }
  bool IsClassDir() const override { return true; }
};

class TRootDirParameter final : public TGenericDirParameter {
 public:
  explicit TRootDirParameter(IParameterHost& host) : TGenericDirParameter(host) {}
  const char* ClassName() const override { return "TRootDirParameter"; }
};

// A text of the drive shown as the directory's text; read and written with
// the talk service's text commands at its ROM address.
class TCapDirParameter final : public TGenericDirParameter {
 public:
  TCapDirParameter(IParameterHost& host, const TSLNamedCollection& description);
  const char* ClassName() const override { return "TCapDirParameter"; }
  void GetText(std::string& text, std::string& unitText, TUnitSystem system) const override;
  void SetText(std::string_view text, TUnitSystem system) override;
  std::string GetString() const override;
  void SetString(std::string_view text) override;
  void SetDefault(TUnitSystem system) override;
  bool Read(TTalkActor& actor, const TParameterPatterns& patterns) override;
  void ReadDone(TTalkActor& actor, const TParameterPatterns& patterns) override;
  bool Write(TTalkActor& actor, const TParameterPatterns& patterns) override;
  TDriveValue* DriveValue() override { return &value_; }
  std::string DefValue;

 private:
  TDriveValue value_{0, false};
};

// A 16-bit word whose children stand for its values (radio, enum) or its
// bits (check). The text is the value in decimal.
class TChoiceDirParameter : public TGenericDirParameter {
 public:
  TChoiceDirParameter(IParameterHost& host, const TSLNamedCollection& description, bool bitAddresses);
  void GetText(std::string& text, std::string& unitText, TUnitSystem system) const override;
  void SetText(std::string_view text, TUnitSystem system) override;
  void SetDefault(TUnitSystem system) override;
  bool IsNumeric() const override { return true; }
  uint32_t GetRamAddress() const override { return value_.RamAddress; }
  uint32_t GetRamBitAddress() const override { return value_.RamBitAddress; }
  TDriveValue* DriveValue() override { return &value_; }
  int64_t DefValue = 0;

 private:
  TDriveValue value_{2, false};
};

class TRadioDir16Parameter final : public TChoiceDirParameter {
 public:
  TRadioDir16Parameter(IParameterHost& host, const TSLNamedCollection& d) : TChoiceDirParameter(host, d, false) {}
  const char* ClassName() const override { return "TRadioDir16Parameter"; }
};

class TCheckDir16Parameter final : public TChoiceDirParameter {
 public:
  TCheckDir16Parameter(IParameterHost& host, const TSLNamedCollection& d) : TChoiceDirParameter(host, d, false) {}
  const char* ClassName() const override { return "TCheckDir16Parameter"; }
};

// A bit field of a drive word, chosen among its children like a radio.
class TRadioDirBitParameter final : public TChoiceDirParameter {
 public:
  TRadioDirBitParameter(IParameterHost& host, const TSLNamedCollection& d) : TChoiceDirParameter(host, d, true) {}
  const char* ClassName() const override { return "TRadioDirBitParameter"; }
};

// A 16-bit value shown by the caption of the child naming it; not a
// directory of the module tree.
class TEnumDir16Parameter final : public TParameter {
 public:
  TEnumDir16Parameter(IParameterHost& host, const TSLNamedCollection& description);
  const char* ClassName() const override { return "TEnumDir16Parameter"; }
  // The caption of the child whose value it is, else the value in decimal.
  void GetText(std::string& text, std::string& unitText, TUnitSystem system) const override;
  // A child's caption (exact, then regardless of case) or a decimal value,
  // so that the texts it shows load back.
  void SetText(std::string_view text, TUnitSystem system) override;
  void SetDefault(TUnitSystem system) override;
  bool IsNumeric() const override { return true; }
  uint32_t GetRamAddress() const override { return value_.RamAddress; }
  TDriveValue* DriveValue() override { return &value_; }
  int64_t DefValue = 0;

 private:
  TDriveValue value_{2, false};
};

// One named value of its enum parent.
class TEnumChildParameter final : public TParameter {
 public:
  TEnumChildParameter(IParameterHost& host, const TSLNamedCollection& description);
  const char* ClassName() const override { return "TEnumChildParameter"; }
  void GetText(std::string& text, std::string& unitText, TUnitSystem system) const override;
  const TParameter& ValueOwner() const override {
    return Parent != nullptr ? *Parent : static_cast<const TParameter&>(*this);
  }
  int64_t ChildValue = 0;
};
