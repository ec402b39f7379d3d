/*
 * Keeps the program's script starter in an atomic pointer, so a release store pairs with an
 * acquire load.
 */
#include "script/host/ScriptStarter.h"

#include <atomic>

namespace {
std::atomic<IScriptStarter*> g_starter{nullptr};
}  // namespace

IScriptStarter* ProgramScriptStarter() { return g_starter.load(std::memory_order_acquire); }

void SetProgramScriptStarter(IScriptStarter* starter) { g_starter.store(starter, std::memory_order_release); }
