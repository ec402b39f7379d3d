/*
 * Each command looks up the device's status or module service by service name. When the device or
 * service is missing, the command does nothing, so it is silently dropped. Status builds a
 * snapshot for the tree window. Loading and saving a configuration set the module service's
 * FileName first, then call Load or Save.
 */
#include "devices/modules/DeviceCommands.h"

#include "devices/DeviceManager.h"
#include "devices/modules/ModuleService.h"
#include "devices/modules/StatusService.h"

namespace {

// The dialogs give file system paths; the storage manager wants a storage
// name, and a bare one would be searched along the program's paths.
std::string StorageName(const std::string& fileName) {
  return fileName.find("://") == std::string::npos ? "file://" + fileName : fileName;
}

}  // namespace

TStatusService* TServiceDeviceCommands::StatusService(const std::string& device) const {
  // Asking first turns an unknown device or a missing service into nullptr. The dynamic_cast also
  // gives nullptr when the service under that name is of another class.
  if (!devices_.HasDeviceService(device, TStatusService::kServiceName)) return nullptr;
  return dynamic_cast<TStatusService*>(&devices_.GetDeviceService(device, TStatusService::kServiceName));
}

TModuleService* TServiceDeviceCommands::ModuleService(const std::string& device) const {
  if (!devices_.HasDeviceService(device, TModuleService::kServiceName)) return nullptr;
  return dynamic_cast<TModuleService*>(&devices_.GetDeviceService(device, TModuleService::kServiceName));
}

TSelectedDeviceStatus TServiceDeviceCommands::Status(const std::string& device) const {
  TStatusService* status = StatusService(device);
  // Without a status service the result stays default-constructed, so connected is only true
  // below.
  if (status == nullptr) return {};
  TDevice& owner = devices_.GetDevice(device);
  TSelectedDeviceStatus result;
  result.connected = true;
  result.deviceState = owner.State();
  result.canControl = status->CanControl();
  result.isRunning = status->IsRunning();
  // This is asked of the device itself, so a module service of another class still counts here,
  // though ModuleService would return nullptr for it.
  result.hasModuleService = owner.HasService(TModuleService::kServiceName);
  // This points at the device's own model item rather than holding a copy of it.
  result.deviceItem = &owner.ModelItem();
  return result;
}

void TServiceDeviceCommands::StartProgram(const std::string& device) {
  if (TStatusService* status = StatusService(device)) status->StartProgram();
}

void TServiceDeviceCommands::StopProgram(const std::string& device) {
  if (TStatusService* status = StatusService(device)) status->StopProgram();
}

void TServiceDeviceCommands::ResetDrive(const std::string& device) {
  if (TStatusService* status = StatusService(device)) status->ResetDrive();
}

void TServiceDeviceCommands::Download(const std::string& device, const std::string& fileName, bool debug) {
  if (TStatusService* status = StatusService(device)) status->Setup(fileName, debug);
}

void TServiceDeviceCommands::LoadConfiguration(const std::string& device, const std::string& fileName) {
  TModuleService* modules = ModuleService(device);
  if (modules == nullptr) return;
  // FileName is set before Load and Save, so each call uses the name given with it and not one
  // left over from an earlier command.
  modules->FileName = StorageName(fileName);
  modules->Load();
}

void TServiceDeviceCommands::SaveConfiguration(const std::string& device, const std::string& fileName) {
  TModuleService* modules = ModuleService(device);
  if (modules == nullptr) return;
  modules->FileName = StorageName(fileName);
  modules->Save();
}
