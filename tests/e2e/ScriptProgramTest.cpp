#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/e2e/ProcessKit.h"

namespace {

namespace fs = std::filesystem;
const std::string kProgram = DRAVONETH_BIN;

class ScriptProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("dv-scripts-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name) << text;
    return (dir_ / name).string();
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ / name);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  fs::path dir_;
};

// The script waits first, so the program must stay open until it has ended.
TEST_F(ScriptProgram, HeadlessProgramRunsItsScriptAndClosesWhenItHasEnded) {
  const std::string script =
      Write("job.sct", "[B 300 wait 'file://" + (dir_ / "out.stx").string() + "' 6 7 mul saveobj ]\n");
  ChildProgram p(kProgram, {"-NoForm", "-NoAuto", "-Script:" + script});
  EXPECT_EQ(p.Wait(10000), 0) << p.Stderr();
  EXPECT_NE(Read("out.stx").find("42"), std::string::npos) << p.Stderr();
}

// A failing script is reported on the debug log, and the program still
// closes, with the status that says a start script failed.
TEST_F(ScriptProgram, FailingScriptIsLoggedAndTheProgramCloses) {
  const std::string script = Write("bad.sct", "[B 'ran' log nosuch ]\n");
  ChildProgram p(kProgram, {"-NoForm", "-NoAuto", "-Script:" + script});
  EXPECT_EQ(p.Wait(10000), 2) << p.Stderr();
  EXPECT_NE(p.Stderr().find("***INFO: ran"), std::string::npos) << p.Stderr();
  EXPECT_NE(p.Stderr().find("Runtime error: object with name 'nosuch' not found"), std::string::npos)
      << p.Stderr();
}

// The automatic script beside the program and the command line's script run
// side by side; the program closes once both have ended.
TEST_F(ScriptProgram, AutomaticAndCommandLineScriptsRunSideBySide) {
  const fs::path installed = fs::path(kProgram).parent_path();
  fs::copy_file(kProgram, dir_ / "dravoneth", fs::copy_options::overwrite_existing);
  fs::copy(installed / "Archives", dir_ / "Archives", fs::copy_options::recursive);
  fs::copy_file(installed / "ViewConfig.ini", dir_ / "ViewConfig.ini");
  const std::string autoOut = (dir_ / "auto.stx").string();
  const std::string jobOut = (dir_ / "job.stx").string();
  Write("dravoneth.sct", "[B 400 wait 'file://" + autoOut + "' '" + jobOut + "' fileexist saveobj ]\n");
  const std::string job = Write("job.sct", "[B 100 wait 'file://" + jobOut + "' 2 saveobj ]\n");
  ChildProgram p((dir_ / "dravoneth").string(), {"-NoForm", "-Script:" + job});
  EXPECT_EQ(p.Wait(10000), 0) << p.Stderr();
  EXPECT_NE(Read("job.stx").find("2"), std::string::npos) << p.Stderr();
  EXPECT_NE(Read("auto.stx").find("#1"), std::string::npos) << "the job ended while the automatic script waited";
}

// -Debug without windows: the script is loaded with debug information (its
// error names file and line) and runs to its end without a debugger.
TEST_F(ScriptProgram, DebugOptionWithoutWindowsRunsWithDebugInformation) {
  const std::string script = Write("dbg.sct", "[B 'file://" + (dir_ / "out.stx").string() +
                                                  "' 6 7 mul saveobj\n  nosuch\n]\n");
  ChildProgram p(kProgram, {"-NoForm", "-NoAuto", "-Debug", "-Script:" + script});
  EXPECT_EQ(p.Wait(10000), 2) << p.Stderr();
  EXPECT_NE(Read("out.stx").find("42"), std::string::npos) << p.Stderr();
  EXPECT_NE(p.Stderr().find("[dbg.sct, 2] Runtime error: object with name 'nosuch' not found"), std::string::npos)
      << p.Stderr();
}

// The program closes, and says that its script did not run.
TEST_F(ScriptProgram, MissingScriptStillLetsTheProgramClose) {
  ChildProgram p(kProgram, {"-NoForm", "-NoAuto", "-Script:" + (dir_ / "none.sct").string()});
  EXPECT_EQ(p.Wait(10000), 2) << p.Stderr();
  EXPECT_NE(p.Stderr().find("Script file " + (dir_ / "none.sct").string() + " not found"), std::string::npos)
      << p.Stderr();
}

// A commissioning dialog run without windows: the form exists as a model,
// its wait ends as a close would, Execute answers Cancel, and the file
// dialog answers with the choice the environment gives.
TEST_F(ScriptProgram, ScriptBuiltDialogRunsWithoutWindows) {
  const std::string script = Write(
      "dialog.sct",
      "[B /Res 0 carr def /Put [B Res exch add ] def /Seen 0 carr def /OnEvent [B Seen exch add ] def "
      "/f 'Setup' 300 200 Form def 'ed' '' '1500' 80 8 f.AddEdit 'chk' '' 'On' 1 8 40 f.AddCheck "
      "'ok' '' 'OK' 1 8 150 f.AddButton "
      "/d EventDispatcher def /OnEvent d.RegisterEventProcedure f.SetOnFormEvent d.StartRecording "
      "f.WaitButton d.StopRecording d.Play Seen Put f.Execute Put 'ed' f.GetIntVal Put 'chk' f.GetIntVal Put "
      "/o 0 FileDialog def o.Execute Put o.GetFileName Put "
      "'file://" + (dir_ / "out.stx").string() + "' Res saveobj ]\n");
  ChildProgram p(kProgram, {"-NoForm", "-NoAuto", "-Script:" + script}, {"DRAVONETH_FILEDIALOG=/data/run.tvo"});
  EXPECT_EQ(p.Wait(10000), 0) << p.Stderr();
  EXPECT_NE(Read("out.stx").find("[A [A [D /Event 'FormClose' ] ] 2 1500 1 1 '/data/run.tvo' ]"), std::string::npos)
      << Read("out.stx") << p.Stderr();
}

}  // namespace
