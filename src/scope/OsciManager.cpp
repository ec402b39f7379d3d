/*
 * Holds the program-wide oscilloscope manager pointer and loads the default general and display
 * settings from a configuration dictionary. A missing DefaultSettings entry leaves the defaults
 * untouched and a non-dictionary one raises.
 */
#include "scope/OsciManager.h"

#include "runtime/Exception.h"
#include "script/SLDictionary.h"

namespace {
TOsciManager* programManager = nullptr;
}

TOsciManager* ProgramOsciManager() { return programManager; }
void SetProgramOsciManager(TOsciManager* manager) { programManager = manager; }

void TOsciManager::Configure(const TSLDictionary& section) {
  if (!section.NameExists("DefaultSettings")) return;
  auto* defaults = dynamic_cast<TSLDictionary*>(section.GetObjWithName("DefaultSettings"));
  if (defaults == nullptr) throw Exception("\"DefaultSettings\" is not a dictionary");
  // A sub-entry that is absent or not a dictionary is skipped silently, unlike DefaultSettings
  // itself.
  if (auto* general = defaults->NameExists("GeneralSettings")
                          ? dynamic_cast<TSLDictionary*>(defaults->GetObjWithName("GeneralSettings"))
                          : nullptr)
    DefaultGeneral.Load(*general);
  if (auto* display = defaults->NameExists("DisplaySettings")
                          ? dynamic_cast<TSLDictionary*>(defaults->GetObjWithName("DisplaySettings"))
                          : nullptr)
    DefaultDisplay.Load(*display);
}
