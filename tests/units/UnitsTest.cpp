/*
 * Checks how unit-system names map to their values, how a TDeviceUnit converts raw integer values
 * to and from reals and text in each unit system, how one is read from a dictionary parsed from
 * text, and how TUnitManager loads base units. Raised turns a thrown std::exception into its
 * message so a test can compare error texts. The fixture registers the file and archive storage
 * plugins before any load. Every message the unit manager reports is collected in shown, so an
 * empty shown means the load went through.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "script/ArchiveStorage.h"
#include "script/FileStorage.h"
#include "script/ObjectText.h"
#include "script/SLDictionary.h"
#include "script/ScriptErrors.h"
#include "script/StorageManager.h"
#include "units/DeviceUnit.h"
#include "units/UnitManager.h"

namespace {

// Returns the what() text of a std::exception thrown by call, or an empty string when call returns
// normally; exceptions of other types pass through.
std::string Raised(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

TEST(UnitSystem, NamesAreExact) {
  EXPECT_EQ(StrToUnitSystem("SI"), usSI);
  EXPECT_EQ(StrToUnitSystem("Metric"), usMetric);
  EXPECT_EQ(StrToUnitSystem("English"), usEnglish);
  EXPECT_EQ(StrToUnitSystem("Imperial"), usImperial);
  EXPECT_EQ(Raised([] { StrToUnitSystem("metric"); }), "StrToUnitSystem: unit system with ID 'metric' not found");
  // Round trip over the four systems: each value from 0 to 3 is turned into its name and back.
  for (uint8_t s = 0; s < 4; ++s) EXPECT_EQ(StrToUnitSystem(UnitSystemToStr(TUnitSystem(s))), s);
}

// A motor position in increments: 0.001 mm per increment, 1/25400 in.
TDeviceUnit Position() {
  // The three triples are caption, offset and scale for Imperial, Metric and SI, as the checks
  // below bear out: real = raw * scale + offset.
  return TDeviceUnit(4000000001LL, "Position", {"in", 0, 1.0 / 25400}, {"mm", 0, 0.001}, {"m", 0.5, 1e-6});
}

TEST(DeviceUnit, ConvertsEachWayInEachSystem) {
  const TDeviceUnit unit = Position();
  EXPECT_EQ(unit.UUID(), 4000000001LL) << "UUIDs keep 64 bits";
  EXPECT_DOUBLE_EQ(unit.ToReal(usMetric, 2500), 2.5);
  // 2500 * 1e-6 + 0.5 = 0.5025.
  EXPECT_DOUBLE_EQ(unit.ToReal(usSI, 2500), 0.5025);
  EXPECT_DOUBLE_EQ(unit.ToReal(usImperial, 25400), 1.0);
  EXPECT_EQ(unit.ToText(usMetric, 2500), "2.5");
  EXPECT_EQ(unit.GetCaption(usImperial), "in");
  EXPECT_EQ(unit.FromText(usMetric, "2.5"), 2500);
  // The inverse: (0.5025 - 0.5) / 1e-6 = 2500.
  EXPECT_EQ(unit.FromReal(usSI, 0.5025), 2500);
  // English shows raw values as they are.
  EXPECT_EQ(unit.GetCaption(usEnglish), "");
  EXPECT_DOUBLE_EQ(unit.ToReal(usEnglish, -7), -7.0);
  // With 2.5, 3.5 and -2.5 the results 2, 4 and -2 pin down round-half-to-even, not rounding away
  // from zero.
  EXPECT_EQ(unit.FromReal(usEnglish, 2.5), 2) << "halves go to the even neighbour";
  EXPECT_EQ(unit.FromReal(usEnglish, 3.5), 4);
  EXPECT_EQ(unit.FromReal(usEnglish, -2.5), -2);
}

TEST(DeviceUnit, ValuesWithoutARawValueRaiseAConversionError) {
  // A scale of 0 maps every raw value to the offset, so no raw value can be found for 1.0.
  const TDeviceUnit flat(1, "Flat", {"x", 0, 0}, {"x", 0, 0}, {"x", 0, 0});
  EXPECT_THROW(flat.FromReal(usMetric, 1.0), EConvertError);
  // 1e19 lies beyond the range of a signed 64-bit integer, and NaN has no integer at all.
  EXPECT_THROW(Position().FromReal(usEnglish, 1e19), EConvertError);
  EXPECT_THROW(Position().FromReal(usEnglish, std::nan("")), EConvertError);
  // A comma as decimal separator is refused with this exact text.
  EXPECT_EQ(Raised([] { Position().FromText(usMetric, "2,5"); }), "'2,5' is not a valid floating point value");
}

TEST(DeviceUnit, ReadFromAModuleDefinitionWithEveryKey) {
  TSLObjectText text;
  const std::string full =
      "[D /UUID 17 /UnitName 'Current' /ImperialCaption 'A' /ImperialOffset 0.0 /ImperialScale 0.01 "
      "/MetricCaption 'mA' /MetricOffset 0.0 /MetricScale 10.0 /SICaption 'A' /SIOffset 0.0 /SIScale 0.01 ]";
  TSLRef<TSLObject> definition(text.TextToObject(full));
  const TDeviceUnit unit(*dynamic_cast<TSLDictionary*>(definition.get()));
  // MetricScale 10 and raw 3 give 30.
  EXPECT_DOUBLE_EQ(unit.ToReal(usMetric, 3), 30.0);
  EXPECT_EQ(unit.UnitName(), "Current");

  std::string missing = full;
  // Removes exactly "/SIScale 0.01 ": 8 characters of key, a space, 4 of value and a space make
  // 14.
  missing.erase(missing.find("/SIScale 0.01 "), 14);
  TSLRef<TSLObject> incomplete(text.TextToObject(missing));
  // The error raised for the incomplete definition must name the missing key.
  EXPECT_NE(Raised([&] { TDeviceUnit(*dynamic_cast<TSLDictionary*>(incomplete.get())); }).find("SIScale"),
            std::string::npos);
}

class UnitManagerTest : public ::testing::Test {
 protected:
  UnitManagerTest() {
    storage.RegisterPlugin(std::make_unique<TFileStoragePlugin>(storage), true);
    storage.RegisterPlugin(std::make_unique<TArchiveStoragePlugin>(storage), true);
  }
  TStorageManager storage{std::string(DV_PROGRAM_DATA_DIR) + "/"};
  std::vector<std::string> shown;
  // Declared after storage, so it is built after the storage manager it gets.
  TUnitManager units{storage, [this](const std::string& text) { shown.push_back(text); }};
};

TEST_F(UnitManagerTest, ShippedBaseUnitsConvertForDisplay) {
  units.LoadBaseUnits("archive://Archives\\UnitService\\Units.stx");
  // shown.front() is only evaluated when the assertion fails, that is when shown is not empty.
  ASSERT_TRUE(shown.empty()) << shown.front();
  const TBaseUnit* time = units.FindBaseUnit("time");
  ASSERT_NE(time, nullptr);
  for (const char* name : {"s", "ms", "us", "ns"}) EXPECT_NE(time->FindDisplayUnit(name), nullptr) << name;
  // 0.25 s shown in ms is 250.
  EXPECT_DOUBLE_EQ(time->FindDisplayUnit("ms")->ToDisplay(0.25), 250.0);
  EXPECT_DOUBLE_EQ(time->FindDisplayUnit("us")->FromDisplay(125.0), 0.000125);
  const TBaseUnit* temperature = units.FindBaseUnit("Temperature");
  ASSERT_NE(temperature, nullptr);
  // 373.15 K is 212 degF; EXPECT_NEAR allows for the rounding that the offset and scale bring in.
  EXPECT_NEAR(temperature->FindDisplayUnit("degF")->ToDisplay(373.15), 212.0, 1e-9);
  EXPECT_NEAR(temperature->FindDisplayUnit("degC")->FromDisplay(20.0), 293.15, 1e-9);
  EXPECT_EQ(units.FindBaseUnit("Smell"), nullptr);
  EXPECT_EQ(units.UnitSystem(), usSI);
}

TEST_F(UnitManagerTest, KnownNamesAreKeptAndAnErrorKeepsWhatWasRead) {
  TSLObjectText text;
  const auto save = [&](const std::string& name, const std::string& objectText) {
    TSLRef<TSLStorageObject> out = storage.CreateObject("file:///tmp/" + name);
    out->SetData(text.TextToObject(objectText));
    out->Write();
  };
  // The process id keeps names of parallel runs apart in /tmp.
  const std::string file = "dv-units-" + std::to_string(::getpid());
  save(file + "-a.stx", "[D /BaseUnitsArr [A [D /Name 'Time' /Caption 'Time' /DisplayUnits [A "
                        "[D /Name 's' /Offset 0.0 /Scale 1.0 /UnitSystem 'SI' ] ] ] ] ]");
  // TIME repeats Time except for case, Broken has no DisplayUnits, and Late comes after Broken.
  save(file + "-b.stx", "[D /BaseUnitsArr [A [D /Name 'TIME' /Caption 'Other' /DisplayUnits [A "
                        "[D /Name 'ms' /Offset 0.0 /Scale 1000.0 /UnitSystem 'Metric' ] ] ] "
                        "[D /Name 'Length' /Caption 'Length' /DisplayUnits [A ] ] "
                        "[D /Name 'Broken' /Caption 'Broken' ] "
                        "[D /Name 'Late' /Caption 'Late' /DisplayUnits [A ] ] ] ]");
  units.LoadBaseUnits("file:///tmp/" + file + "-a.stx");
  units.LoadBaseUnits("file:///tmp/" + file + "-b.stx");
  // The files go before the checks, so a failed assertion leaves nothing behind.
  std::remove(("/tmp/" + file + "-a.stx").c_str());
  std::remove(("/tmp/" + file + "-b.stx").c_str());
  // Only Broken is reported; Late, after it, never shows up in the names below, so reading stops
  // at the error and keeps what was read before it.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("DisplayUnits"), std::string::npos) << shown[0];
  // Length comes before Time here although Time was read first.
  EXPECT_EQ(units.BaseUnitNames(), (std::vector<std::string>{"Length", "Time"}));
  EXPECT_EQ(units.FindBaseUnit("Time")->Caption(), "Time");
  EXPECT_EQ(units.FindBaseUnit("Time")->FindDisplayUnit("ms"), nullptr) << "the second Time is ignored whole";

  // A missing archive entry is reported through the callback as one more message.
  units.LoadBaseUnits("archive://Archives\\UnitService\\Missing.stx");
  EXPECT_EQ(shown.size(), 2u);
}

}  // namespace
