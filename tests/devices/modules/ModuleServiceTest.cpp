// The module service's start-up on the device kinds, its modules and their
// definition files, and the registration of data interfaces.
#include <gtest/gtest.h>

#include "tests/devices/modules/ModuleTestKit.h"

namespace {

using modtest::ModuleFixture;
using modtest::Node;

// An offline device has no blocks to read, so the module service starts empty and an unset
// property reads as the empty string.
TEST_F(ModuleFixture, AnOfflineDeviceStartsWithoutModules) {
  TDevice& device = MakeDevice("Offline");
  EXPECT_EQ(device.State(), dsStarted);
  EXPECT_EQ(Modules().State(), ssStarted);
  EXPECT_EQ(Modules().ModuleCount(), 0);
  EXPECT_EQ(Modules().GetProperty("ProgramStartAddr"), "");
}

// The module service is required here, so its failure puts the whole device into dsError.
TEST_F(ModuleFixture, StartupFailuresEndInErrorAndFailTheDevice) {
  // Online without a talk service; the module service is required.
  TDevice& online = MakeDevice("Online");
  EXPECT_EQ(Modules().State(), ssError);
  EXPECT_EQ(online.State(), dsError);
  EXPECT_TRUE(sink.Has("***ERROR: couldn't start module service: talk service not found"));

  // An unrecognised device type also leaves the service in error, with its own message.
  MakeDevice("Strange");
  EXPECT_EQ(Modules().State(), ssError);
  EXPECT_TRUE(sink.Has("couldn't start module service: unknown device type"));
}

TEST_F(ModuleFixture, ModulesAndProgramNodeFromTheInformationBlocks) {
  dir.Tree("SIMCORE_AX_V1S2", "[D /ApplicationFlags [D /PreLoad 1 ] ]");
  dir.Tree("SIMIO_DIO_V2S0_B");
  MakeDevice();
  // Kind 2 nodes are program nodes, not modules. Only the first one's start address is used, so
  // 0x012000 gives 73728 and the later 0x99 is ignored. Kind 5 nodes become modules in the order
  // they were read.
  Modules().ModulesRead({Node(2, "SIMPROG", "", 0, 0, "", 0x012000), Node(5, "SIMCORE", "AX", 1, 2),
                         Node(2, "OTHER", "", 0, 0, "", 0x99), Node(5, "SIMIO", "DIO", 2, 0, "B")});
  ASSERT_EQ(Modules().State(), ssStarted);
  ASSERT_EQ(Modules().ModuleCount(), 2);
  EXPECT_EQ(Modules().ModuleAt(0).FullName, "SIMCORE_AX_V1S2");
  EXPECT_EQ(Modules().ModuleAt(1).FullName, "SIMIO_DIO_V2S0_B");
  ASSERT_TRUE(Modules().ModuleAt(0).Data);
  // The definition tree is loaded into Data, so its top-level keys can be looked up.
  EXPECT_TRUE(Modules().ModuleAt(0).Data->NameExists("ApplicationFlags"));
  EXPECT_EQ(Modules().GetProperty("ProgramStartAddr"), "73728");  // the first program node
}

TEST_F(ModuleFixture, MissingDefinitionFilesAreNamedInOneMessage) {
  dir.Tree("A_T_V1S0");
  MakeDevice();
  // All missing files are joined into one shown text, in node order and separated by commas. The
  // "..\\..\\A" name counts as missing even though A_T_V1S0 exists in the folder.
  Modules().ModulesRead({Node(5, "A", "T", 1, 0), Node(5, "B", "T", 1, 0), Node(5, "..\\..\\A", "T", 1, 0),
                         Node(5, "C", "T", 2, 1, "X")});
  EXPECT_EQ(Modules().State(), ssError);
  ASSERT_EQ(shown.texts.size(), 1u);
  // The name that would leave the folder counts as missing and is not opened.
  EXPECT_EQ(shown.texts[0], "B_T_V1S0.IN2, ..\\..\\A_T_V1S0.IN2, C_T_V2S1_X.IN2");
}

TEST_F(ModuleFixture, AnUnreadableDefinitionEmptiesTheModules) {
  dir.Tree("A_T_V1S0");
  // A root that is an array fails the load, and the module already loaded before it is dropped
  // too, leaving a count of 0.
  dir.Tree("B_T_V1S0", "[A 1 2 ]");
  MakeDevice();
  Modules().ModulesRead({Node(5, "A", "T", 1, 0), Node(5, "B", "T", 1, 0)});
  EXPECT_EQ(Modules().State(), ssError);
  EXPECT_EQ(Modules().ModuleCount(), 0);
  EXPECT_TRUE(sink.Has("***ERROR: couldn't load module 'B_T_V1S0' (root object is not a dictionary)"));
}

// Whatever a definition file holds, the login ends in a named error.
TEST_F(ModuleFixture, MalformedBinaryOrDeeplyNestedDefinitionsAreNamed) {
  std::string binary(4096, '\0');
  // This fills the block with bytes worked out from each index, giving non-text content that is no
  // valid tree.
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 7919) & 0xFF);
  // The three inputs are an unterminated string, raw bytes, and 200000 nested brackets; each must
  // end in the named load error.
  const std::vector<std::string> texts = {"[D /ParameterArray [A 'unterminated ] ]", binary,
                                          std::string(200000, '[') + "A"};
  for (const std::string& text : texts) {
    sink.lines.clear();
    dir.Tree("B_T_V1S0", text);
    // The device is made only once, and later passes call ModulesRead again on the same service.
    if (!manager) MakeDevice();
    Modules().ModulesRead({Node(5, "B", "T", 1, 0)});
    EXPECT_EQ(Modules().State(), ssError);
    EXPECT_TRUE(sink.Has("***ERROR: couldn't load module 'B_T_V1S0' (")) << text.substr(0, 40);
  }
}

