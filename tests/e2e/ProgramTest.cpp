/*
 * Starts the built program as a child through ChildProgram and checks its exit status and stderr
 * for headless runs, command-line errors, termination signals, where it looks for its files and,
 * in builds with DRAVONETH_WITH_UI, windowed runs. Each test builds a ChildProgram, calls Wait
 * with a deadline and only then reads Stderr, because Wait keeps reading the pipe after the child
 * has been reaped.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/e2e/ProcessKit.h"

namespace {

const std::string kProgram = DRAVONETH_BIN;

TEST(Program, HeadlessWithoutScriptsClosesPromptlyWithStatus0) {
  // With no window and no automatic script, nothing keeps the program open; a result of -1 from
  // Wait would mean it was still running after 5000 ms.
  ChildProgram p(kProgram, {"-NoForm", "-NoAuto"});
  EXPECT_EQ(p.Wait(5000), 0);
  EXPECT_EQ(p.Stderr(), "");
}

TEST(Program, DuplicatedOptionIsReportedAndTheProgramRunsOn) {
  // The third option differs from the second only in case, yet counts as a duplicate, and the
  // message quotes it as written.
  ChildProgram p(kProgram, {"-NoForm", "-NoAuto", "-noauto"});
  EXPECT_EQ(p.Wait(5000), 0);
  EXPECT_EQ(p.Stderr(), "Error: Command Line Parameter Duplication of '-noauto'\n");
}

TEST(Program, StartUpFailureEndsWithStatus1AndTheMessage) {
  ChildProgram p(kProgram, {"-NoForm", "-TP2BAUD:fast"});
  // Status 1 marks a start-up failure, here a -TP2BAUD value that is not an integer.
  EXPECT_EQ(p.Wait(5000), 1);
  EXPECT_NE(p.Stderr().find("'fast' is not a valid integer value"), std::string::npos) << p.Stderr();
}

TEST(Program, TerminationSignalsCloseAServerWithStatus0) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    ChildProgram p(kProgram, {"SERVER", "-NoForm"});
    ASSERT_TRUE(p.WaitForText("[0000] ***INFO: Started as SERVER\n", 5000)) << p.Stderr();
    // The signal is sent only once the start message has appeared and Wait(200) has shown the
    // server does not close by itself; a death by signal would read as 1000 plus the signal
    // number, not 0.
    EXPECT_EQ(p.Wait(200), -1) << "a server stays up";
    p.Signal(sig);
    EXPECT_EQ(p.Wait(5000), 0) << "signal " << sig;
  }
}

// The program finds its files beside its own executable, not in the
// current directory.
TEST(Program, ProgramDirectoryIsThatOfTheExecutable) {
  namespace fs = std::filesystem;
  // The pid in the name keeps parallel runs apart.
  const fs::path dir = fs::temp_directory_path() / ("dv-progdir-" + std::to_string(getpid()));
  fs::create_directories(dir / "elsewhere");
  // The executable, Archives and ViewConfig.ini are copied into a fresh directory, and a second
  // automatic script waits in the working directory to catch the wrong lookup.
  fs::copy_file(kProgram, dir / "dravoneth", fs::copy_options::overwrite_existing);
  const fs::path installed = fs::path(kProgram).parent_path();
  fs::create_directories(dir / "Archives");
  fs::copy(installed / "Archives", dir / "Archives",
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  fs::copy_file(installed / "ViewConfig.ini", dir / "ViewConfig.ini", fs::copy_options::overwrite_existing);
  std::ofstream(dir / "dravoneth.sct") << "[B 'the automatic script ran' log ]\n";
  std::ofstream(dir / "elsewhere" / "dravoneth.sct") << "[B 'the wrong one ran' log ]\n";
  ChildProgram p((dir / "dravoneth").string(), {"-NoForm"}, {}, (dir / "elsewhere").string());
  EXPECT_EQ(p.Wait(5000), 0) << p.Stderr();
  EXPECT_NE(p.Stderr().find("***INFO: the automatic script ran"), std::string::npos) << p.Stderr();
  EXPECT_EQ(p.Stderr().find("the wrong one ran"), std::string::npos) << p.Stderr();
  // No message may even name the working directory.
  EXPECT_EQ(p.Stderr().find("elsewhere"), std::string::npos) << p.Stderr();
  fs::remove_all(dir);
}

#ifdef DRAVONETH_WITH_UI
TEST(Program, WithWindowsTheProgramStaysUpUntilClosed) {
  for (const auto& args : {std::vector<std::string>{"-NoAuto"}, std::vector<std::string>{"SERVER"}}) {
    // The offscreen Qt platform lets the windows open without a display.
    ChildProgram p(kProgram, args, {"QT_QPA_PLATFORM=offscreen"});
    EXPECT_EQ(p.Wait(1000), -1) << p.Stderr();
    p.Signal(SIGTERM);
    EXPECT_EQ(p.Wait(5000), 0) << p.Stderr();
  }
}
#endif

}  // namespace
