/*
 * Builds and runs the talk server. The constructor logs on the transaction queue, creates the
 * workers and logs on the control queue, then starts two scheduler tasks: one answers control
 * requests and one closes the devices of lost domains. OpenDevice resolves a "port" or
 * "port:index" name to a driver and slot, opens the driver on first use and registers a device
 * under a handle. CloseDevice removes the device and disposes of it at once; if a worker still
 * uses it, the device waits in closing_ until DeviceLetGo. Dispose closes the device's port driver
 * once the device is destroyed.
 */
#include "talk/TalkServer.h"

#include <charconv>

#include "app/log/DebugLog.h"
#include "app/log/DebugManager.h"
#include "runtime/Exception.h"
#include "runtime/MxMessage.h"
#include "talk/PortDriver.h"
#include "talk/ServerActor.h"

TTalkServer::TTalkServer() {
  // Channel 1 is switched on here, so OpenDevice finds it enabled and can give each new device
  // that channel's writer as its traffic log.
  if (TDebugManager* debug = ProgramDebugManager()) debug->EnableChannel(1);
  // Logged on before any other queue of the process: clients address the
  // transaction queue by the node number it gets here.
  transactionQueue_.LogOn();
  // Each actor holds a reference to this server, which therefore must outlive them; the destructor
  // clears workers_ only after Stop.
  for (int i = 0; i < kWorkers; ++i) workers_.push_back(std::make_unique<TServerActor>(*this));
  controlQueue_.LogOn();
  // Both tasks run on scheduler_; each step handles what is queued and then re-arms itself with
  // WaitFor on its own queue.
  controlTask_ = MakeTask(scheduler_);
  controlTask_->OnExecute = [this](TMxTask& task) { ControlStep(task); };
  controlTask_->Start();
  lostDomainTask_ = MakeTask(scheduler_);
  lostDomainTask_->OnExecute = [this](TMxTask& task) { LostDomainStep(task); };
  lostDomainTask_->Start();
}

TTalkServer::~TTalkServer() {
  // Stop runs first, so no step runs on the scheduler thread while the tasks and workers are torn
  // down.
  Stop();
  controlTask_.reset();
  lostDomainTask_.reset();
  workers_.clear();
}

void TTalkServer::Stop() {
  // The flag turns a second call into a no-op, for example an explicit Stop followed by the
  // destructor.
  if (stopped_) return;
  stopped_ = true;
  // The scheduler thread is stopped before devices are disposed of, so no control or worker step
  // can reach a device that is being freed.
  scheduler_.StopThread();
  for (auto& device : devices_.All())
    if (device) Dispose(std::move(device));
  for (auto& device : closing_) Dispose(std::move(device));
  closing_.clear();
  // Ports with no remaining device are closed here too, not only those reached through Dispose.
  for (auto& [name, driver] : ports_) driver->Close();
  threadManager_.Stop();
}

bool TTalkServer::AddPort(const std::string& name, std::unique_ptr<TPortDriver> driver) {
  // On a duplicate name emplace keeps the existing driver and returns false; names are compared
  // with platform::AsciiLess.
  return ports_.emplace(name, std::move(driver)).second;
}

TPortDriver* TTalkServer::Port(const std::string& name) const {
  const auto it = ports_.find(name);
  return it == ports_.end() ? nullptr : it->second.get();
}

// The TP1 gateway lines keep their fixed rate; a framed line takes the rate
// whole (32 bits: 115200 must not become 49664).
bool TTalkServer::SetBaudRate(const std::string& name, uint32_t baudRate) {
  TPortDriver* port = Port(name);
  if (port == nullptr) return false;
  port->SetBaudRate(baudRate);
  return true;
}

std::string TTalkServer::PortNameAt(size_t index) const {
  // Ports are counted in the map's sorted order, so index 0 is the first name under AsciiLess;
  // reaching an index takes linear time.
  if (index >= ports_.size()) throw Exception("TTalkServer.PortNameAt: index out of bounds");
  return std::next(ports_.begin(), static_cast<std::ptrdiff_t>(index))->first;
}

