#include <sys/stat.h>

#include <cmath>

#include "script/Scalars.h"
#include "script/StoragePath.h"
#include "tests/storage/StorageTestKit.h"

TEST_F(StorageTest, BackslashNamesResolveWithoutRegardToCase) {
  WriteFile("Archives/Config/orvatek.INI", "[D /ViewInfo 1 ] ");
  EXPECT_EQ(TextOf("file://" + dir_ + "\\ARCHIVES\\config\\Orvatek.ini"), "[D /ViewInfo 1 ] ");
  EXPECT_TRUE(storage_->ObjectExists("Archives\\Config\\ORVATEK.ini"));  // bare, program directory
  EXPECT_FALSE(storage_->ObjectExists("Archives\\Missing\\Orvatek.ini"));
}

TEST_F(StorageTest, BareNamesFollowTheSearchPathsAndPrefixesAreFinal) {
  WriteFile("ParTrees/Axis.IN2", "42 ");
  storage_->AddSearchPath("Packages\\");
  storage_->AddSearchPath("ParTrees\\");
  EXPECT_EQ(TextOf("axis.in2"), "42 ");
  // A prefixed name goes to its plugin alone, even when another would know it.
  EXPECT_EQ(RaisedText([&] { storage_->GetObject("archive://axis.in2"); }), "object 'axis.in2' not found");
  EXPECT_EQ(RaisedText([&] { storage_->GetObject("Nope.ini"); }),
            "TStorageManager.GetObject: object with name 'Nope.ini' not found");
  EXPECT_EQ(RaisedText([&] { storage_->GetObject("file://Nope.ini"); }),
            "TFileStoragePlugin error: no object named Nope.ini found");
}

TEST_F(StorageTest, FileWriteRoundTripsPlainAndEnciphered) {
  TSLRef<TSLStorageObject> out = storage_->CreateObject("file://" + Path("Saved.stx"));
  out->SetData(Decode("[A 1 'two' ] ").get());
  out->SetFormat(sfEASCII);
  out->Write();
  // sfEASCII output starts with the %SLE marker. Reading it back through a differently cased name
  // still yields the same array.
  EXPECT_EQ(ReadFile("Saved.stx").substr(0, 4), "%SLE");
  TSLRef<TSLStorageObject> in = storage_->GetObject("file://" + Path("saved.STX"));
  EXPECT_EQ(Encode(in->GetData()), "[A 1 'two' ] ");
  EXPECT_EQ(in->GetFormat(), sfASCII);  // an enciphered file is written back plain
  EXPECT_FALSE(std::filesystem::exists(Path("Saved.stx.tmp~")));
}

TEST_F(StorageTest, FailedFileSaveKeepsThePreviousFile) {
  WriteFile("ViewConfig.ini", "[D /A 1 ] ");
  chmod(Path("ViewConfig.ini").c_str(), 0640);
  // CreateObject with a bare name targets the program directory, over the file written above.
  TSLRef<TSLStorageObject> out = storage_->CreateObject("ViewConfig.ini");
  out->SetData(MakeSLRef<TSLDouble>(std::nan("")).get());
  // Encoding the NaN fails, and the earlier text is still there afterwards.
  EXPECT_EQ(RaisedText([&] { out->Write(); }), "cannot encode non-finite real");
  EXPECT_EQ(ReadFile("ViewConfig.ini"), "[D /A 1 ] ");

  out->SetData(Decode("[D /A 2 ] ").get());
  out->Write();
  EXPECT_EQ(ReadFile("ViewConfig.ini"), "[D /A 2 ] ");
  struct stat info{};
  stat(Path("ViewConfig.ini").c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0640u);  // the replacement keeps the file's permissions
}

TEST_F(StorageTest, WriteOnlyObjectsAreNotReadAndReadOnlyOnesNotWritten) {
  WriteFile("Broken.stx", "[A 1 ");
  // Opening for writing raises nothing on the broken text. The default read mode does raise, as
  // the last check shows.
  TSLRef<TSLStorageObject> out = storage_->GetObject("Broken.stx", kStorageWrite);
  EXPECT_EQ(RaisedText([&] { out->Read(); }),
            "TSLFileStorageObject.Read: storage object '" + Path("Broken.stx") + "' was opened as write only");
  WriteFile("Good.stx", "1 ");
  TSLRef<TSLStorageObject> in = storage_->GetObject("Good.stx");
  EXPECT_EQ(RaisedText([&] { in->Write(); }),
            "TSLFileStorageObject.Write: storage object '" + Path("Good.stx") + "' was opened as read only");
  // A syntax error names the file.
  EXPECT_NE(RaisedText([&] { storage_->GetObject("Broken.stx"); }).find("Broken.stx"), std::string::npos);
}