TEST_F(ModuleFixture, DefinitionFilesAreFoundAlongTheSearchPaths) {
  std::filesystem::create_directories(dir.path + "/extra/ParTrees");
  dir.Write("extra/ParTrees/E_T_V1S0.IN2", "[D ]");
  // An added search path is tried as another root, and its ParTrees folder is searched for the
  // definition file.
  storage->AddSearchPath(dir.path + "/extra");
  MakeDevice();
  Modules().ModulesRead({Node(5, "E", "T", 1, 0)});
  EXPECT_EQ(Modules().State(), ssStarted);
  EXPECT_EQ(Modules().ModuleCount(), 1);
}

TEST_F(ModuleFixture, RegisteringDataInterfaces) {
  MakeDevice();
  modtest::TTestInterface params("Parameters", {"Parameters"});
  modtest::TTestInterface curves("Curves", {"Curves", "Profiles"});
  modtest::TTestInterface clash("Clash", {"Other", "profiles"});
  Modules().RegisterDataInterface(params);
  Modules().RegisterDataInterface(curves);
  // Types are matched without regard to case, so "PROFILES" finds the interface registered with
  // "Profiles".
  EXPECT_EQ(Modules().FindInterface("PROFILES"), &curves);
  EXPECT_EQ(Modules().FindInterface("Nothing"), nullptr);
  EXPECT_EQ(modtest::ErrorOf([&] { Modules().RegisterDataInterface(params); }),
            "TModuleService.RegisterDataInterface: interface 'Parameters' already registered");
  // A clash on any one type rejects the whole interface, so its other type "Other" is not
  // registered either.
  EXPECT_EQ(modtest::ErrorOf([&] { Modules().RegisterDataInterface(clash); }),
            "TModuleService.RegisterDataInterface: type 'profiles' already registered");
  EXPECT_EQ(Modules().FindInterface("Other"), nullptr);  // nothing of it was registered
  EXPECT_EQ(Modules().InterfaceCount(), 2);
  Modules().UnregisterDataInterface(curves);
  EXPECT_EQ(Modules().FindInterface("Curves"), nullptr);
  // Unregistering frees the interface's types, so the interface that clashed before now registers.
  Modules().RegisterDataInterface(clash);
  EXPECT_EQ(Modules().FindInterface("Profiles"), &clash);
}

}  // namespace
