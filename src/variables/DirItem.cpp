/*
 * Holds a section's variables as owned pointers in list order. Changes run under the owner's
 * variable lock and are reported to the owner with NoteChange. Deleting only marks variables;
 * Commit later frees the marked ones and clears the new and changed marks of the rest.
 */
#include "variables/DirItem.h"

#include "app/model/ModelItem.h"
#include "runtime/Exception.h"
#include "variables/VarItem.h"
#include "variables/VariableManager.h"

TDirItem::TDirItem(IVariableOwner& owner, const TVariableManager& classes, std::string name)
    : owner_(owner), classes_(classes), name_(std::move(name)) {}

TDirItem::~TDirItem() = default;

TVarItem& TDirItem::CreateVar(const std::string& name, const std::string& typeName, bool userDefined, int position) {
  TVariableLock lock(owner_);
  const TVarClass& varClass = classes_.GetVariableClass(typeName);
  const std::string unique = UniqueName(name, nullptr);
  // The name is settled before the variable is made, so a duplicate raises without creating
  // anything.
  std::unique_ptr<TVarItem> var = varClass.Make(varClass, owner_, userDefined, this);
  var->SetName(unique);
  var->SetTypeName(varClass.TypeName);
  var->Set(varflags::kChanged, false);
  // This reference stays valid after the pointer moves into vars_, because the object itself does
  // not move.
  TVarItem& created = *var;
  // Position p inserts at p + 1, so with three variables position 0 puts the new one second. A
  // position at or past the count appends.
  if (position < 0 || position >= VarCount())
    vars_.push_back(std::move(var));
  else
    vars_.insert(vars_.begin() + position + 1, std::move(var));
  owner_.NoteChange(vcVariableAdded);
  return created;
}

TVarItem& TDirItem::GetVarItem(int index) const {
  if (index < 0 || index >= VarCount()) throw Exception(std::string(ClassName()) + ".GetVarItem: index out of bounds");
  return *vars_[static_cast<size_t>(index)];
}

const std::string& TDirItem::GetVarName(int index) const {
  if (index < 0 || index >= VarCount())
    throw Exception(std::string(ClassName()) + ".GetVarName: VarIndex out of bounds");
  return vars_[static_cast<size_t>(index)]->Name();
}

int TDirItem::IndexOf(const TVarItem& var) const {
  for (size_t i = 0; i < vars_.size(); ++i)
    if (vars_[i].get() == &var) return static_cast<int>(i);
  return -1;
}

TVarItem* TDirItem::FindVar(std::string_view name) const {
  for (const auto& var : vars_)
    if (var->Name() == name) return var.get();
  return nullptr;
}

std::string TDirItem::UniqueName(const std::string& name, const TVarItem* self) const {
  const auto taken = [&](const std::string& candidate) {
    for (const auto& var : vars_)
      if (var.get() != self && var->Name() == candidate) return true;
    return false;
  };
  std::string result = name;
  if (result.empty()) {
    result = "UserVar";
    // This search counts every variable, deleted and changed ones too: with "UserVar" and
    // "UserVar2" present the result is "UserVar3".
    for (int n = 2; taken(result); ++n) result = "UserVar" + std::to_string(n);
  }
  // A given name that only a deleted or changed variable holds is kept as it is.
  for (const auto& var : vars_)
    if (var.get() != self && var->Name() == result && !var->Has(varflags::kDeleted) && !var->Has(varflags::kChanged))
      throw Exception(std::string(ClassName()) + ".CreateVar: variable with name '" + result + "' already exists");
  return result;
}

void TDirItem::MarkAllDeleted() {
  TVariableLock lock(owner_);
  for (const auto& var : vars_) var->MarkDeleted();
}

void TDirItem::DeleteSection() {
  TVariableLock lock(owner_);
  for (const auto& var : vars_) var->MarkDeleted();
  Set(dirflags::kDeleted, true);
  owner_.NoteChange(vcSectionChanged);
}

void TDirItem::Commit() {
  // Frees the deleted variables, so pointers and references to them must not be used after the
  // commit.
  std::erase_if(vars_, [](const std::unique_ptr<TVarItem>& var) { return var->Has(varflags::kDeleted); });
  for (const auto& var : vars_) var->Set(varflags::kNew | varflags::kChanged | varflags::kDataChanged, false);
  Set(dirflags::kNew, false);
}
