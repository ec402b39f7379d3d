// A device's unit service: its hidden tree node while it runs, and the
// device units gathered from module data.
#include "app/model/ModelItem.h"
#include "tests/devices/DeviceTestKit.h"
#include "units/UnitService.h"

namespace {

using namespace devtest;

class UnitServiceTest : public DeviceFixture {
 protected:
  // The base fixture is set up first, and UnitService is then registered under the name GetService
  // looks up.
  void SetUp() override {
    DeviceFixture::SetUp();
    Make(devtest::kUnitServiceRegistry);
    manager->RegisterDeviceService<TUnitService>("UnitService");
  }
  // Wraps the unit entries in a dictionary with a /Units array, the shape AddDeviceUnits reads.
  static TSLRef<TSLObject> Module(const std::string& units) {
    return TSLRef<TSLObject>(TSLObjectText().TextToObject("[D /Units [A " + units + " ] ]"));
  }
  static std::string Unit(int64_t uuid, const std::string& metric) {
    // Every unit gets MetricScale 0.5 and MetricOffset 0, so metric conversion halves the value.
    return "[D /UUID " + std::to_string(uuid) + " /UnitName 'U" + std::to_string(uuid) +
           "' /ImperialCaption 'in' /ImperialOffset 0.0 /ImperialScale 1.0 /MetricCaption '" + metric +
           "' /MetricOffset 0.0 /MetricScale 0.5 /SICaption 'm' /SIOffset 0.0 /SIScale 1.0 ]";
  }
};

TEST_F(UnitServiceTest, RunsWithAHiddenUnitsNodeUnderItsDevice) {
  TDevice& device = StartDevice();
  ASSERT_EQ(device.State(), dsStarted);
  auto& units = static_cast<TUnitService&>(device.GetService("UnitService"));
  ASSERT_NE(units.Item(), nullptr);
  EXPECT_EQ(units.Item()->Caption(), "Units");
  EXPECT_FALSE(units.Item()->Visible());
  EXPECT_EQ(units.Item()->Parent(), &device.ModelItem());

  bool wait = false;
  units.ShutDown(wait);
  EXPECT_EQ(units.State(), ssStopped);
  // Shutting down drops the hidden node as well as stopping the service.
  EXPECT_EQ(units.Item(), nullptr);
}

TEST_F(UnitServiceTest, KeepsTheFirstUnitOfEachUuidWithAllItsBits) {
  TDevice& device = StartDevice();
  auto& units = static_cast<TUnitService&>(device.GetService("UnitService"));
  // big differs from 1 only above bit 31. A count of 2 shows that UUIDs are compared on all 64
  // bits.
  const int64_t big = 0x100000001LL;  // equal to 1 in its low 32 bits
  units.AddDeviceUnits(*dynamic_cast<TSLDictionary*>(Module(Unit(1, "mm") + " " + Unit(big, "um")).get()));
  units.AddDeviceUnits(*dynamic_cast<TSLDictionary*>(Module(Unit(1, "cm")).get()));
  // A dictionary without /Units adds nothing.
  units.AddDeviceUnits(*dynamic_cast<TSLDictionary*>(TSLObjectText().TextToObject("[D /Other 1 ]")));
  EXPECT_EQ(units.DeviceUnitCount(), 2);
  ASSERT_NE(units.FindDeviceUnit(1), nullptr);
  EXPECT_EQ(units.FindDeviceUnit(1)->GetCaption(usMetric), "mm") << "the second definition of 1 is ignored";
  ASSERT_NE(units.FindDeviceUnit(big), nullptr);
  EXPECT_EQ(units.FindDeviceUnit(big)->GetCaption(usMetric), "um");
  EXPECT_EQ(units.FindDeviceUnit(2), nullptr);
  // 10 times the metric scale of 0.5, plus an offset of 0, gives 5.0.
  EXPECT_DOUBLE_EQ(units.FindDeviceUnit(1)->ToReal(usMetric, 10), 5.0);

  // A logout forgets them: the next login takes the drive's modules as they are then.
  bool wait = false;
  units.ShutDown(wait);
  // ShutDown followed by Startup clears the stored units, so the later "cm" definition of 1 is
  // taken.
  units.Startup(wait);
  units.AddDeviceUnits(*dynamic_cast<TSLDictionary*>(Module(Unit(1, "cm")).get()));
  EXPECT_EQ(units.FindDeviceUnit(1)->GetCaption(usMetric), "cm");
}

}  // namespace
