#include <cmath>

#include "script/Archive.h"
#include "script/Scalars.h"
#include "tests/storage/StorageTestKit.h"

TEST_F(StorageTest, DeepestArchiveHoldingTheEntryWins) {
  // The same entry sits in Archives.sla under UnitService\Units.stx and in
  // Archives/unitservice.SLA as Units.stx; the nested archive answers with 1.
  WriteFile("Archives.sla", EntryBytes("UnitService\\Units.stx", "2 ") + EntryBytes("Other.stx", "3 "));
  WriteFile("Archives/unitservice.SLA", EntryBytes("Units.stx", "1 "));
  EXPECT_EQ(TextOf("archive://Archives\\UnitService\\Units.stx"), "1 ");
  // Lookup ignores letter case in directory, archive and entry names, and in extensions.
  EXPECT_EQ(TextOf("archives\\unitservice\\units.STX"), "1 ");  // bare names reach archives too
  // The deeper archive lacks the entry: the shallower one has it.
  WriteFile("Archives/unitservice.SLA", EntryBytes("Else.stx", "9 "));
  EXPECT_EQ(TextOf("archive://Archives\\UnitService\\Units.stx"), "2 ");
}

TEST_F(StorageTest, NewArchiveIsWrittenInTheArchiveLayoutAndResavingKeepsABackup) {
  std::filesystem::create_directories(Path("Archives"));
  TSLRef<TSLStorageObject> out = storage_->CreateObject("archive://Archives\\Config\\Orvatek.ini");
  out->SetData(Decode("[D /A 1 ] ").get());
  out->Write();
  const std::string first = EntryBytes("Orvatek.ini", "[D /A 1 ] ");
  // A first save writes exactly one entry's bytes and makes no backup.
  EXPECT_EQ(ReadFile("Archives/Config.sla"), first);
  EXPECT_FALSE(std::filesystem::exists(Path("Archives/Config.bak")));

  TSLRef<TSLStorageObject> second = storage_->CreateObject("archive://Archives\\Config\\Zeta.ini");
  second->SetData(Decode("2 ").get());
  second->Write();
  // The second save appends Zeta.ini after the first entry, keeps the previous file as Config.bak
  // and leaves no .tmp behind.
  EXPECT_EQ(ReadFile("Archives/Config.sla"), first + EntryBytes("Zeta.ini", "2 "));
  EXPECT_EQ(ReadFile("Archives/Config.bak"), first);
  EXPECT_FALSE(std::filesystem::exists(Path("Archives/Config.tmp")));
}

TEST_F(StorageTest, EncipheredEntryCountsItsCipherHeader) {
  std::filesystem::create_directories(Path("Archives"));
  TSLRef<TSLStorageObject> out = storage_->CreateObject("archive://Archives\\Secret.stx");
  out->SetData(Decode("'hidden' ").get());
  out->SetFormat(sfEASCII);
  out->Write();
  out.reset();
  const std::string bytes = ReadFile("Archives.sla");
  // The entry's recorded length covers the enciphered body from its %SLE marker on, not the plain
  // text alone.
  ASSERT_EQ(bytes.size(), 22u + 10u + 8u + 9u);
  EXPECT_EQ(static_cast<uint8_t>(bytes[10]), 8u + 9u);  // length field
  EXPECT_EQ(bytes.substr(32, 4), "%SLE");
  EXPECT_EQ(TextOf("archive://Archives\\Secret.stx"), "'hidden' ");
  // Read back, the entry gives the plain text and still reports the eascii format.
  EXPECT_EQ(storage_->GetObject("archive://Archives\\Secret.stx")->GetFormat(), sfEASCII);
}

TEST_F(StorageTest, TruncatedOrLyingHeadersAreRefused) {
  const std::string good = EntryBytes("A.stx", "1 ");
  std::string badMagic = good;
  badMagic[0] = 'X';
  std::string badVersion = good;
  badVersion[8] = 11;
  // Each case damages one part of a good entry, and all of them must fail with the same header
  // message.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"shorter than a header", good.substr(0, 21)},
      {"wrong magic", badMagic},
      {"wrong version", badVersion},
      {"negative length", EntryBytes("A.stx", "1 ", -1000)},
      {"length past the end", EntryBytes("A.stx", "1 ", 3)},
      {"name past the end", good.substr(0, 24)},
      {"good entry then garbage", good + "SLA"},
  };
  for (const auto& c : cases) {
    WriteFile("Bad.sla", c.bytes);
    EXPECT_EQ(RaisedText([&] { TSLArchive(*storage_, Path("Bad.sla"), false); }),
              "TSLArchive.ReadHeader: Invalid file header in archive")
        << c.what;
  }
  WriteFile("Empty.sla", "");
  EXPECT_EQ(TSLArchive(*storage_, Path("Empty.sla"), false).Count(), 0);  // what saving no entries writes
}

