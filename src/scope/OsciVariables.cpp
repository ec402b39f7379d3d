/*
 * Looks a stored recorder source up again in the variable service and compares the fields the
 * recorder depends on.
 */
#include "scope/OsciVariables.h"

#include "variables/DirItem.h"
#include "variables/VarItem.h"
#include "variables/VariableManager.h"
#include "variables/VariableService.h"

std::optional<TVarSource> CurrentSource(const TVariableService* variables, const TVarSource& source) {
  if (variables == nullptr || source.VarName.empty()) return std::nullopt;
  TDirItem* dir = variables->FindDir(source.DirName);
  TVarItem* var = dir != nullptr ? dir->FindVar(source.VarName) : nullptr;
  if (var == nullptr || var->Has(varflags::kDeleted)) return std::nullopt;
  // Starts from the stored source, so its names and every field not overwritten below keep their
  // stored values; only the recorder's fields come from the live variable.
  TVarSource now = source;
  now.VarRamAddr = var->Address();
  now.VarScale = var->EffectiveScale();
  now.VarOffset = var->EffectiveOffset();
  now.VarUnit = var->EffectiveUnit();
  now.VarType = TVariableManager::TypeCodeOf(var->TypeName());
  now.BitValue = var->Bit();
  now.VarSize = static_cast<uint8_t>(var->DataSize());
  return now;
}

// BitValue and VarSize are not compared.
bool SameVariable(const TVarSource& a, const TVarSource& b) {
  return a.VarRamAddr == b.VarRamAddr && a.VarScale == b.VarScale && a.VarOffset == b.VarOffset &&
         a.VarUnit == b.VarUnit && a.VarType == b.VarType;
}
