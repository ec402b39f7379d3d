// "UnitService" from a script on a started device whose unit service holds
// device units: offsets and scales per unit system, captions in the
// program's unit system, indexes in the units' order.
#include <gtest/gtest.h>

#include <optional>

#include "app/install/ScriptClassOffers.h"
#include "script/SLHeadlessRun.h"
#include "tests/devices/DeviceTestKit.h"
#include "units/UnitManager.h"
#include "units/UnitService.h"
#include "units/host/UnitSubsystem.h"

namespace {

// Starts a device, gives its UnitService two units and offers the unit script classes to a
// headless script run, so scripts can Connect to the device by name and ask for offsets, scales
// and captions.
class UnitScriptClassTest : public devtest::DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    Make(devtest::kUnitServiceRegistry);
    manager->RegisterDeviceService<TUnitService>("UnitService");
    TDevice& device = StartDevice();
    ASSERT_EQ(device.State(), dsStarted);
    // Two units, the second given first: indexes follow the units' order.
    TSLRef<TSLObject> module(TSLObjectText().TextToObject(
        "[D /Units [A "
        "[D /UUID 7 /UnitName 'Speed' /ImperialCaption 'in/s' /ImperialOffset 0.0 /ImperialScale 0.25 "
        "/MetricCaption 'mm/s' /MetricOffset 0.0 /MetricScale 0.01 /SICaption 'm/s' /SIOffset 0.0 /SIScale 1.0E-5 ] "
        "[D /UUID 3 /UnitName 'Temperature' /ImperialCaption 'F' /ImperialOffset 32.0 /ImperialScale 1.8 "
        "/MetricCaption 'C' /MetricOffset 0.0 /MetricScale 1.0 /SICaption 'K' /SIOffset 273.15 /SIScale 1.0 ] ] ]"));
    // The service registered as 'UnitService' is cast to TUnitService, and the module dictionary
    // supplies its units.
    static_cast<TUnitService&>(device.GetService("UnitService"))
        .AddDeviceUnits(*dynamic_cast<TSLDictionary*>(module.get()));
    units.emplace(storage, [](const std::string&) {});
    // services must hold the device manager and the unit manager before the offers are announced
    // with that environment.
    services.Provide(manager.get());
    services.Provide(&*units);
    THostEnvironment environment;
    environment.storage = &storage;
    environment.services = &services;
    TScriptClassOffers offers;
    TUnitSubsystem().OfferScriptClasses(offers);
    offers.Announce(environment);
  }
  void TearDown() override {
    // The script run goes first, then the unit manager, and only then does the base fixture tear
    // down the device.
    run.reset();
    units.reset();
    DeviceFixture::TearDown();
  }

  std::string Run(const std::string& script) {
    // The run is made on first use and reused for later calls in the same test.
    if (!run) run.emplace(storage);
    const TSLRunOutcome outcome = run->RunText(script);
    // A failed run answers its error with '!' in front; otherwise the answer is the stack values
    // joined by single spaces.
    if (!outcome.ok) return "!" + outcome.error;
    std::string joined;
    for (const std::string& value : outcome.stack) joined += (joined.empty() ? "" : " ") + value;
    return joined;
  }

  std::optional<TUnitManager> units;
  TProgramServices services;
  std::optional<TSLHeadlessRun> run;
};

TEST_F(UnitScriptClassTest, ConvertsByIndexInEachUnitSystem) {
  const std::string connect = "/u UnitService def 'Box1' u.Connect ";
  // Index 0 answers Temperature's values although Temperature was given second: SI offset 273.15,
  // Imperial offset 32.0 and Imperial scale 1.8.
  EXPECT_EQ(Run(connect + "'SI' 0 u.GetOffset 'Imperial' 0 u.GetOffset 'Imperial' 0 u.GetScale"),
            "273.15 32.0 1.8");
  // Index 1 is Speed; its SI scale of 1.0E-5 prints as 0.00001.
  EXPECT_EQ(Run(connect + "'Metric' 1 u.GetScale 'SI' 1 u.GetScale"), "0.01 0.00001");
  units->SetUnitSystem(usImperial);
  // Captions take no unit system argument; they follow the system set on the unit manager.
  EXPECT_EQ(Run(connect + "0 u.GetCaption 1 u.GetCaption"), "'F' 'in/s'");
  units->SetUnitSystem(usMetric);
  EXPECT_EQ(Run(connect + "0 u.GetCaption 1 u.GetCaption"), "'C' 'mm/s'");
  // A connection follows the last Connect; Disconnect forgets it.
  EXPECT_NE(Run(connect + "u.Disconnect 'SI' 0 u.GetOffset").find("UnitService.GetOffset: not connected"),
            std::string::npos);
  // Only indexes 0 and 1 exist, so 2 is refused.
  EXPECT_NE(Run(connect + "'SI' 2 u.GetOffset").find("UnitService.GetOffset: unit index 2 out of range"),
            std::string::npos);
  EXPECT_NE(Run(connect + "'Kelvin' 0 u.GetScale").find("StrToUnitSystem: unit system with ID 'Kelvin' not found"),
            std::string::npos);
}

}  // namespace
