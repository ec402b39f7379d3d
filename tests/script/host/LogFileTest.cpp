/*
 * Checks the LogFile host class on real files in the kit's scratch directory. It writes with a
 * field delimiter and line end, reads lines and character counts, opens in each mode, and raises
 * errors on misuse.
 */
#include <gtest/gtest.h>

#include "tests/script/host/HostFilesKit.h"

namespace {

using LogFileTest = HostFilesTest;

TEST_F(LogFileTest, WritesLinesFieldsAndNumbersAsBytes) {
  EXPECT_EQ(Run("/f LogFile def 'out.txt' 1 f.Open 'a' f.WriteString 42 f.WriteInt f.WriteDelimiter "
                "';' f.SetDelimiter f.WriteDelimiter 2.5 f.WriteReal f.WriteLine -7 f.WriteInt "
                "'|' f.SetLineEnd f.WriteLine f.GetLineEnd f.GetDelimiter f.Close"),
            "'|' ';'");
  // Traced: 'a', 42, the default delimiter as a NUL byte, ';', 2.5, the default CR LF from
  // WriteLine, -7, then '|' as the new line end. That is 13 bytes, and the explicit length keeps
  // the NUL.
  EXPECT_EQ(ReadFile("out.txt"), std::string("a42\0;2.5\r\n-7|", 13));
}

TEST_F(LogFileTest, ReadsLinesWithTheirLineEnds) {
  WriteFile("in.txt", "one\r\ntwo\nthree;four");
  // ReadLine takes both CR LF and LF as line ends and leaves them out. Once ';' is the line end,
  // 'three' stops there. ReadChars 9 gives only the one byte left, Eof turns true, and a further
  // ReadLine answers empty text rather than raising.
  EXPECT_EQ(Run("/f LogFile def 'in.txt' 0 f.Open f.ReadLine f.ReadLine f.Eof ';' f.SetLineEnd f.ReadLine "
                "3 f.ReadChars 9 f.ReadChars f.Eof f.ReadLine"),
            "'one' 'two' #0 'three' 'fou' 'r' #1 ''");
}

TEST_F(LogFileTest, ModeTwoAppendsAndModeOneStartsEmpty) {
  WriteFile("log.txt", "old");
  Run("/f LogFile def 'log.txt' 2 f.Open 'new' f.WriteString f.Close");
  EXPECT_EQ(ReadFile("log.txt"), "oldnew");
  Run("/f LogFile def 'log.txt' 1 f.Open 'x' f.WriteString f.Close");
  EXPECT_EQ(ReadFile("log.txt"), "x");
}

TEST_F(LogFileTest, MisuseRaisesClearErrors) {
  const SnippetCase cases[] = {
      {"'x' 3 f.Open", "!TLogFileScriptClass.Open: wrong mode 3"},
      {"'x' -1 f.Open", "!TLogFileScriptClass.Open: wrong mode -1"},
      {"'missing.txt' 0 f.Open", "!TSLCharFile error: File 'missing.txt' couldn't be opened"},
      {"'nodir/x.txt' 1 f.Open", "!TLogFileScriptClass.Open: File 'nodir/x.txt' couldn't be created"},
      {"f.ReadLine", "!TLogFileScriptClass.ReadLine: file not opened"},
      {"'a' f.WriteString", "!TLogFileScriptClass.WriteString: file not opened"},
      {"'' f.SetLineEnd", "!TLogFileScriptClass.SetLineEnd: empty string"},
      {"1 f.WriteString",
       "!TContextInterfaceImplementation.PopString: invalid typecast (TSLLongint is not a TSLString)"},
  };
  // The cases don't use this file; the two runs after the loop open it for reading.
  WriteFile("r.txt", "abc");
  for (const SnippetCase& c : cases) EXPECT_EQ(Run("/f LogFile def " + std::string(c.script)), c.expected) << c.script;
  // A file opened in mode 0 refuses writes with its own message, and the check below shows the
  // file is untouched.
  EXPECT_EQ(Run("/f LogFile def 'r.txt' 0 f.Open 'x' f.WriteString"),
            "!TLogFileScriptClass.WriteString: file not opened for writing");
  EXPECT_EQ(Run("/f LogFile def 'r.txt' 0 f.Open -1 f.ReadChars"), "!TLogFileScriptClass.ReadChars: negative count -1");
  EXPECT_EQ(ReadFile("r.txt"), "abc");
}

}  // namespace