void TTalkServer::SetAnswerTimeouts(uint32_t answerMs, uint32_t pendingMs) {
  answerTimeout_ = answerMs;
  pendingTimeout_ = pendingMs;
}

uint32_t TTalkServer::OpenDevice(const std::string& name, uint16_t notifyNode, uint8_t notifyDomain,
                                 uint8_t notifyTag) {
  // This check compares full names only, so "COM1" and "COM1:0" both pass it; the Attached test
  // below catches that case.
  if (devices_.FindByName(name) != nullptr) throw Exception("TalkServer: port " + name + " is occupied");
  // "COM2:3" gives port "COM2" and slot 3, and "COM2" alone gives slot 0. "COM2:", "COM2:x" and
  // "COM2:3a" are all refused as unknown, because from_chars must consume every digit.
  const size_t colon = name.find(':');
  const std::string portName = name.substr(0, colon);
  unsigned index = 0;
  if (colon != std::string::npos) {
    const std::string digits = name.substr(colon + 1);
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
      throw Exception("TalkServer: port " + name + " is unknown");
  }
  TPortDriver* driver = Port(portName);
  if (driver == nullptr) throw Exception("TalkServer: port " + name + " is unknown");
  if (index >= driver->SlotCount())
    throw Exception("TalkServer: index " + std::to_string(index) + " at port '" + portName + "' is out of range");
  if (!driver->Opened()) {
    try {
      // Driver errors are raised again as the server's Exception with the same text.
      driver->Open(scheduler_, threadManager_);
    } catch (const std::exception& e) {
      throw Exception(e.what());
    }
    // A driver can return from Open without raising and still be closed.
    if (!driver->Opened()) throw Exception("TalkServer: couldn't open port '" + portName + "'");
  }
  auto device = std::make_unique<TTalkDevice>(name, driver, transactionQueue_, static_cast<uint8_t>(index));
  // The slot may be held under another name ("COM1" and "COM1:0"): a device
  // that could never send is refused instead of answering 0x90 for ever.
  if (!device->Attached()) throw Exception("TalkServer: port " + name + " is occupied");
  device->SetNotification(notifyNode, notifyDomain, notifyTag);
  // The traffic log is attached only if channel 1 is on when the device opens; later changes to
  // the channel leave existing devices as they are.
  if (TDebugManager* debug = ProgramDebugManager(); debug != nullptr && debug->ChannelEnabled(1))
    device->TrafficLog = debug->ChannelWriter(1);
  return devices_.Add(std::move(device));
}

void TTalkServer::CloseDevice(uint32_t handle) {
  TTalkDevice* device = devices_.Find(handle);
  if (device == nullptr) throw Exception("TalkServer.CloseDevice: device doesn't exist");
  // The device leaves devices_ before the Users check, so its handle can no longer find it even
  // while a worker still holds it.
  std::unique_ptr<TTalkDevice> taken = devices_.Take(handle);
  if (taken->Users > 0) {
    taken->Closed = true;  // the worker using it lets it go
    closing_.push_back(std::move(taken));
    return;
  }
  Dispose(std::move(taken));
}

void TTalkServer::DeviceLetGo(TTalkDevice* device) {
  // Devices that are still open or still in use are left alone; only a closed, unused device found
  // in closing_ is disposed of.
  if (!device->Closed || device->Users > 0) return;
  for (auto it = closing_.begin(); it != closing_.end(); ++it) {
    if (it->get() == device) {
      std::unique_ptr<TTalkDevice> gone = std::move(*it);
      closing_.erase(it);
      Dispose(std::move(gone));
      return;
    }
  }
}

// One device per port driver: the device's end closes its serial port.
void TTalkServer::Dispose(std::unique_ptr<TTalkDevice> device) {
  if (!device) return;
  // The driver pointer is read before the device is destroyed; ports_ owns the driver, so the
  // pointer is still valid after the reset.
  TPortDriver* driver = device->PortDriver();
  device.reset();
  if (driver != nullptr) driver->Close();
}

