/*
 * Runs scripts against the StorageObjectManager script class through HostFilesTest's Run and
 * Caught, with files in the fixture's directory. Opening or creating an object by name answers an
 * integer handle. Later calls take that handle to get and set data, change the format, read, write
 * and ask for the name. Results are the script's stack printed as text, where #0 and #1 are
 * booleans and @0 is nil.
 */
#include <gtest/gtest.h>

#include "tests/script/host/HostFilesKit.h"

namespace {

using StorageObjectManagerTest = HostFilesTest;

// Each script starts by binding s to the StorageObjectManager class.
const std::string kOpen = "/s StorageObjectManager def ";

TEST_F(StorageObjectManagerTest, CreatesWritesAndReadsBackAnObject) {
  // ObjectExists is false before CreateObject; the new object gets handle 0 and the ascii format,
  // and the name exists once Write has run.
  EXPECT_EQ(Run(kOpen + "'obj.stx' s.ObjectExists 'obj.stx' s.CreateObject /h exch def h s.GetFormat "
                        "h [A 1 'two' ] s.SetData h s.Write 'obj.stx' s.ObjectExists h"),
            "#0 'ascii' #1 0");
  EXPECT_EQ(ReadFile("obj.stx"), "[A 1 'two' ] ");
  // GetName answers the full path inside the fixture's directory.
  EXPECT_EQ(Run(kOpen + "'obj.stx' 'r' s.GetObject /h exch def h s.GetData h s.GetFormat h s.GetName"),
            "[A 1 'two' ] 'ascii' '" + Dir() + "/obj.stx'");
}

TEST_F(StorageObjectManagerTest, EnciphersOnRequestAndReadsEncipheredTextBackAsPlain) {
  WriteFile("cfg.stx", "[D /Speed 1500 ]");
  // SetFormat takes 'EASCII' in upper case, and GetFormat answers it in lower case.
  EXPECT_EQ(Run(kOpen + "'cfg.stx' 'RW' s.GetObject /h exch def h 'EASCII' s.SetFormat h s.Write h s.GetFormat"),
            "'eascii'");
  const std::string enciphered = ReadFile("cfg.stx");
  // The enciphered file begins with the %SLE marker.
  ASSERT_EQ(enciphered.substr(0, 4), "%SLE");
  EXPECT_EQ(enciphered.find("Speed"), std::string::npos) << "the text is not readable in the file";
  // Read at once, then plain: a later Write gives plain text again.
  EXPECT_EQ(Run(kOpen + "'cfg.stx' 'RW' s.GetObject /h exch def h s.GetFormat h s.GetData /Speed get "
                        "h s.GetData /Limit 1600 put h s.Write"),
            "'ascii' 1500");
  EXPECT_EQ(ReadFile("cfg.stx"), "[D /Limit 1600 /Speed 1500 ] ");
}

// Handles count from 0 in the order the objects were opened; each keeps its
// own object.
TEST_F(StorageObjectManagerTest, HandlesAddressTheObjectsInOpeningOrder) {
  WriteFile("a.stx", "'first'");
  WriteFile("b.stx", "'second'");
  // Handles 0, 1 and 2 go to a.stx, b.stx and the new c.stx; reading 1, then 0, then 2 shows that
  // each handle keeps its own data.
  EXPECT_EQ(Run(kOpen + "'a.stx' 'R' s.GetObject 'b.stx' 'R' s.GetObject 'c.stx' s.CreateObject "
                        "2 'third' s.SetData 1 s.GetData 0 s.GetData 2 s.GetData"),
            "0 1 2 'second' 'first' 'third'");
  WriteFile("w.stx", "'old'");
  // An object opened with 'W' is not read, so GetData gives nil; writing 42 then replaces the old
  // text.
  EXPECT_EQ(Run(kOpen + "'w.stx' 'W' s.GetObject dup s.GetData exch dup 42 s.SetData s.Write"), "@0")
      << "nil: not read";
  EXPECT_EQ(ReadFile("w.stx"), "42 ");
}

TEST_F(StorageObjectManagerTest, WrongOperandsAndRefusedAccessAreCatchableErrors) {
  WriteFile("r.stx", "1");
  const SnippetCase cases[] = {
      {"0 s.Read", "TStorageObjectManagerScriptClass.Read: handle 0 out of range"},
      {"'r.stx' 'R' s.GetObject pop 1 s.GetData", "TStorageObjectManagerScriptClass.GetData: handle 1 out of range"},
      {"'r.stx' 'R' s.GetObject -1 s.GetName", "TStorageObjectManagerScriptClass.GetName: handle -1 out of range"},
      {"'r.stx' 'X' s.GetObject", "illegal access attribute 'X'"},
      {"'r.stx' 'R' s.GetObject 'binary' s.SetFormat", "unknown storage object format 'binary'"},
      {"'none.stx' 'R' s.GetObject", "TStorageManager.GetObject: object with name 'none.stx' not found"},
      {"'nodir/x.stx' s.CreateObject", "TStorageManager.CreateObject: could not create object 'nodir/x.stx'"},
      {"'r.stx' 'R' s.GetObject s.Write",
       "TSLFileStorageObject.Write: storage object '@DIR@/r.stx' was opened as read only"},
      {"'r.stx' 'W' s.GetObject s.Read",
       "TSLFileStorageObject.Read: storage object '@DIR@/r.stx' was opened as write only"},
      {"'R' 'r.stx' s.GetObject", "illegal access attribute 'r.stx'"},
      {"1 'R' s.GetObject",
       "TContextInterfaceImplementation.PopString: invalid typecast (TSLLongint is not a TSLString)"},
      {"'0' s.Read", "TContextInterfaceImplementation.PopInteger: invalid typecast (TSLString is not a TSLLongint)"},
  };
  for (const SnippetCase& c : cases) {
    std::string expected = c.expected;
    // Only the first @DIR@ is replaced, which is enough because each expected message holds at
    // most one.
    if (const size_t at = expected.find("@DIR@"); at != std::string::npos) expected.replace(at, 5, Dir());
    EXPECT_EQ(Caught(kOpen + c.script), expected) << c.script;
  }
  // None of the failing scripts changed r.stx, not even the refused Write.
  EXPECT_EQ(ReadFile("r.stx"), "1");
}

}  // namespace