TEST_F(StorageTest, EntriesAreDecodedOnFirstUseWithinTheirOwnLength) {
  // The first entry lacks its closing bracket; it must not run into the next.
  WriteFile("Data.sla", EntryBytes("Broken.stx", "[A 1 ") + EntryBytes("Fine.stx", "[A 2 ] "));
  EXPECT_EQ(TextOf("archive://Data\\Fine.stx"), "[A 2 ] ");
  const std::string error = RaisedText([&] { TextOf("archive://Data\\Broken.stx"); });
  EXPECT_NE(error.find("illegal nesting"), std::string::npos) << error;
  // The error starts with the entry's name and line.
  EXPECT_EQ(error.find("[Broken.stx, 1]"), 0u) << error;  // the entry is named
}

TEST_F(StorageTest, UnreadableArchiveDoesNotBreakOtherNames) {
  std::string warning;
  // Warnings go to a sink that the test reads, so the damaged archive's header error can be
  // checked.
  storage_->SetWarningSink([&](const std::string& text) { warning = text; });
  WriteFile("Archives.sla", "garbage that is no archive");
  WriteFile("Archives/Keep.stx", "5 ");
  EXPECT_EQ(TextOf("Archives\\Keep.stx"), "5 ");  // the file plugin still answers
  EXPECT_FALSE(storage_->ObjectExists("archive://Archives\\Keep.stx"));
  EXPECT_NE(warning.find("Invalid file header"), std::string::npos) << warning;
}

// A name that only the damaged archive could hold: the error says which
// archive is damaged and how, whichever way the name is asked for.
TEST_F(StorageTest, ANameInADamagedArchiveNamesTheArchive) {
  WriteFile("Archives/Config.sla", "garbage that is no archive");
  const std::string archive = Path("Archives/Config.sla");
  for (const std::string name : {"Archives\\Config\\Orvatek.ini", "archive://Archives\\Config\\Orvatek.ini"}) {
    const std::string error = RaisedText([&] { storage_->GetObject(name); });
    EXPECT_NE(error.find("not found (archive '" + archive + "' skipped: TSLArchive.ReadHeader: Invalid file header in archive)"),
              std::string::npos)
        << error;
  }
  // A name the damaged archive could not hold is missing without more.
  EXPECT_EQ(RaisedText([&] { storage_->GetObject("Elsewhere\\Other.ini"); }),
            "TStorageManager.GetObject: object with name 'Elsewhere\\Other.ini' not found");
}

TEST_F(StorageTest, FailedArchiveSaveLeavesThePreviousFile) {
  const std::string before = EntryBytes("A.stx", "1 ");
  WriteFile("Data.sla", before);
  TSLRef<TSLStorageObject> out = storage_->CreateObject("archive://Data\\B.stx");
  // NaN cannot be encoded, so Write raises before anything replaces Data.sla.
  out->SetData(MakeSLRef<TSLDouble>(std::nan("")).get());
  EXPECT_NE(RaisedText([&] { out->Write(); }).find("cannot encode non-finite real"), std::string::npos);
  EXPECT_EQ(ReadFile("Data.sla"), before);
  // The failed save leaves neither a temporary file nor a backup.
  EXPECT_FALSE(std::filesystem::exists(Path("Data.tmp")));
  EXPECT_FALSE(std::filesystem::exists(Path("Data.bak")));
}

TEST_F(StorageTest, LinkedEntryCopiesItsFileUnchangedAtEverySave) {
  // Bytes the encoder would never write that way: they must travel as they are.
  const std::string script = "% loader settings\n[D /Count 3 ]\n";
  WriteFile("Lib/Load.sct", script);
  WriteFile("Lib.sla", EntryBytes("A.stx", "1 "));
  {
    TSLArchive archive(*storage_, Path("Lib.sla"), false);
    // The link named load.SCT resolves to Lib/Load.sct beside the archive, and a lookup by
    // load.sct finds it whatever the letter case.
    archive.AddLink("load.SCT", sfASCII);
    EXPECT_EQ(storage_->ObjectToText(archive.GetData(archive.GetEntry("load.sct"))), "[D /Count 3 ] ")
        << "before the save the file is the entry's object";
    archive.Save();
    // The saved entry holds the file's bytes as they are, with the comment and line breaks, not
    // the decoded object's text.
    EXPECT_EQ(ReadFile("Lib.sla"), EntryBytes("A.stx", "1 ") + EntryBytes("load.SCT", script));
    WriteFile("Lib/Load.sct", "2 ");
    archive.Save();
    // Each save reads the linked file again, so its new text reaches both the archive and the
    // entry's data.
    EXPECT_EQ(ReadFile("Lib.sla"), EntryBytes("A.stx", "1 ") + EntryBytes("load.SCT", "2 "));
    EXPECT_EQ(storage_->ObjectToText(archive.GetData(archive.GetEntry("load.sct"))), "2 ");

    // A linked file that is gone fails the save and leaves the archive.
    std::filesystem::remove(Path("Lib/Load.sct"));
    // The error names the linked file, and Lib.sla keeps what the last good save wrote.
    EXPECT_NE(RaisedText([&] { archive.Save(); }).find("linked file"), std::string::npos);
  }
  EXPECT_EQ(ReadFile("Lib.sla"), EntryBytes("A.stx", "1 ") + EntryBytes("load.SCT", "2 "));
}
