/*
 * Holds the program's manager pointer, null until SetProgramMessagesManager sets it.
 */
#include "messages/MessagesManager.h"

namespace {
TMessagesManager* programManager = nullptr;
}  // namespace

TMessagesManager* ProgramMessagesManager() { return programManager; }
void SetProgramMessagesManager(TMessagesManager* manager) { programManager = manager; }
