#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "script/Archive.h"
#include "script/ArchiveStorage.h"
#include "tests/script/host/HostFilesKit.h"

namespace {

// Each test gets the scratch directory, file helpers and the Run and Caught script runners from
// HostFilesTest.
class ArchiveManagerTest : public HostFilesTest {
 protected:
  void SetUp() override {
    HostFilesTest::SetUp();
    Storage().RegisterPlugin(std::make_unique<TArchiveStoragePlugin>(Storage()), true);
  }
  // The archive as it is on disk now, read by an archive of its own.
  std::unique_ptr<TSLArchive> Reopen(const std::string& name) {
    // This is a fresh reader with no share in the manager's open handles, so it sees only what
    // Write put on disk.
    return std::make_unique<TSLArchive>(Storage(), (dir_ / name).string(), false);
  }
  // The storage name of an entry of an archive in the scratch directory,
  // relative to the program directory.
  std::string ArchiveName(const std::string& archive, const std::string& entry) const {
    return "archive://" + dir_.filename().string() + "\\" + archive + "\\" + entry;
  }
};

// Every script then calls the manager as "a.".
const std::string kOpen = "/a ArchiveManager def ";

int64_t Int64At(const std::string& bytes, size_t offset) {
  int64_t value = 0;
  // Reads eight bytes in host byte order. The archive's length fields match on the little-endian
  // hosts these tests run on.
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

TEST_F(ArchiveManagerTest, WritesPlainAndEncipheredEntriesInNameOrder) {
  // Each AddEntry leaves the index its entry took, and both are 0 because "a.stx" sorts before
  // "b.stx". Write leaves nothing.
  EXPECT_EQ(Run(kOpen + "'lib.sla' 'RW' a.GetArchive /h exch def "
                        "h 'b.stx' 'eascii' [D /Key 7 ] a.AddEntry h 'a.stx' 'ascii' [A 1 2 ] a.AddEntry "
                        "h a.GetCount h a.Write"),
            "0 0 2");
  const std::string bytes = ReadFile("lib.sla");
  const std::string plain = "[A 1 2 ] ";
  // The first entry: header, name, then its text.
  ASSERT_GE(bytes.size(), 22u + 5 + plain.size());
  // A 22-byte entry header: ten fixed bytes ending in 0x0A, an eight-byte text length at offset
  // 10, and a four-byte name length at offset 18. The name and then the text follow.
  EXPECT_EQ(bytes.substr(0, 10), std::string("SLA\x04\0\0\0\0\x0A\0", 10));
  EXPECT_EQ(Int64At(bytes, 10), static_cast<int64_t>(plain.size()));
  EXPECT_EQ(bytes.substr(18, 4), std::string("\x05\0\0\0", 4));
  // "a.stx" comes first in the file even though it was added second, because entries are written
  // in name order.
  EXPECT_EQ(bytes.substr(22, 5 + plain.size()), "a.stx" + plain);
  // The second: enciphered, its length counting "%SLE" and the four random bytes.
  const size_t second = 22 + 5 + plain.size();
  const int64_t length = Int64At(bytes, second + 10);
  EXPECT_EQ(bytes.substr(second + 22, 5), "b.stx");
  EXPECT_EQ(bytes.substr(second + 27, 4), "%SLE");
  // The enciphered entry is the last one, so its length runs to the end of the file. That is 12
  // bytes of text plus 8, which gives 20.
  EXPECT_EQ(static_cast<int64_t>(bytes.size() - second - 27), length);
  EXPECT_EQ(length, static_cast<int64_t>(std::string("[D /Key 7 ] ").size()) + 8);

  std::unique_ptr<TSLArchive> archive = Reopen("lib.sla");
  EXPECT_EQ(archive->EntryNames(), (std::vector<std::string>{"a.stx", "b.stx"}));
  EXPECT_EQ(archive->GetEntry("b.stx").format, sfEASCII);
  EXPECT_EQ(Storage().ObjectToText(archive->GetData(archive->GetEntry("b.stx"))), "[D /Key 7 ] ");
}

TEST_F(ArchiveManagerTest, ReadsEntriesByIndexAndName) {
  Run(kOpen + "'lib.sla' 'RW' a.GetArchive /h exch def h 'one' 'ascii' 'first' a.AddEntry pop "
              "h 'two' 'eascii' 22 a.AddEntry pop h 'Three' 'ascii' [A ] a.AddEntry pop h a.Write");
  // Names sort without regard to case ("one", "Three", "two"), and GetIndexOfName matches "TWO" as
  // well. An unknown name gives -1.
  EXPECT_EQ(Run(kOpen + "'lib.sla' 'R' a.GetArchive /h exch def h a.GetCount "
                        "h 0 a.GetNameAtIndex h 1 a.GetNameAtIndex h 2 a.GetNameAtIndex "
                        "h 0 a.GetFormatAtIndex h 2 a.GetFormatAtIndex h 2 a.GetDataAtIndex h 1 a.GetDataAtIndex "
                        "h 'TWO' a.GetIndexOfName h 'four' a.GetIndexOfName"),
            "3 'one' 'Three' 'two' 'ascii' 'eascii' 22 [A ] 2 -1");
  // The storage sees the same archive, saved or not.
  EXPECT_EQ(Run("'" + ArchiveName("lib", "two") + "' loadobj"), "22");
  // The storage sees the unsaved entry through the same open archive. The leading 0 is the index
  // AddEntry returned.
  EXPECT_EQ(Run(kOpen + "'lib.sla' 'RW' a.GetArchive 'four' 'ascii' 4 a.AddEntry '" + ArchiveName("lib", "four") +
                "' loadobj"),
            "0 4") << "'four' sorts first";
}

TEST_F(ArchiveManagerTest, RemovesEntriesAndKeepsThePreviousVersionAsBackup) {
  Run(kOpen + "'lib.sla' 'RW' a.GetArchive /h exch def h 'x' 'ascii' 1 a.AddEntry h 'y' 'ascii' 2 a.AddEntry "
              "h 'z' 'ascii' 3 a.AddEntry h a.Write");
  const std::string first = ReadFile("lib.sla");
  // Only an archive that already exists on disk is first kept as "lib.bak".
  EXPECT_FALSE(std::filesystem::exists(dir_ / "lib.bak")) << "a new archive is written in place";
  // After "y" is removed, index 0 is "x", so removing that leaves "z" alone.
  EXPECT_EQ(Run(kOpen + "'lib.sla' 'RW' a.GetArchive /h exch def h 'y' a.RemoveEntryWithName h 0 a.RemoveEntryAtIndex "
                        "h a.GetCount h 0 a.GetNameAtIndex h a.Write"),
            "1 'z'");
  // The backup is the earlier file exactly as it was written.
  EXPECT_EQ(ReadFile("lib.bak"), first);
  EXPECT_EQ(Reopen("lib.sla")->EntryNames(), std::vector<std::string>{"z"});
  // An archive cleared and saved is an empty file, and opens again as an archive without entries.
  EXPECT_EQ(Run(kOpen + "'lib.sla' 'RW' a.GetArchive /h exch def h a.Clear h a.Write "
                        "'lib.sla' 'R' a.GetArchive a.GetCount"),
            "0");
  // An archive with no entries writes no header either.
  EXPECT_EQ(ReadFile("lib.sla"), "");
}

// A linked entry takes the bytes of the file beside the archive (folder named
// like the archive) unchanged, at every save.
TEST_F(ArchiveManagerTest, LinkedEntriesCopyTheirFileWhenSaved) {
  std::filesystem::create_directories(dir_ / "pack");
  WriteFile("pack/Load.sct", "[B 'loaded' ]\r\n");
  EXPECT_EQ(Run(kOpen + "'pack.sla' 'W' a.GetArchive /h exch def h 'Load.sct' 'ascii' a.AddLink "
                        "h 'note' 'ascii' 'n' a.AddEntry h a.Write h 0 a.GetNameAtIndex"),
            "0 1 'Load.sct'");
  std::unique_ptr<TSLArchive> archive = Reopen("pack.sla");
  const TSLArchive::Entry& link = archive->GetEntry("Load.sct");
  // The length and start of a linked entry come from the copied file: "[B 'loaded' ]\r\n" is 15
  // bytes, line ending included.
  EXPECT_EQ(link.dataLength, 15);
  EXPECT_EQ(ReadFile("pack.sla").substr(static_cast<size_t>(link.dataStart), 15), "[B 'loaded' ]\r\n");
  EXPECT_EQ(Run("'" + ArchiveName("pack", "Load.sct") + "' loadobj exec"), "'loaded'");
}

// Storage objects by handle reach archive entries too; writing one saves
// the whole archive.
TEST_F(ArchiveManagerTest, StorageObjectsOfAnArchiveEntryWriteTheArchiveEnciphered) {
  Run(kOpen + "'lib.sla' 'RW' a.GetArchive /h exch def h 'cfg' 'ascii' 1 a.AddEntry pop h a.Write");
  // GetData leaves the stored 1. Writing the handle and the newly created entry saves the whole
  // archive, with "added" sorting before "cfg".
  EXPECT_EQ(Run("/s StorageObjectManager def '" + ArchiveName("lib", "cfg") + "' 'RW' s.GetObject /h exch def "
                "h s.GetData h 'eascii' s.SetFormat h [A 'secret' ] s.SetData h s.Write '" +
                ArchiveName("lib", "added") + "' s.CreateObject /n exch def n 5 s.SetData n s.Write"),
            "1");
  std::unique_ptr<TSLArchive> archive = Reopen("lib.sla");
  EXPECT_EQ(archive->EntryNames(), (std::vector<std::string>{"added", "cfg"}));
  EXPECT_EQ(archive->GetEntry("cfg").format, sfEASCII);
  // The enciphered text does not appear in the file as plain bytes, but it decodes back through
  // the reader.
  EXPECT_EQ(ReadFile("lib.sla").find("secret"), std::string::npos);
  EXPECT_EQ(Storage().ObjectToText(archive->GetData(archive->GetEntry("cfg"))), "[A 'secret' ] ");
  EXPECT_EQ(Storage().ObjectToText(archive->GetData(archive->GetEntry("added"))), "5 ");
}

TEST_F(ArchiveManagerTest, WrongOperandsAreCatchableErrors) {
  WriteFile("bad.sla", "not an archive at all, but long enough");
  // The messages come from the manager class, from TSLArchive and from the operand pops. The
  // duplicate check treats 'E' and 'e' as the same name.
  const SnippetCase cases[] = {
      {"0 a.GetCount", "TArchiveManagerScriptClass.GetCount: handle 0 out of range"},
      {"'l.sla' 'RW' a.GetArchive 1 a.Clear", "TArchiveManagerScriptClass.Clear: handle 1 out of range"},
      {"'l.sla' 'RW' a.GetArchive 0 a.GetNameAtIndex",
       "TArchiveManagerScriptClass.GetNameAtIndex: index 0 out of range"},
      {"'l.sla' 'RW' a.GetArchive dup 'e' 'ascii' 1 a.AddEntry pop -1 a.GetDataAtIndex",
       "TArchiveManagerScriptClass.GetDataAtIndex: index -1 out of range"},
      {"'l.sla' 'RW' a.GetArchive dup 'e' 'ascii' 1 a.AddEntry pop 'E' 'ascii' 2 a.AddEntry",
       "TSLArchive.AddObject: object with name 'E' already exists"},
      {"'l.sla' 'RW' a.GetArchive 'e' a.RemoveEntryWithName", "TSLArchive.RemoveObject: no entry named e"},
      {"'l.sla' 'RW' a.GetArchive 'e' 'text' 1 a.AddEntry", "unknown storage object format 'text'"},
      {"'l.sla' 'RW' a.GetArchive 'e' 'rtf' a.AddLink", "unknown storage object format 'rtf'"},
      {"'l.sla' 'RW' a.GetArchive dup 'gone.sct' 'ascii' a.AddLink pop a.Write",
       "TSLArchive.Write: linked file '@DIR@/l\\gone.sct' of entry 'gone.sct' can not be read"},
      {"'l.sla' 'read' a.GetArchive", "illegal access attribute 'read'"},
      {"'' 'R' a.GetArchive", "Tried to open archive with empty filename"},
      {"'bad.sla' 'R' a.GetArchive", "TSLArchive.ReadHeader: Invalid file header in archive"},
      {"'l.sla' 'R' a.GetArchive 'x' a.GetCount",
       "TContextInterfaceImplementation.PopInteger: invalid typecast (TSLString is not a TSLLongint)"},
  };
  for (const SnippetCase& c : cases) {
    std::string expected = c.expected;
    // The linked file's path depends on the scratch directory, so the expected text holds a marker
    // in its place.
    if (const size_t at = expected.find("@DIR@"); at != std::string::npos) expected.replace(at, 5, Dir());
    EXPECT_EQ(Caught(kOpen + c.script), expected) << c.script;
  }
  // Every script here fails before any Write completes, including the one whose linked file is
  // missing.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "l.sla")) << "nothing was saved";
}

}  // namespace