void TTalkServer::ControlStep(TMxTask& task) {
  // At most one request is handled per step.
  if (TMxMessage* request = controlQueue_.GetMessage()) {
    reader_.SetMessage(request);
    const std::string command = reader_.GetCommand();
    TMxMessage* reply = writer_.NewMessage();
    reply->SetReplyAddress(*request);
    // The reply repeats the command, or "ERROR" if it is empty, followed by "OK" and any results,
    // or by "ERROR" and a text.
    writer_.PutCommand(command.empty() ? "ERROR" : command);
    try {
      if (command == "OpenDevice") {
        const std::string name = reader_.GetParameter();
        const std::string tagText = reader_.GetParameter();
        unsigned tag = 0;
        // The tag is read as hexadecimal: "1F" gives 31, and "100" gives 256, which the 0xFF limit
        // refuses.
        const auto [end, ec] = std::from_chars(tagText.data(), tagText.data() + tagText.size(), tag, 16);
        if (name.empty() || ec != std::errc() || end != tagText.data() + tagText.size() || tag > 0xFF)
          throw Exception("TalkServer: bad OpenDevice request");
        // The request's source node and domain become the device's notification address, and
        // LostDomainStep later matches devices by that domain.
        const uint32_t handle = OpenDevice(name, request->SourceNode, request->SourceDomain, static_cast<uint8_t>(tag));
        writer_.PutParameter("OK");
        writer_.PutParameter(std::to_string(handle));
      } else if (command == "CloseDevice") {
        const std::string handleText = reader_.GetParameter();
        uint32_t handle = 0;
        const auto [end, ec] = std::from_chars(handleText.data(), handleText.data() + handleText.size(), handle, 16);
        if (ec != std::errc() || end != handleText.data() + handleText.size())
          throw Exception("TalkServer.CloseDevice: device doesn't exist");
        CloseDevice(handle);
        writer_.PutParameter("OK");
      } else {
        writer_.PutParameter("ERROR");
        writer_.PutParameter("unknown command");
      }
    } catch (const std::exception& e) {
      writer_.PutParameter("ERROR");
      // An exception with an empty text is reported as "error", so the reply never carries an
      // empty parameter.
      writer_.PutParameter(e.what()[0] != '\0' ? e.what() : "error");
    }
    // The reader and writer are released before sending, so the next step starts with neither
    // bound to a message.
    reader_.ReleaseMessage();
    writer_.SetMessage(nullptr);
    try {
      controlQueue_.SendMessage(reply);
    } catch (const std::exception& e) {
      // A failed delivery is only logged, and the step still re-arms its wait.
      DebugError(std::string("TalkServer: control reply not delivered: ") + e.what());
    }
  }
  task.WaitFor(controlQueue_, kMxInfinite);
}

void TTalkServer::CloseDevicesOfDomain(uint8_t domain) {
  if (domain == 0) return;
  // The close is posted to a queue that only lostDomainTask_ reads, so the devices close on the
  // scheduler thread and not on the caller's.
  TMxMessage* message = MxGetMessage();
  message->Tag = domain;
  lostDomains_.PutMessage(message);
}

void TTalkServer::LostDomainStep(TMxTask& task) {
  while (TMxMessage* message = lostDomains_.GetMessage()) {
    const uint8_t domain = message->Tag;
    MxPutMessage(message);
    // Handles are collected first because CloseDevice removes entries from devices_, which would
    // disturb the loop over All().
    std::vector<uint32_t> handles;
    for (const auto& device : devices_.All())
      if (device && device->NotifyDomain() == domain) handles.push_back(device->Handle);
    for (const uint32_t handle : handles) {
      // The name is read before CloseDevice, which may destroy the device.
      const std::string name = devices_.Find(handle)->Name();
      CloseDevice(handle);
      DebugInfo("TalkServer: " + name + " closed, its remote client (domain " + std::to_string(domain) + ") is gone");
    }
  }
  task.WaitFor(lostDomains_, kMxInfinite);
}
