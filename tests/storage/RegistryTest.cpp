/*
 * Tests TProgramRegistry over the test storage manager. A fixture loads a settings dictionary from
 * an archive entry. The tests then read keys by backslash path, check the error texts of bad
 * paths, save a changed string back to a plain file, and reload the tree from other files.
 */
#include "app/registry/ProgramRegistry.h"
#include "script/SLDictionary.h"
#include "script/Scalars.h"
#include "tests/storage/StorageTestKit.h"

class RegistryTest : public StorageTest {
 protected:
  void SetUp() override {
    WriteFile("Archives.sla",
              EntryBytes("Config\\Orvatek.ini",
                         "[D /ViewInfo [D /Name 'Tree' ] /COMMUNICATION [D /TP2BAUD 57600 ] ] "));
    registry_.emplace(*storage_);
    // The archive Archives.sla is named here without its extension, followed by the path of the
    // entry inside it.
    registry_->Load("archive://Archives\\Config\\Orvatek.ini");
  }
  void TearDown() override {
    // The registry was built over *storage_, so it is destroyed before StorageTest::TearDown
    // resets the manager.
    registry_.reset();
    StorageTest::TearDown();
  }
  std::optional<TProgramRegistry> registry_;
};

TEST_F(RegistryTest, BackslashPathsFindEntriesWithoutRegardToCase) {
  EXPECT_EQ(Encode(registry_->GetKey("viewinfo\\NAME")), "'Tree' ");
  EXPECT_EQ(Encode(registry_->GetDirKey("Communication")), "[D /TP2BAUD 57600 ] ");
}

TEST_F(RegistryTest, BadPathsGiveTheirErrors) {
  const struct {
    const char* path;
    const char* error;
  } cases[] = {
      {"Login\\Profiles", "TProgramRegistry: key Login\\Profiles not found"},
      {"\\ViewInfo", "TProgramRegistry: key \\ViewInfo not found"},
      {"ViewInfo\\", "TSLDictionary error: no object named "},
      {"ViewInfo\\Caption", "TSLDictionary error: no object named Caption"},
  };
  // A leading backslash gives an empty first key, and a trailing one gives an empty last name. A
  // miss on the first segment is reported by the registry; a miss further down is reported by the
  // dictionary.
  for (const auto& c : cases) EXPECT_EQ(RaisedText([&] { registry_->GetKey(c.path); }), c.error) << c.path;
  EXPECT_EQ(RaisedText([&] { registry_->GetDirKey("ViewInfo\\Name"); }),
            "TProgramRegistry.GetDirKey: key ViewInfo\\Name not found");
  EXPECT_NE(RaisedText([&] { registry_->GetKey("ViewInfo\\Name\\X"); }).find("invalid typecast"), std::string::npos);
  EXPECT_NE(RaisedText([&] { registry_->SetStringKey("COMMUNICATION\\TP2BAUD", "1"); }).find("invalid typecast"),
            std::string::npos);
}

TEST_F(RegistryTest, ViewConfigurationSavesChangedStringsButNeverCreatesKeys) {
  WriteFile("ViewConfig.ini", "[D /ViewConfig [D /Language 'English' ] ] ");
  TProgramRegistry view(*storage_);
  view.Load("ViewConfig.ini");
  EXPECT_EQ(RaisedText([&] { view.SetStringKey("ViewConfig\\UnitSystem", "SI"); }),
            "TSLDictionary error: no object named UnitSystem");
  view.SetStringKey("viewconfig\\language", "Deutsch");
  view.Save("ViewConfig.ini");
  EXPECT_EQ(ReadFile("ViewConfig.ini"), "[D /ViewConfig [D /Language 'Deutsch' ] ] ");
}

TEST_F(RegistryTest, LoadingReplacesTheTreeAndANonDictionaryLeavesItEmpty) {
  WriteFile("List.ini", "[A 1 2 ] ");
  registry_->Load("List.ini");
  // The file holds an array, not a dictionary, so the reload leaves a root with no entries. The
  // failed load after it keeps that empty root.
  EXPECT_EQ(registry_->Root()->GetCount(), 0);
  EXPECT_NE(RaisedText([&] { registry_->Load("Missing.ini"); }).find("Missing.ini"), std::string::npos);
  EXPECT_EQ(registry_->Root()->GetCount(), 0);
}
