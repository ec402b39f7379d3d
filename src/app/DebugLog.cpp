/*
 * Forwards info, warning and error text to the program's debug manager, and drops the text while
 * ProgramDebugManager() returns null.
 */
#include "app/DebugLog.h"

#include "app/DebugManager.h"

void DebugInfo(std::string_view text) {
  if (TDebugManager* manager = ProgramDebugManager()) manager->Info(text);
}

void DebugWarning(std::string_view text) {
  if (TDebugManager* manager = ProgramDebugManager()) manager->Warning(text);
}

void DebugError(std::string_view text) {
  if (TDebugManager* manager = ProgramDebugManager()) manager->Error(text);
}
