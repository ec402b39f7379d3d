// The parameter tree built from module descriptions on an offline device:
// outline levels, the faults a description can carry (each named, the
// other modules still loading), application flags shared by modules, and
// the visibility update with its pass limit.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "params/DirParameters.h"
#include "params/ParameterManager.h"
#include "params/ParameterService.h"
#include "params/ParameterViewModel.h"
#include "tests/devices/modules/ModuleTestKit.h"
#include "tests/params/ParamTestKit.h"

namespace {

class ParameterTree : public modtest::ModuleFixture {
 protected:
  void SetUp() override {
    ModuleFixture::SetUp();
    classes.RegisterStandardClasses();
    SetProgramParameterManager(&classes);
    // The tree is built here without a drive: the service need not start.
    MakeDeviceWith("Offline", {"ModuleService", "ParameterService"});
  }
  void TearDown() override {
    ModuleFixture::TearDown();
    SetProgramParameterManager(nullptr);
  }
  void RegisterMoreServices(TDeviceManager& devices) override {
    devices.RegisterDeviceService<TParameterService>("ParameterService");
  }
  TParameterService& Params() {
    return dynamic_cast<TParameterService&>(manager->GetDevice("Box1").GetService("ParameterService"));
  }
  // Builds the tree from the named fixture files (or texts) in order.
  void Build(const std::vector<std::pair<std::string, std::string>>& modules) {
    descriptions.clear();
    std::vector<std::pair<std::string, const TSLDictionary*>> list;
    for (const auto& [name, text] : modules) {
      descriptions.push_back(paramtest::Dict(text));
      list.emplace_back(name, descriptions.back().get());
    }
    Params().BuildTree(list);
  }
  static std::string Fixture(const std::string& fullName) {
    std::ifstream in(std::string(DV_FIXTURES_DIR) + "/" + fullName + ".IN2");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // A module of records "Type Name Level" with defaults for everything
  // else, written as the generator writes them: the first record of a type
  // carries its dictionary, later ones refer to it.
  static std::string Module(const std::vector<std::tuple<std::string, std::string, int>>& records,
                            const std::string& extra = "") {
    std::string text = "[D " + extra + " /ParameterArray [A ";
    std::set<std::string> typed;
    for (const auto& [type, name, level] : records) {
      const std::string dict = typed.insert(type).second
                                   ? "[D:" + type +
                                         " /AddrUsage 0 /AppFlags 0 /Caption '' /DisplayMode '' /HelpIndex 0 /Level 1 "
                                         "/Name '' /Permission 51 /UseVFlag '' ]"
                                   : "@" + type;
      text += "[R " + dict + " [A 0 0 '" + name + "' '' 0 " + std::to_string(level) + " '" + name + "' 51 '' ] ] ";
    }
    return text + "] ]";
  }

  TParameterManager classes;
  std::vector<TSLRef<TSLDictionary>> descriptions;
};

TEST_F(ParameterTree, LevelsNestRecordsUnderThePreviousShallowerOne) {
  Build({{"A", Module({{"Directory", "D1", 1}, {"Directory", "X", 2}, {"Directory", "Y", 2},
                       {"ClassDir", "D2", 1}, {"Directory", "Z", 2}})}});
  TParameter* root = Params().Root();
  ASSERT_NE(root, nullptr);
  std::vector<std::string> shape;
  root->ForEachDescendant(false, [&](TParameter& p, bool&) {
    shape.push_back(p.Parent->Name + ">" + p.Name + "@" + std::to_string(p.Level));
  });
  EXPECT_EQ(shape, (std::vector<std::string>{"_ROOT>D1@1", "D1>X@2", "D1>Y@2", "_ROOT>D2@1", "D2>Z@2"}));
  EXPECT_EQ(Params().ClassDirCount(), 1);
  EXPECT_EQ(Params().FindParameter("y")->Index, 4) << "indexes follow the sorted names";
  EXPECT_EQ(Params().FindParameter("X")->GetPath(), "Path: \\D1\\X");
}

TEST_F(ParameterTree, DescriptionFaultsAreShownAndTheOtherModulesStillLoad) {
  const std::pair<const char*, const char*> cases[] = {
      {"LEVEL2_T_V1S0", "LEVEL2_T_V1S0: TParameterService.LoadTree: can't insert parameter 'Directory' at level 2"},
      {"BADTYPE_T_V1S0",
       "BADTYPE_T_V1S0: TParameterManager.GetParameterClass: parameter class with name UInt17 doesn't exist"},
      {"NOFLAG_T_V1S0", "NOFLAG_T_V1S0: visibility flag with name 'Missing' not found"},
      {"FLAGTYPE_T_V1S0", "FLAGTYPE_T_V1S0: unknow visibility flag type 'X' for 'Fx'"},
      {"CIRCLE_T_V1S0", "CIRCLE_T_V1S0: TVisibilityController.SetupCalcOrder: circular references"},
  };
  for (const auto& [name, message] : cases) {
    shown.texts.clear();
    Build({{name, Fixture(name)}, {"GOOD", Module({{"Directory", "Good", 1}})}});
    EXPECT_EQ(shown.texts, std::vector<std::string>{message}) << name;
    EXPECT_NE(Params().FindParameter("Good"), nullptr) << name;
  }
  shown.texts.clear();
  Build({{"DUPA_T_V1S0", Fixture("DUPA_T_V1S0")}, {"DUPB_T_V1S0", Fixture("DUPB_T_V1S0")}});
  EXPECT_EQ(shown.texts,
            std::vector<std::string>{"DUPB_T_V1S0: TParameterService.AddName: parameter with name 'Q' already exists"});
  EXPECT_EQ(Params().FindParameter("Q")->ModuleIndex, 0);
}

TEST_F(ParameterTree, ApplicationFlagsMustAgreeAcrossModules) {
  Build({{"A", "[D /ApplicationFlags [D /SavePar 2 /PreLoad 1 ] ]"}, {"B", "[D /ApplicationFlags [D /SavePar 2 ] ]"}});
  EXPECT_FALSE(sink.Has("alreay exists"));
  Build({{"APPA_T_V1S0", Fixture("APPA_T_V1S0")}, {"APPB_T_V1S0", Fixture("APPB_T_V1S0")}});
  EXPECT_TRUE(sink.Has("TParameterService.LoadApplicationFlags: flag with name SavePar alreay exists"));
  EXPECT_EQ(Params().GetAppFlag("SavePar"), 2u);
}

TEST_F(ParameterTree, ADeepTreeBuildsToLevel255AndNoFurther) {
  std::vector<std::tuple<std::string, std::string, int>> records;
  for (int level = 1; level <= 256; ++level) records.emplace_back("Directory", "L" + std::to_string(level), level);
  Build({{"DEEP", Module(records)}});
  EXPECT_EQ(shown.texts, std::vector<std::string>{"DEEP: TParameterService.LoadTree: can't insert parameter 'L256' at level 256"});
  EXPECT_EQ(Params().FindParameter("L255")->Level, 255);
}

TEST_F(ParameterTree, VisibilityFollowsTheDrivers) {
  // The sound form of the oscillating fixture: the Bool16 "P" sets Fx, and
  // "Q" is shown only while Gx = Fx !.
  std::string sound = Fixture("OSCIL_T_V1S0");
  const auto swap = [&](const std::string& from, const std::string& to) {
    const size_t at = sound.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    sound.replace(at, from.size(), to);
  };
  swap("[A 'Fx' ] 16384 'Gx' ]", "[A 'Fx' ] 16384 '' ]");
  swap("16385 '' 1 ]", "16385 'Gx' 1 ]");
  Build({{"SOUND", sound}});
  TParameter& p = *Params().FindParameter("P");
  TParameter& q = *Params().FindParameter("Q");
  paramtest::Answer(p, 0);
  Params().UpdateVisibility();
  EXPECT_TRUE(q.IsVisible());
  paramtest::Answer(p, 1);
  Params().UpdateVisibility();
  EXPECT_FALSE(q.IsVisible());
  EXPECT_TRUE(p.Has(paramflags::kFixed)) << "a driver may never be invalidated";

  // P sets Fx but is itself shown only while Fx is clear: a flag once set
  // stays set for the rest of the update, so this settles with P hidden.
  Build({{"OSCIL_T_V1S0", Fixture("OSCIL_T_V1S0")}});
  paramtest::Answer(*Params().FindParameter("P"), 1);
  Params().UpdateVisibility();
  EXPECT_TRUE(Params().Visibility().Find("Fx").Value);
  EXPECT_FALSE(Params().FindParameter("P")->IsVisible());
}

// Switches that each show the next one once set: every pass of the update
// reveals one more, so a chain longer than the pass limit never settles.
std::string Chain(int length) {
  std::string flags, records;
  for (int i = 1; i <= length; ++i) {
    const std::string n = std::to_string(i);
    flags += "[D /Type 'B' /Name 'Step" + n + "' ] ";
    const std::string dict = i == 1 ? "[D:Bool16 /AddrUsage 0 /AppFlags 0 /Caption '' /DefValue 0 /DisplayMode '' "
                                      "/HelpIndex 0 /Level 1 /Name '' /Permission 51 /RamAddress 0 /RamBitAddr 0 "
                                      "/RomAddress 0 /RomBitAddr 0 /SetVFlag [A ] /UPID -1 /UseVFlag '' ]"
                                    : "@Bool16";
    const std::string shownBy = i == 1 ? "''" : "'Step" + std::to_string(i - 1) + "'";
    records += "[R " + dict + " [A 0 0 'S" + n + "' 1 '' 0 1 'S" + n + "' 51 0 0 0 0 [A 'Step" + n + "' ] -1 " +
               shownBy + " ] ] ";
  }
  return "[D /VisibilityFlags [A " + flags + "] /ParameterArray [A " + records + "] ]";
}

TEST_F(ParameterTree, AVisibilityChainLongerThanTwentyPassesIsRefused) {
  for (const auto& [length, error] : std::vector<std::pair<int, std::string>>{
           {19, "<no error>"}, {21, "Visibility update needs to many recursions!"}}) {
    Build({{"CHAIN", Chain(length)}});
    ASSERT_TRUE(shown.texts.empty()) << shown.texts.front();
    for (TParameter* p : Params().Parameters())
      if (p->DriveValue() != nullptr) paramtest::Answer(*p, 1);
    EXPECT_EQ(modtest::ErrorOf([&] { Params().UpdateVisibility(); }), error) << length;
  }
  EXPECT_TRUE(Params().FindParameter("S21") != nullptr);
}

// The view's attribute column: "R" for what the user may read but not
// write, nothing for what they may write; a developer's parameter is not
// listed for a user at all.
TEST_F(ParameterTree, TheViewMarksWhatAUserMayReadButNotWrite) {
  const std::string dict =
      "[D:UInt16 /AddrUsage 11 /AppFlags 4 /Caption '' /DefValue 0 /DisplayMode '' /HelpIndex 0 /Level 2 "
      "/MaxValue 100 /MinValue 0 /Name '' /Permission 51 /RamAddress 0 /RomAddress 0 /UPID -1 /UseVFlag '' /UUID 1 ]";
  // Sorted keys: AddrUsage AppFlags Caption DefValue DisplayMode HelpIndex Level MaxValue MinValue Name
  // Permission RamAddress RomAddress UPID UseVFlag UUID.
  const auto value = [](const std::string& name, int permission) {
    return "[A 11 4 '" + name + "' 0 '' 0 2 100 0 '" + name + "' " + std::to_string(permission) + " 0 0 -1 '' 1 ]";
  };
  Build({{"RIGHTS", "[D /ApplicationFlags [D /EditPar 4 ] /ParameterArray [A "
                    "[R [D:Directory /AddrUsage 0 /AppFlags 0 /Caption '' /DisplayMode '' /HelpIndex 0 /Level 1 "
                    "/Name '' /Permission 51 /UseVFlag '' ] [A 0 0 'Dir' '' 0 1 'Dir' 51 '' ] ] "
                    "[R " + dict + " " + value("Writable", 0x33) + " ] [R @UInt16 " + value("ReadOnly", 0x11) +
                    " ] [R @UInt16 " + value("Developer", 0x30) + " ] ] ]"}});
  ASSERT_TRUE(shown.texts.empty()) << shown.texts.front();
  Params().UpdateVisibility();
  TParameterViewModel view(Params(), *Params().FindParameter("Dir"), "", [] { return usSI; }, &classes);
  Pump(1000);
  std::vector<std::pair<std::string, std::string>> rows;
  for (const TParameterRow& row : view.Rows()) rows.emplace_back(row.Name, row.Attr);
  EXPECT_EQ(rows, (std::vector<std::pair<std::string, std::string>>{{"Writable", ""}, {"ReadOnly", "R"}}));
  view.Select(1);
  EXPECT_FALSE(view.EditEnabled());
}

}  // namespace
