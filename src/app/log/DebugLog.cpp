/*
 * Forwards info, warning and error text to the program's debug manager, and does nothing while no
 * manager is registered.
 */
#include "app/log/DebugLog.h"

#include "app/log/DebugManager.h"

void DebugInfo(std::string_view text) {
  if (TDebugManager* manager = ProgramDebugManager()) manager->Info(text);
}

void DebugWarning(std::string_view text) {
  if (TDebugManager* manager = ProgramDebugManager()) manager->Warning(text);
}

void DebugError(std::string_view text) {
  if (TDebugManager* manager = ProgramDebugManager()) manager->Error(text);
}