TEST_F(StorageTest, ClipboardObjectIsReachedOnlyByItsPrefix) {
  EXPECT_FALSE(storage_->ObjectExists("clipboard://cb.data"));
  TSLRef<TSLStorageObject> out = storage_->CreateObject("clipboard://cb.data");
  out->SetData(Decode("[D /X 'a' ] ").get());
  out->Write();
  // The stored text ends with a NUL: 12 characters of object text plus the terminator make 13
  // bytes.
  EXPECT_EQ(clipboard_.Get(TClipboardStoragePlugin::kFormatName).value(), std::string("[D /X 'a' ] \0", 13));
  // The clipboard plugin was registered as not searchable, so a bare name never reaches it.
  EXPECT_EQ(RaisedText([&] { storage_->GetObject("cb.data"); }),
            "TStorageManager.GetObject: object with name 'cb.data' not found");
  // Read on first use: the data is the array of what the clipboard holds.
  EXPECT_EQ(Encode(storage_->GetObject("clipboard://cb.data")->GetData()), "[A [D /X 'a' ] ] ");
  EXPECT_EQ(RaisedText([&] { storage_->CreateObject("clipboard://other"); }),
            "TClipboardStoragePlugin.CreateObject: can not create object with name 'other'");
  EXPECT_EQ(RaisedText([&] { out->SetFormat(sfEASCII); }),
            "TSLClipboardStorageObject.SetFormat: format sfEASCII is currently not supported");
}

TEST(StoragePathTest, SplitNameCountsFoldersOfBothSeparators) {
  // Three folders precede the file name (p, Archives and UnitService), whichever separator follows
  // each.
  EXPECT_EQ(storagepath::DirCount("/p/Archives\\UnitService\\Units.stx"), 3);
  const struct {
    int index;
    const char* left;
    const char* right;
  } cases[] = {{3, "/p/Archives/UnitService", "Units.stx"},
               {2, "/p/Archives", "UnitService\\Units.stx"},
               {0, "/", "p\\Archives\\UnitService\\Units.stx"}};
  for (const auto& c : cases) {
    // Index i keeps the first i folders on the left, joined by slashes. The right part keeps its
    // original separators, and index 0 of an absolute name leaves /.
    const auto split = storagepath::SplitName("/p/Archives\\UnitService\\Units.stx", c.index);
    EXPECT_EQ(split.left, c.left) << c.index;
    EXPECT_EQ(split.right, c.right) << c.index;
  }
  // For a relative name, index 0 gives . as the left part. Index 2 exceeds its single folder.
  EXPECT_EQ(storagepath::SplitName("a\\b", 0).left, ".");
  EXPECT_EQ(RaisedText([] { storagepath::SplitName("a\\b", 2); }), "DirIndex out of bounds in procedure SplitName");
}

TEST(StorageIDTest, IdsAreStableReusedAndCheckedOnLookup) {
  TStorageIDManager ids;
  // IDs start at 1 and grow by one per new name; asking again for a known name returns its
  // existing ID.
  EXPECT_EQ(ids.GetID("a"), 1);
  EXPECT_EQ(ids.GetID("b"), 2);
  EXPECT_EQ(ids.GetID("a"), 1);
  EXPECT_EQ(ids.FindID("A"), TStorageIDManager::kNotFound);  // names are byte-identical
  ids.DeleteID(1);
  EXPECT_EQ(RaisedText([&] { ids.GetIDInfo(1); }), "TStorageIDManager.GetIDInfo: ID 1 was deleted");
  EXPECT_EQ(RaisedText([&] { ids.GetIDInfo(3); }), "TStorageIDManager.GetIDInfo: ID 3 does not exist");
  // After ID 1 is deleted, the next new name takes that freed number instead of 3.
  EXPECT_EQ(ids.GetID("c"), 1);  // the deleted slot is taken again
}
