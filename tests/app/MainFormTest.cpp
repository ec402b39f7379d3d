/*
 * Checks the main form's start-up and closing across the start modes, using the shipped
 * configuration. It covers which classes and device services get registered and in what order, and
 * how start scripts are found, run and counted. It also checks how the exit status follows from
 * those scripts. Headless runs close once idle with nothing keeping them, windowed runs live while
 * a window is registered, and a server stays up until it is closed. A plain test checks device
 * naming.
 */
#include <unistd.h>

#include <fstream>

#include "curves/CurveManager.h"
#include "curves/DataTypeList.h"
#include "runtime/Exception.h"
#include "script/SLDictionary.h"
#include "script/Scalars.h"
#include "talk/TalkClient.h"
#include "tests/app/MainFormFixture.h"

namespace {

using MainForm = MainFormFixture;

TEST_F(MainForm, HeadlessWithoutScriptsClosesAtTheFirstIdleStep) {
  Create({"-NoForm", "-NoAuto"});
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(form->Closing());
  EXPECT_EQ(form->MainState(), msIdle);
  EXPECT_TRUE(shell.calls.empty()) << "no window is opened with -NoForm";
  // The seventh and last tool menu entry is the script task manager.
  ASSERT_EQ(form->ToolMenu().Count(), 7);
  EXPECT_EQ(form->ToolMenu().Entry(6).Caption(), "&Script task manager");
  EXPECT_EQ(form->TalkServerNode(), 0) << "drive requests are addressed to the first node";
  std::vector<std::string> registered;
  for (size_t i = 0; i < form->ObjectRegistry().Count(); ++i) registered.push_back(form->ObjectRegistry().Items(i).Name);
  // The registered objects, in the order start-up adds them.
  EXPECT_EQ(registered,
            (std::vector<std::string>{"DebugManager", "StorageManager", "MainScheduler", "TalkInterfaceFactory"}));
}

// Scripts see the classes, and devices get their services, in this order
// whichever subsystem brings them; a new one takes its own place.
TEST_F(MainForm, StartUpAnnouncesAndRegistersInItsFixedOrder) {
  Create({"-NoForm", "-NoAuto"});
  EXPECT_EQ(Run(), 0);
  TSLDictionary& classes = form->StorageManager().ClassDictionary();
  std::vector<std::string> announced;
  for (int i = 0; i < classes.GetCount(); ++i) announced.push_back(classes.GetNameAtIndex(i));
  // Class names come out of the dictionary sorted by name, while the device service classes below
  // keep their fixed, unsorted order.
  EXPECT_EQ(announced, (std::vector<std::string>{"ArchiveManager", "BlockReader", "BlockWriter", "Comm", "Device",
                                                 "DriveService", "EventDispatcher", "FileDialog", "Form", "LogFile",
                                                 "LogMemo", "ParameterService", "PrintService",
                                                 "StorageObjectManager", "TalkInterface", "Timer", "UnitService"}));
  EXPECT_EQ(form->DeviceManager().ServiceClassNames(),
            (std::vector<std::string>{"ModuleService", "TalkService", "StatusService", "ParameterService",
                                      "UnitService", "DriveService", "VariableService", "OsciService",
                                      "DataService", "CurveService", "ProfileService", "LoaderService",
                                      "MessagesService"}));
}

TEST_F(MainForm, StartUpReadsTheInstalledCurveTables) {
  Create({"-NoForm", "-NoAuto"});
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(notifier.messages.empty()) << notifier.messages.front();
  const TCurveManager* curves = form->Services().Find<TCurveManager>();
  ASSERT_NE(curves, nullptr);
  EXPECT_EQ(curves->WizardCount(), 5);
  EXPECT_GT(curves->CurveTypeCount(), 0);
  EXPECT_GE(curves->IndexOfCurveType("LinPosTime"), 0);
  EXPECT_EQ(curves->ActualVersion(), 3);
  const TEloDataTypeList* types = form->Services().Find<TEloDataTypeList>();
  ASSERT_NE(types, nullptr);
  EXPECT_TRUE(types->IsRegistered("NewCurve"));
}

TEST_F(MainForm, HeadlessCountsMissingStartScriptsAndCloses) {
  Create({"-NoForm", "-Script:missing.sct"});
  EXPECT_EQ(Run(), 2) << "a start script that is not there has not succeeded";
  // Two start scripts are counted: the default one from the program directory and the one given by
  // -Script, both missing.
  EXPECT_EQ(form->StartScriptCount(), 2);
  EXPECT_TRUE(notifier.messages.empty());
}

TEST_F(MainForm, HeadlessWaitsForRunningScriptsToEnd) {
  std::atomic<int> running{1};
  Create({"-NoForm", "-NoAuto"});
  // The starter's second function reports how many scripts are still running. Returning 1 keeps
  // the headless form open until ScriptsChanged finds the count at 0.
  form->SetScriptStarter({nullptr, [&] { return running.load(); }});
  bool stillOpenWhileScriptRan = false;
  const int status = Run(3000, [&] {
    form->DeferAction([&] {
      stillOpenWhileScriptRan = !form->Closing();
      running = 0;
      form->ScriptsChanged();
    });
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(stillOpenWhileScriptRan);
}

TEST_F(MainForm, WithWindowsTheProgramLivesUntilTheLastWindowCloses) {
  Create({});
  bool openBeforeClose = false;
  const int status = Run(3000, [&] {
    form->DeferAction([&] {
      openBeforeClose = !form->Closing() && form->WindowList().size() == 1;
      // Unregistering the only window leaves none, which ends the loop with 0.
      form->UnregisterWindow(*shell.windows.at(0));
    });
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(openBeforeClose);
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"tree:Trivek Dravoneth - V 3.0"}));
  EXPECT_TRUE(form->WindowList().empty());
}

TEST_F(MainForm, WithoutAnyWindowTheProgramCloses) {
  // The shell refuses to open the tree window, so no window is ever registered.
  shell.hasWindows = false;
  Create({"-NoAuto"});
  EXPECT_EQ(Run(), 0);
}

TEST_F(MainForm, ServerModeShowsTheServerFormAndStaysUp) {
  Create({"SERVER", "-NoForm"});
  // The run lasts until the watchdog quits it with -1 after 300 ms.
  EXPECT_EQ(Run(300), -1) << "a server runs until it is closed";
  EXPECT_EQ(form->MainState(), msServer);
  ASSERT_GE(shell.calls.size(), 2u);
  EXPECT_EQ(shell.calls[0], "debug");
  // The server form may be shown more than once; every call after the debug window must be for the
  // server form.
  for (size_t i = 1; i < shell.calls.size(); ++i) EXPECT_EQ(shell.calls[i], "server:Server");
  EXPECT_TRUE(HasDebugLine("[0000] ***INFO: Started as SERVER"));
}

TEST_F(MainForm, ClientModeAddressesTheTalkServerInDomain22) {
  // A host that resolves; nobody listens there, which the link finds later.
  Create({"client", "127.0.0.1:1", "-NoForm", "-NoAuto"});
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(form->StartMode(), smClient);
  EXPECT_EQ(form->TalkServerDomain(), 22);
  ASSERT_NE(ProgramTalkClient(), nullptr);
  EXPECT_EQ(ProgramTalkClient()->ServerDomain(), 22) << "the talk client's requests go over the link";
  EXPECT_TRUE(notifier.messages.empty()) << ::testing::PrintToString(notifier.messages);
  EXPECT_TRUE(HasDebugLine("[0000] ***INFO: Started as CLIENT"));
}

TEST_F(MainForm, DevelopModeLogsAndGoesIdle) {
  Create({"DEVELOP", "-NoForm", "-NoAuto"});
  EXPECT_EQ(Run(), 0);
  // Develop mode keeps domain 0.
  EXPECT_EQ(form->TalkServerDomain(), 0);
  EXPECT_TRUE(HasDebugLine("[0000] ***INFO: Started as DEVELOP"));
}

TEST_F(MainForm, DuplicatedOptionIsShownAndTheFirstValueKept) {
  Create({"-NoForm", "-NoAuto", "-TP2BAUD:19200", "-TP2BAUD:57600"});
  EXPECT_EQ(Run(), 0);
  // The first value is kept, the duplicate is shown once, and start-up goes on.
  EXPECT_EQ(form->BaudRate(), 19200u);
  EXPECT_EQ(notifier.messages,
            (std::vector<std::string>{"Error: Command Line Parameter Duplication of '-TP2BAUD'"}));
}

TEST_F(MainForm, BadBaudRateFailsStartUp) {
  Create({"-NoForm", "-TP2BAUD:fast"});
  // A baud rate that is not a number throws out of FormCreate.
  EXPECT_THROW(form->FormCreate(), Exception);
}

TEST_F(MainForm, StartScriptsRunFromTheProgramDirectoryAndTheCommandLine) {
  std::ofstream(dir / "dravoneth.sct") << "% auto\n";
  std::filesystem::create_directories(dir / "scripts");
  std::ofstream(dir / "scripts" / "Job.sct") << "% job\n";
  // A relative -Script path is resolved against the current directory.
  std::filesystem::current_path(dir);
  std::vector<std::pair<std::string, bool>> started;
  Create({"-NoForm", "-Script:scripts/Job.sct", "-Debug"});
  form->SetScriptStarter(
      {[&](const std::string& file, bool debug, TScriptStarter::TOnEnd) { started.emplace_back(file, debug); },
       [] { return 0; }});
  EXPECT_EQ(Run(), 0);
  ASSERT_EQ(started.size(), 2u);
  // The default script starts first without debug; the -Script one starts second with -Debug
  // applied.
  EXPECT_EQ(started[0], std::make_pair((dir / "dravoneth.sct").string(), false));
  EXPECT_EQ(started[1], std::make_pair((dir / "scripts" / "Job.sct").string(), true));
  EXPECT_EQ(std::filesystem::current_path(), dir / "scripts") << "the script's directory becomes current";
}

TEST_F(MainForm, ScriptThatCannotStartIsReportedAndCounted) {
  std::ofstream(dir / "dravoneth.sct") << "% auto\n";
  Create({"-NoForm"});
  form->SetScriptStarter(
      {[](const std::string&, bool, TScriptStarter::TOnEnd) { throw Exception("TScriptTask.Load: bad script"); },
       [] { return 0; }});
  EXPECT_EQ(Run(), 2) << "a start script that cannot start has failed";
  EXPECT_EQ(notifier.messages, (std::vector<std::string>{"TScriptTask.Load: bad script"}));
}

// A station that runs the program headless reads from the exit status how
// its start scripts ended; the windowed program closes with 0 whatever they did.
TEST_F(MainForm, HeadlessExitStatusSaysWhetherEveryStartScriptSucceeded) {
  std::ofstream(dir / "dravoneth.sct") << "% auto\n";
  std::ofstream(dir / "Job.sct") << "% job\n";
  const struct {
    std::vector<std::string> args;
    bool autoFails, jobFails;
    int status;
  } cases[] = {
      {{"-NoForm", "-Script:Job.sct"}, false, false, 0},
      {{"-NoForm", "-Script:Job.sct"}, false, true, 2},
      {{"-NoForm", "-Script:Job.sct"}, true, false, 2},
      {{"-NoForm"}, true, false, 2},
      {{"-NoForm", "-NoAuto", "-Script:Job.sct"}, true, false, 0},
      {{"-Script:Job.sct"}, true, true, 0},
  };
  // Headless with all scripts passing gives 0, and any failing start script gives 2. With -NoAuto
  // the default script is not started, so its failure does not count. The windowed row gives 0
  // even when both scripts fail.
  for (const auto& c : cases) {
    std::filesystem::current_path(dir);
    shell.hasWindows = false;  // the windowed program then closes at once
    Create(c.args);
    form->SetScriptStarter({[&c](const std::string& file, bool, TScriptStarter::TOnEnd onEnd) {
                              // Ends each script at once with the row's outcome, chosen by file
                              // name.
                              onEnd(file.ends_with("Job.sct") ? c.jobFails : c.autoFails);
                            },
                            [] { return 0; }});
    EXPECT_EQ(Run(), c.status) << ::testing::PrintToString(c.args) << " auto fails " << c.autoFails
                               << " job fails " << c.jobFails;
  }
}

TEST(DeviceNaming, FirstFreeNumberFromCountPlusOne) {
  const struct {
    std::vector<std::string> names;
    std::string next;
  } cases[] = {
      {{}, "BOX1"},
      {{"BOX1", "BOX2", "BOX4"}, "BOX5"},
      {{"box2"}, "BOX3"},
      {{"BOX3", "X"}, "BOX4"},
      {{"Box1", "Other"}, "BOX3"},
  };
  // Counting starts at the number of names plus one and moves up until the name is free, ignoring
  // case. {"box2"} tries BOX2, which is taken, then BOX3. {"BOX3", "X"} tries BOX3, then BOX4.
  // {"Box1", "Other"} starts at BOX3, which is free.
  for (const auto& c : cases) EXPECT_EQ(TMainForm::ChooseDeviceName(c.names), c.next);
}

}  // namespace

namespace {

TEST_F(MainForm, HousekeepingDrainsTheAutoreleasePool) {
  Create({"SERVER", "-NoForm"});
  int64_t countBefore = -1, countWhilePooled = -1;
  // The status is not checked: server mode runs until the watchdog quits it at 300 ms, and by then
  // the housekeeping task must have run.
  Run(300, [&] {
    slruntime::RefObjManager().DrainPool();  // what start-up left pooled
    countBefore = slruntime::RefObjManager().ObjectCount();
    // Constructed with true, the string goes into the autorelease pool, so the count is one higher
    // until the pool is drained.
    new TSLString(true, "pooled and never stored");
    countWhilePooled = slruntime::RefObjManager().ObjectCount();
  });
  EXPECT_EQ(countWhilePooled, countBefore + 1);
  EXPECT_EQ(slruntime::RefObjManager().ObjectCount(), countBefore) << "the housekeeping task released it";
}

}  // namespace
