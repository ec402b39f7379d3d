#include "devices/modules/DriveService.h"

#include <algorithm>
#include <exception>

#include "app/log/DebugLog.h"
#include "devices/Device.h"
#include "devices/modules/DictEntries.h"
#include "devices/modules/ModuleService.h"
#include "runtime/Exception.h"
#include "script/SLArray.h"

namespace {

using TEntries = std::vector<TDriveService::TEntry>;

// One list of a module's "DriveInfo"; raises with what is wrong in it. A
// module that has no motors (or no ports) may leave its list out.
void ReadList(const TSLDictionary& info, const char* key, TEntries& into) {
  if (!info.NameExists(key)) return;
  const TSLObject* object = info.GetObjWithName(key);
  const auto* list = dynamic_cast<const TSLArray*>(object);
  if (list == nullptr) throw Exception(std::string("'") + key + "' is a " + SLClassName(object) + ", not an array");
  for (int i = 0; i < list->GetCount(); ++i) {
    const std::string where = std::string(key) + " entry " + std::to_string(i);
    const auto* entry = dynamic_cast<const TSLDictionary*>(list->GetObjAtIndex(i));
    if (entry == nullptr) throw Exception(where + " is not a dictionary");
    const auto* name = devconfig::Entry<TSLString>(entry, "Name");
    if (name == nullptr) throw Exception(where + " has no text 'Name'");
    const auto* id = devconfig::Entry<TSLLongint>(entry, "ID");
    if (id == nullptr) throw Exception(where + " has no integer 'ID'");
    into.push_back({name->GetText(), id->GetInteger()});
  }
}

}  // namespace

// Lookups by name or ID find the first entry, so a second one of the same
// name or ID can only be reached by index: the engineer should hear of it.
void TDriveService::Append(std::vector<TEntry>& into, const TEntries& entries, const char* kind,
                           const std::string& module) {
  for (const TEntry& entry : entries) {
    const bool sameName = IndexOfName(into, entry.Name) >= 0, sameID = IndexOfID(into, entry.ID) >= 0;
    if (sameName || sameID)
      DebugWarning(std::string("drive service: ") + kind + " '" + entry.Name + "' (ID " + std::to_string(entry.ID) +
                   ") of module '" + module + "' has the " + (sameName ? (sameID ? "name and ID" : "name") : "ID") +
                   " of one before it; lookups find the first");
    into.push_back(entry);
  }
}

TDriveService::TDriveService(TDevice& device, TSLDictionary* config) : TDeviceService(device, config) {}

void TDriveService::Startup(bool&) {
  if (State() != ssStopped && State() != ssStarting) return;
  const auto* modules = Device().FindService<TModuleService>(TModuleService::kServiceName);
  if (modules == nullptr) {
    DebugError("couldn't start drive service: module service not found");
    SetState(ssError);
    return;
  }
  if (modules->State() == ssError) {
    DebugError("couldn't start drive service: module service failed");
    SetState(ssError);
    return;
  }
  // No wait: the module service's change wakes the device only when the
  // device waits for the module service, so the next pass asks again.
  if (modules->State() != ssStarted) {
    SetState(ssStarting);
    return;
  }
  Gather(*modules);
  SetState(ssStarted);
}

void TDriveService::ShutDown(bool&) {
  ports_.clear();
  motors_.clear();
  SetState(ssStopped);
}

void TDriveService::Kill() { SetState(ssStopped); }

// A module with a broken "DriveInfo" gives none of its entries: half of a
// module's ports would shift the indexes of everything after them without
// anyone noticing. The rest of the drive is still usable.
void TDriveService::Gather(const TModuleService& modules) {
  ports_.clear();
  motors_.clear();
  for (int m = 0; m < modules.ModuleCount(); ++m) {
    const TModuleItem& module = modules.ModuleAt(m);
    if (!module.Data || !module.Data->NameExists("DriveInfo")) continue;
    TEntries ports, motors;
    try {
      const TSLObject* object = module.Data->GetObjWithName("DriveInfo");
      const auto* info = dynamic_cast<const TSLDictionary*>(object);
      if (info == nullptr) throw Exception(std::string("a ") + SLClassName(object) + ", not a dictionary");
      ReadList(*info, "Ports", ports);
      ReadList(*info, "Motors", motors);
    } catch (const std::exception& e) {
      DebugError("drive service: DriveInfo of module '" + module.FullName + "' ignored (" + e.what() + ")");
      continue;
    }
    Append(ports_, ports, "port", module.FullName);
    Append(motors_, motors, "motor", module.FullName);
  }
}

const TDriveService::TEntry& TDriveService::At(const std::vector<TEntry>& entries, int index,
                                               const char* method) const {
  if (index < 0 || index >= static_cast<int>(entries.size()))
    throw Exception(std::string(ClassName()) + "." + method + ": index out of bounds");
  return entries[static_cast<size_t>(index)];
}

int TDriveService::IndexOfName(const std::vector<TEntry>& entries, std::string_view name) {
  const auto found = std::find_if(entries.begin(), entries.end(), [name](const TEntry& e) { return e.Name == name; });
  return found == entries.end() ? -1 : static_cast<int>(found - entries.begin());
}

int TDriveService::IndexOfID(const std::vector<TEntry>& entries, int64_t id) {
  const auto found = std::find_if(entries.begin(), entries.end(), [id](const TEntry& e) { return e.ID == id; });
  return found == entries.end() ? -1 : static_cast<int>(found - entries.begin());
}

std::string TDriveService::UnitContainer(const std::string&, const std::string&) const { return {}; }

std::string TDriveService::DeviceUnit(const std::string&, const std::string&) const { return {}; }
