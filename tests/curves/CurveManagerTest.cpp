/*
 * Tests the curve manager's wizard registry and its loading of the curve type and curve info
 * tables. The fixture's manager reports each load problem through a callback that appends to
 * `shown`, so every test checks both what was loaded and what was reported. CurveTables writes
 * object text to a temporary file so that a load can be pointed at a table other than the
 * installed one.
 */
#include <unistd.h>

#include "curves/Curve.h"
#include "tests/ErrorOf.h"
#include "tests/curves/CurveFixture.h"

namespace {

using testkit::ErrorOf;

class CurveTables : public CurveFixture {
 protected:
  std::string SaveFile(const std::string& tag, const std::string& objectText) {
    // The process id in the name keeps two runs of the tests from writing the same file at once.
    const std::string name = "file:///tmp/dv-curves-" + std::to_string(::getpid()) + "-" + tag + ".stx";
    TSLRef<TSLStorageObject> out = storage.CreateObject(name);
    out->SetData(TSLObjectText().TextToObject(objectText));
    out->Write();
    return name;
  }
};

// The fixture has already registered the standard wizards, so this checks their order: the type id
// is the index plus one, for example index 3 is "Point To Point" with id 4.
TEST_F(CurveTables, WizardsAreRegisteredOnceInTheFormsOrder) {
  ASSERT_EQ(manager.WizardCount(), 5);
  const char* names[] = {"Manual", "Ramp", "Sine", "Point To Point", "Minimal Jerk"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(manager.GetWizard(i).Name(), std::string(names[i]));
    EXPECT_EQ(manager.GetWizard(i).TypeId(), i + 1);
    EXPECT_EQ(manager.GetWizard(i).Version(), 1);
  }
  // The lookup ignores case, since "point to point" finds the wizard named "Point To Point".
  EXPECT_EQ(manager.FindWizard("point to point"), &manager.GetWizard(3));
  EXPECT_EQ(manager.FindWizard("Spline"), nullptr);
  EXPECT_EQ(ErrorOf([&] { manager.GetWizard(5); }), "TCurveManager.GetWizard: Index out of bound.");
  EXPECT_EQ(ErrorOf([&] { manager.GetWizard(-1); }), "TCurveManager.GetWizard: Index out of bound.");
  // Registering a second Sine wizard throws, and the count stays at 5 afterwards.
  EXPECT_EQ(ErrorOf([&] { manager.RegisterCurveWizard(std::make_unique<TSineWizard>()); }),
            "TCurveManager.RegisterCurveWizard: curve wizard already registered");
  EXPECT_EQ(manager.WizardCount(), 5);
}

// With no argument, both loads read the tables shipped in the program data directory, and `shown`
// must stay empty.
TEST_F(CurveTables, ShippedTablesAreReadFromTheInstalledArchive) {
  manager.LoadCurveTypes();
  manager.LoadCurveInfo();
  ASSERT_TRUE(shown.empty()) << shown.front();
  EXPECT_EQ(manager.ActualVersion(), TCurve::kNewVersion) << "curves written to the drive read back";
  ASSERT_EQ(manager.CurveTypeCount(), 3);
  const int linear = manager.IndexOfCurveType(TCurve::kDefaultCurveType);
  ASSERT_GE(linear, 0);
  const TCurveAxisUnit& units = manager.GetCurveType(linear).YAxisUnit;
  EXPECT_EQ(units.Name, "Length");
  EXPECT_EQ(units.DisplayDUnit, "mm/s");
  EXPECT_EQ(units.DDUnitName, "Acceleration");
  // The lookup ignores case here too: "speedtime" is found at index 2.
  EXPECT_EQ(manager.IndexOfCurveType("speedtime"), 2);
  EXPECT_EQ(manager.IndexOfCurveType("Pressure"), -1);
  EXPECT_EQ(ErrorOf([&] { manager.GetCurveType(3); }), "TCurveManager.GetCurveType: Index out of bound.");
}

TEST_F(CurveTables, ATableThatDoesNotReadIsShownAndLeftEmpty) {
  manager.LoadCurveTypes();
  ASSERT_EQ(manager.CurveTypeCount(), 3);
  // The second entry lacks its derivative's unit: nothing of the file stays.
  manager.LoadCurveTypes(
      SaveFile("types",
               "[D /CurveTypes [A "
               "[D /Name 'A' /Caption 'A' /YAxisUnit [D /Name 'Length' /DisplayUnit 'mm' /DUnitName 'Speed' "
               "/DisplayDUnit 'mm/s' /DDUnitName 'Acceleration' /DisplayDDUnit 'mm/s2' ] ] "
               "[D /Name 'B' /Caption 'B' /YAxisUnit [D /Name 'Length' /DisplayUnit 'mm' ] ] ] ]"));
  // The single message names the missing "DUnitName". The three types loaded earlier are gone as
  // well, so the count drops to 0.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("DUnitName"), std::string::npos) << shown[0];
  EXPECT_EQ(manager.CurveTypeCount(), 0);

  manager.LoadCurveInfo(SaveFile("info", "[D /ActualVersion 4 ]"));
  EXPECT_EQ(manager.ActualVersion(), 4);
  // An archive path that does not exist adds a second message and puts ActualVersion back to
  // kNewVersion.
  manager.LoadCurveInfo("archive://Archives\\CurveCreator\\Missing.stx");
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_EQ(manager.ActualVersion(), TCurve::kNewVersion);
}

}  // namespace
