/*
 * Binds the talk connection to a device service: Setup configures the connection from the device's
 * PortName and LoginData properties and whether its type is dtOnline, and GetProperty hands each
 * property query to the connection.
 */
#include "talk/TalkService.h"

#include "devices/Device.h"
#include "devices/DeviceMessages.h"
#include "runtime/Exception.h"

TTalkService::TTalkService(TDevice& device, TSLDictionary* config, TTalkClient* client)
    : TDeviceService(device, config), TTalkConnection(client) {}

void TTalkService::Setup() {
  Configure(Device().GetProperty("PortName"), Device().GetProperty("LoginData"), Device().DeviceType() == dtOnline);
}

void TTalkService::Kill() { throw Exception("kill not implemented"); }

void TTalkService::GetProperty(const std::string& name, std::string& value, bool& handled) {
  value.clear();
  handled = ConnectionProperty(name, value);
}

void TTalkService::ShowErrorText(const std::string& text) { devices::ShowMessage(text); }
