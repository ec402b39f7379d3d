/*
 * Installs the drive communication subsystems. Each Install creates the object its subsystem owns
 * and hands it to the program through Provide, and StopThreads stops the manager or server only if
 * Install made one. The talk server reads the baud rate and port map before it creates its ports,
 * and stores its transaction node in the program context. The talk client reads that node as its
 * server address, so it gets the server's node only when the server was installed first. The talk
 * service registers the device service and the interface factory, and offers its script classes.
 */
#include "talk/host/TalkSubsystems.h"

#include <charconv>
#include <cstdint>

#include "app/registry/CommandLine.h"
#include "app/registry/ObjectRegistry.h"
#include "app/registry/ProgramRegistry.h"
#include "devices/DeviceManager.h"
#include "runtime/Exception.h"
#include "script/SLDictionary.h"
#include "talk/CommDriver.h"
#include "talk/PortMap.h"
#include "talk/RsDriver.h"
#include "talk/TalkClient.h"
#include "talk/TalkInterfaceFactory.h"
#include "talk/TalkServer.h"
#include "talk/TalkService.h"
#include "talk/Tp1Driver.h"
#include "talk/host/BlockReaderScriptClass.h"
#include "talk/host/BlockWriterScriptClass.h"
#include "talk/host/CommScriptClass.h"
#include "talk/host/TalkScriptClass.h"

namespace {

// Accepts only whole decimal text that fits in uint32_t and is above zero. "38400" gives 38400,
// while "38400x" (end stops short of the text), "0" and "4294967296" (out of range) all throw.
uint32_t ParseBaudRate(const std::string& text) {
  uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value == 0)
    throw Exception("'" + text + "' is not a valid integer value");
  return value;
}

}  // namespace

TCommPortSubsystem::~TCommPortSubsystem() = default;

TCommPortSubsystem::TCommPortSubsystem() = default;

void TCommPortSubsystem::OfferScriptClasses(TScriptClassOffers& offers) { offers.Offer<TCommScriptClass>("Comm"); }

void TCommPortSubsystem::Install(TProgramContext& program) {
  manager_ = std::make_unique<TCommPortManager>();
  Provide(program, manager_.get());
}

void TCommPortSubsystem::StopThreads() {
  if (manager_) manager_->Stop();
}

TTalkServerSubsystem::~TTalkServerSubsystem() = default;

TTalkServerSubsystem::TTalkServerSubsystem() = default;

void TTalkServerSubsystem::Install(TProgramContext& program) {
  // This runs first because each COM driver below is given program.baudRate when it is
  // constructed.
  ApplyCommunication(program);
  server_ = std::make_unique<TTalkServer>();
  program.talkServerNode = server_->TransactionNode();
  // There are eight serial ports, named after their driver index, and two OTP ports after them.
  for (uint8_t n = 1; n <= 8; ++n)
    server_->AddPort("COM" + std::to_string(n), std::make_unique<TRsDriver>(n, program.baudRate));
  for (uint8_t n = 1; n <= 2; ++n) server_->AddPort("OTP" + std::to_string(n), std::make_unique<TTp1Driver>(n));
  Provide(program, server_.get());
}

void TTalkServerSubsystem::ApplyCommunication(TProgramContext& program) {
  // The command-line option is read first, so a COMMUNICATION\TP2BAUD entry read after it replaces
  // its value; a bad value in either throws out of Install.
  if (const TCommandLine* commandLine = program.services.Find<TCommandLine>())
    if (const auto baud = commandLine->Value("TP2BAUD")) program.baudRate = ParseBaudRate(*baud);
  TProgramRegistry& registry = program.services.Need<TProgramRegistry>(Name(), "program registry");
  TSLDictionary* communication = registry.GetDirKey("COMMUNICATION");
  if (communication->NameExists("TP2BAUD")) {
    const int64_t baud = communication->GetIntegerWithName("TP2BAUD");
    // The range is checked before narrowing: without it 4294967296 would become 0 and -1 would
    // become 4294967295 in the cast.
    if (baud <= 0 || baud > UINT32_MAX)
      throw Exception("COMMUNICATION\\TP2BAUD: " + std::to_string(baud) + " is not a baud rate");
    program.baudRate = static_cast<uint32_t>(baud);
  }
  TPortMap& ports = TPortMap::Program();  // a malformed DRAVONETH_PORTMAP fails here
  if (communication->NameExists("PortMap")) {
    TSLDictionary* map = registry.GetDirKey("COMMUNICATION\\PortMap");
    // Each name under the PortMap key is set to that name's string value.
    for (int i = 0; i < map->GetCount(); ++i)
      ports.Set(map->GetNameAtIndex(i), map->GetStringWithName(map->GetNameAtIndex(i)));
    // This runs only when the configuration has a PortMap key, and after the loop, so the
    // environment's entries are applied over the configuration's.
    ports.ApplyEnvironment();
  }
}

void TTalkServerSubsystem::StopThreads() {
  if (server_) server_->Stop();
}

TTalkClientSubsystem::~TTalkClientSubsystem() {
  // The program-wide client is cleared only if it still points at this client, so another client
  // set later is left in place.
  if (client_ && ProgramTalkClient() == client_.get()) SetProgramTalkClient(nullptr);
}

TTalkClientSubsystem::TTalkClientSubsystem() = default;

void TTalkClientSubsystem::Install(TProgramContext& program) {
  client_ = std::make_unique<TTalkClient>();
  client_->RegisterStandardPatterns();
  // talkServerNode is whatever the talk server's Install stored. The domain is cut to 8 bits, so
  // 300 would become 44.
  client_->SetServerAddress(program.talkServerNode, static_cast<uint8_t>(program.talkServerDomain));
  SetProgramTalkClient(client_.get());
  Provide(program, client_.get());
}

TTalkServiceSubsystem::TTalkServiceSubsystem() = default;
TTalkServiceSubsystem::~TTalkServiceSubsystem() = default;

void TTalkServiceSubsystem::OfferScriptClasses(TScriptClassOffers& offers) {
  offers.Offer<TTalkBlkRdScriptClass>("BlockReader");
  offers.Offer<TTalkBlkWrScriptClass>("BlockWriter");
  offers.Offer<TTalkScriptClass>("TalkInterface");
}

void TTalkServiceSubsystem::Install(TProgramContext& program) {
  // The device service is registered before the factory is built over the same device manager. The
  // object registry then gets the factory that factory_ keeps alive.
  TDeviceManager& devices = program.services.Need<TDeviceManager>(Name(), "device manager");
  devices.RegisterDeviceService<TBasicTalkService>("TalkService");
  factory_ = std::make_unique<TTalkInterfaceFactoryImplementation>(devices);
  RegisterTalkInterfaceFactory(program.services.Need<TObjectRegistryManager>(Name(), "object registry"), *factory_);
}
