// The built-in procedures that reach outside the interpreter: files and
// directories, storage, time and dialogs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "script/FileStorage.h"
#include "script/SLDialogs.h"
#include "tests/script/InterpTestKit.h"

namespace {

namespace fs = std::filesystem;

class SystemBuiltinsTest : public InterpTest {
 protected:
  // Any directory left under this name is removed first, so each test starts empty; the destructor
  // removes it again.
  SystemBuiltinsTest() : dir_(fs::temp_directory_path() / ("dv-interp-" + std::to_string(getpid()))) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~SystemBuiltinsTest() override { fs::remove_all(dir_); }
  std::string Dir() const { return dir_.string(); }

  fs::path dir_;
};

TEST_F(SystemBuiltinsTest, FilesAndDirectories) {
  std::ofstream(dir_ / "a.txt") << "12345";
  const std::string d = "'" + Dir();
  // Results come back as object text, #1 true and #0 false. 'A.TXT' is found although the file is
  // a.txt, and a directory or missing path is not a file.
  EXPECT_EQ(Run(d + "/a.txt' fileexist " + d + "/A.TXT' fileexist " + d + "' fileexist " + d + "/zz' fileexist"),
            "#1 #1 #0 #0");
  EXPECT_EQ(Run(d + "' directoryexists " + d + "/a.txt' directoryexists"), "#1 #0");
  EXPECT_EQ(Run(d + "/a.txt' filegetattr " + d + "' filegetattr " + d + "/none' filegetattr"), "32 16 -1");
  EXPECT_EQ(Run(d + "/x/y/z' forcedirectories " + d + "/x/y/z' directoryexists " + d + "/x/y/z' removedir"),
            "#1 #1 #1");
  EXPECT_EQ(Run(d + "/n' createdir " + d + "/n' createdir"), "#1 #0");
  EXPECT_EQ(Run(d + "/a.txt' " + d + "/b.txt' renamefile " + d + "/b.txt' fileexist"), "#1 #1");
  // filesearch tries each directory of a ';'-separated list in order and answers the full path of
  // the first hit, or '' when none has the file.
  EXPECT_EQ(Run("'b.txt' '/nonexistent;" + Dir() + "' filesearch"), "'" + Dir() + "/b.txt'");
  EXPECT_EQ(Run("'zz.txt' '" + Dir() + "' filesearch"), "''");
  EXPECT_EQ(Run(d + "/*.TXT' 0 getdircontents dup count exch 0 get dup /Name get exch /Size get"), "1 'b.txt' 5");
  EXPECT_EQ(Run(d + "/*' 16 getdircontents count " + d + "/*' 0 getdircontents count"), "3 1");
  EXPECT_EQ(Run(d + "/b.txt' deletefile " + d + "/b.txt' deletefile"), "#1 #0");
  // extfilepath keeps its trailing backslash. chfileext replaces an extension, or appends one to a
  // name without, and a dot inside a directory is not an extension.
  EXPECT_EQ(Run("'C:\\dir\\name.ext' dup extfileext exch dup extfilename exch dup extfilepath exch '.sct' chfileext"),
            "'.ext' 'name.ext' 'C:\\dir\\' 'C:\\dir\\name.sct'");
  EXPECT_EQ(Run("'a/b.c/name' extfileext 'noext' '.x' chfileext"), "'' 'noext.x'");
  const std::string here = fs::current_path().string();
  // chdir changes the process's working directory, so the same script restores the original one to
  // keep later tests unaffected.
  EXPECT_EQ(Run(d + "' chdir getcurrentdir 0 getdir '" + here + "' setcurrentdir"),
            "'" + Dir() + "' '" + Dir() + "' #1");
  // A failing builtin shows as '!' and its message, which here carries the system's reason.
  EXPECT_EQ(Run(d + "/missing' chdir"), "!I/O error: can't change to directory '" + Dir() +
                                            "/missing' (No such file or directory)");
}

TEST_F(SystemBuiltinsTest, SaveAndLoadObjects) {
  Storage().RegisterPlugin(std::make_unique<TFileStoragePlugin>(Storage()), true);
  const std::string name = "'file://" + Dir() + "/saved.stx'";
  EXPECT_EQ(Run(name + " [D /a [A 1 2.5 'x' ] ] saveobj " + name + " loadobj"), "[D /a [A 1 2.5 'x' ] ]");
  EXPECT_EQ(Run(name + " 'rw' loadstoobj pop 'ok'"), "'ok'");
  EXPECT_EQ(Run(name + " 'X' loadstoobj"), "!illegal access attribute 'X'");
  std::ofstream(dir_ / "lib.stx") << "[D /twice [B 2 mul ] ]";
  EXPECT_EQ(Run("'file://" + Dir() + "/lib' import 21 lib.twice"), "42");
}

TEST_F(SystemBuiltinsTest, DateAndTime) {
  const std::string text = Run("date time '%Y' datetime");
  EXPECT_TRUE(std::regex_match(text, std::regex(R"('\d\d\.\d\d\.\d{4}' '\d\d:\d\d:\d\d' '\d{4}')"))) << text;
}

TEST_F(SystemBuiltinsTest, MessageDialogs) {
  std::string asked;
  // The hook gets the text, the dialog type as an upper-case letter ('confirm' becomes 'C') and
  // the buttons upper-cased. It answers the last button, so 'yn' yields 'N'; with no buttons it
  // answers 'X', which msgdlg rejects.
  sldialogs::SetMessageDialog([&](std::string_view text, char type, std::string_view buttons) {
    asked = std::string(text) + "|" + type + "|" + std::string(buttons);
    return buttons.empty() ? 'X' : buttons.back();
  });
  EXPECT_EQ(Run("'Go on?' 'confirm' 'yn' msgdlg"), "'N'");
  EXPECT_EQ(asked, "Go on?|C|YN");
  EXPECT_EQ(Run("'t' 'Q' 'O' msgdlg"), "!illegal dialog type char");
  EXPECT_EQ(Run("'t' 'I' 'OZ' msgdlg"), "!illegal button char");
  EXPECT_EQ(Run("'t' 'I' '' msgdlg"), "!illegal msgdlg result");
  EXPECT_EQ(Run("[B 't' '' 'O' msgdlg ] [B /Msg get ] tryexcept"), "'illegal dialog type char'");
  sldialogs::SetMessageDialog(nullptr);
  // Without windows the confirming button answers.
  EXPECT_EQ(Run("'headless' 'W' 'NCR' msgdlg 'x' 'E' 'NY' msgdlg beep"), "'R' 'Y'");
}

TEST_F(SystemBuiltinsTest, LoadClassAnnouncesLibraryClasses) {
  const std::string library = SL_COUNTER_CLASS;
  // loadclass announces the library's classes, making Counter usable as an object with methods,
  // and a repeated load announces nothing new.
  EXPECT_EQ(Run("'" + library + "' loadclass /c Counter def 5 c.Add 7 c.Add c.Total 'x' c.Label"), "12 'label:x'");
  // A second load of the same library announces nothing new and works.
  EXPECT_EQ(Run("'" + library + "' loadclass Counter /Total known"), "#1");
  EXPECT_EQ(Run("Counter /c exch def c.Fail"), "!Counter.Fail: asked to fail");
  // What object text cannot write shows as its class.
  EXPECT_EQ(Run("Counter /Fail get"), "<TSLScrObjMethod>");
  EXPECT_EQ(Run("[B Counter /c exch def c.Fail ] [B /Msg get ] tryexcept"), "'Counter.Fail: asked to fail'");
  // Popping an argument of the wrong type raises the context interface's typecast error.
  EXPECT_EQ(Run("Counter /c exch def 'x' c.Add"),
            "!TContextInterfaceImplementation.PopInteger: invalid typecast (TSLString is not a TSLLongint)");
  // A Windows library name finds the ".so" beside it.
  fs::copy_file(library, dir_ / "counterlib.so");
  // The name CounterLib.dll resolves to counterlib.so in the same directory, so both extension and
  // case are mapped.
  EXPECT_EQ(Run("'" + Dir() + "/CounterLib.dll' loadclass 'ok'"), "'ok'");
  EXPECT_EQ(Run("[B 'nolib.dll' loadclass ] [B /Msg get ] tryexcept"), "'LoadScriptClass: DLL with name @'nolib.dll@' not found'");
  std::ofstream(dir_ / "fake.so") << "not a library";
  EXPECT_EQ(Run("'" + Dir() + "/fake.so' loadclass"), "!LoadScriptClass: Unable to load DLL with name '" + Dir() + "/fake.so'");
  // Announcing a class name a second time raises rather than replacing the first announcement.
  EXPECT_EQ(RaisedText([&] { Storage().AnnounceScriptClass("Counter", nullptr, 0); }),
            "TStorageManager.AnnounceScriptClass: class with name 'Counter' already announced");
}

}  // namespace
