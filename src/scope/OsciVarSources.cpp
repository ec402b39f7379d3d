/*
 * Turns the variable service's sections and variables into recorder sources. SourceOf copies one
 * variable's fields, CurrentSource looks a stored source up again by its section and variable
 * names, and VariableSections copies every section that is not deleted. SameVariable compares only
 * the fields the recorder uses, so a caller can tell whether a stored source still matches what
 * the service holds now.
 */
#include "scope/OsciVarSources.h"

#include "variables/DirItem.h"
#include "variables/VarItem.h"
#include "variables/VariableManager.h"
#include "variables/VariableService.h"

TVarSource SourceOf(const TDirItem& dir, const TVarItem& var) {
  TVarSource source;
  source.DirName = dir.Name();
  source.VarName = var.Name();
  source.VarRamAddr = var.Address();
  source.VarScale = var.EffectiveScale();
  source.VarOffset = var.EffectiveOffset();
  source.VarUnit = var.EffectiveUnit();
  source.VarType = TVariableManager::TypeCodeOf(var.TypeName());
  source.BitValue = var.Bit();
  source.VarSize = static_cast<uint8_t>(var.DataSize());
  return source;
}

std::optional<TVarSource> CurrentSource(const TVariableService* variables, const TVarSource& source) {
  // A source without a variable name is never looked up, even when its section exists.
  if (variables == nullptr || source.VarName.empty()) return std::nullopt;
  TDirItem* dir = variables->FindDir(source.DirName);
  TVarItem* var = dir != nullptr ? dir->FindVar(source.VarName) : nullptr;
  if (var == nullptr || var->Has(varflags::kDeleted)) return std::nullopt;
  TVarSource now = SourceOf(*dir, *var);
  // The source is rebuilt from the live variable, then the names are put back as the stored source
  // spells them.
  now.DirName = source.DirName;
  now.VarName = source.VarName;
  return now;
}

// BitValue, VarSize and the names take no part, so two sources that differ only there compare as
// the same variable.
bool SameVariable(const TVarSource& a, const TVarSource& b) {
  return a.VarRamAddr == b.VarRamAddr && a.VarScale == b.VarScale && a.VarOffset == b.VarOffset &&
         a.VarUnit == b.VarUnit && a.VarType == b.VarType;
}

const TVarSource* TVarSection::Find(const std::string& varName) const {
  // When names repeat, the first one in the section's order is returned.
  for (const TVarSource& var : Vars)
    if (var.VarName == varName) return &var;
  return nullptr;
}

std::vector<TVarSection> VariableSections(const TVariableService* variables) {
  std::vector<TVarSection> sections;
  if (variables == nullptr) return sections;
  for (int d = 0; d < variables->DirCount(); ++d) {
    const TDirItem& dir = variables->GetDirItem(d);
    // A deleted section is left out whole; a section whose variables are all deleted still
    // appears, with an empty Vars.
    if (dir.Has(dirflags::kDeleted)) continue;
    TVarSection& section = sections.emplace_back();
    section.Name = dir.Name();
    for (int v = 0; v < dir.VarCount(); ++v) {
      const TVarItem& var = dir.GetVarItem(v);
      if (!var.Has(varflags::kDeleted)) section.Vars.push_back(SourceOf(dir, var));
    }
  }
  return sections;
}
