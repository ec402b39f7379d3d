#pragma once
// A section of variables: the user's own, or one generated from the
// parameters of a class directory. It owns its variables in list order;
// deleted ones stay (marked) until the service commits.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class IVariableOwner;
class TModelItem;
class TVarItem;
class TVariableManager;

namespace dirflags {
constexpr uint8_t kNotSaved = 0x01;
constexpr uint8_t kFromParameters = 0x02;
constexpr uint8_t kNew = 0x04;
constexpr uint8_t kDeleted = 0x08;
}  // namespace dirflags

class TDirItem {
 public:
  TDirItem(IVariableOwner& owner, const TVariableManager& classes, std::string name);
  ~TDirItem();
  TDirItem(const TDirItem&) = delete;
  TDirItem& operator=(const TDirItem&) = delete;
  const char* ClassName() const { return "TDirItem"; }

  // Under the lock. position -1 appends, else the variable goes after the
  // variable at position. The name follows UniqueName.
  TVarItem& CreateVar(const std::string& name, const std::string& typeName, bool userDefined, int position = -1);
  // Raise "%s.GetVarItem: index out of bounds" (".GetVarName: VarIndex out
  // of bounds").
  TVarItem& GetVarItem(int index) const;
  const std::string& GetVarName(int index) const;
  int VarCount() const { return static_cast<int>(vars_.size()); }
  int IndexOf(const TVarItem& var) const;
  // Exact names; deleted variables too.
  TVarItem* FindVar(std::string_view name) const;
  // An empty name becomes "UserVar", "UserVar2", ... (the first free); a
  // name another live, unchanged variable has raises "%s.CreateVar:
  // variable with name '%s' already exists". self is not counted.
  std::string UniqueName(const std::string& name, const TVarItem* self) const;

  void MarkAllDeleted();
  // All variables and the section itself.
  void DeleteSection();
  // The commit: frees the deleted variables, clears the others' marks.
  void Commit();

  const std::string& Name() const { return name_; }
  IVariableOwner& Owner() const { return owner_; }
  bool Has(uint8_t flag) const { return (flags_ & flag) != 0; }
  void Set(uint8_t flag, bool on) { flags_ = on ? (flags_ | flag) : (flags_ & ~flag); }
  bool RequestsPending = false;
  TModelItem* Item = nullptr;  // in the module tree; the service owns it

 private:
  IVariableOwner& owner_;
  const TVariableManager& classes_;
  std::string name_;
  uint8_t flags_ = dirflags::kNew;
  std::vector<std::unique_ptr<TVarItem>> vars_;
};
