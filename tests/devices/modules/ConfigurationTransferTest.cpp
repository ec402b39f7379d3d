// Saving and loading a drive configuration: the operation sequence over the
// registered data interfaces, the ".tvc" file, the selection dialog, the
// load's compatibility and running checks, and the progress window.
#include <gtest/gtest.h>

#include "app/ports/LogWindowPorts.h"
#include "devices/modules/ConfigurationUi.h"
#include "tests/devices/modules/ModuleTestKit.h"

namespace {

using modtest::Node;
using modtest::TTestInterface;

// A progress window that keeps its lines.
struct FakeWindow : ILogWindow {
  std::string Caption() const override { return title; }
  void ShowWindow() override {}
  void AddLine(std::string_view text) override { lines.emplace_back(text); }
  void SetOnAbort(std::function<void()>) override {}
  void CloseByManager() override {}
  // The fixture's OpenProgress and CloseProgress callbacks set title and closed, not the window
  // itself.
  std::string title;
  std::vector<std::string> lines;
  bool closed = false;
};

class Transfer : public modtest::ModuleFixture {
 protected:
  // Installs dialog and progress callbacks that record into this fixture instead of showing
  // windows.
  void SetUp() override {
    ModuleFixture::SetUp();
    TConfigurationUi ui;
    // Every operation gets this one FakeWindow. The abort callback is kept so that a test can
    // abort an operation midway.
    ui.OpenProgress = [this](const std::string& title, std::function<void()> onAbort) {
      window.title = title;
      window.closed = false;
      abort = std::move(onAbort);
      return &window;
    };
    ui.AddProgress = [](ILogWindow* w, std::string_view text) { w->AddLine(text); };
    ui.CloseProgress = [this](ILogWindow* w) {
      EXPECT_EQ(w, &window);
      window.closed = true;
    };
    // Records "caption|root" and the offered entry names. It then answers Cancel when answer is
    // empty, or Ok keeping the names in answer.
    ui.Select = [this](const std::string& caption, const std::string& root, const std::vector<TSelectionEntry>& entries,
                       std::vector<std::string>& kept) {
      dialogs.push_back(caption + "|" + root);
      offered.clear();
      for (const auto& e : entries) offered.push_back(e.Name);
      if (!answer) return false;
      kept = *answer;
      return true;
    };
    SetConfigurationUi(ui);
  }
  void TearDown() override {
    // Removes the callbacks, which capture this fixture, before the fixture is destroyed.
    SetConfigurationUi({});
    ModuleFixture::TearDown();
  }

  // A device with its module service and two interfaces registered.
  void Make(bool withStatus = false) {
    MakeDevice("Offline", withStatus);
    params.Values = {"p0", "p1"};
    curves.Values = {"c0", "c1", "c2"};
    // Parameters is registered before Curves, and the expected file and the offered entries list
    // them in that order.
    Modules().RegisterDataInterface(params);
    Modules().RegisterDataInterface(curves);
  }
  // Steps until the operation has ended.
  void Run() {
    // Each pass pumps and then continues any interface that paused inside an item. After 1000
    // passes without the operation ending, the assert fails.
    for (int i = 0; i < 1000 && Modules().Operation() != TModuleService::opNone; ++i) {
      Pump();
      for (TTestInterface* t : {&params, &curves})
        if (t->waiting) t->Continue();
    }
    ASSERT_EQ(Modules().Operation(), TModuleService::opNone);
  }
  void SaveAll(const std::string& name) {
    Modules().FileName = dir.path + "/" + name;
    Modules().SaveAll();
    Run();
  }
  void LoadAll(const std::string& name) {
    Modules().FileName = dir.path + "/" + name;
    Modules().LoadAll();
    Run();
  }
  // Resets what the interfaces, the message sink and the dialog recorded, so each phase of a test
  // checks only its own calls.
  void Clear() {
    for (TTestInterface* t : {&params, &curves}) {
      t->Calls.clear();
      t->Loaded.clear();
    }
    shown.texts.clear();
    dialogs.clear();
  }

  // Each value set in Make becomes one saved item; for example, params' values p0 and p1 give the
  // items Parameters0 and Parameters1 in kSaved.
  TTestInterface params{"Parameters", {"Parameters"}};
  TTestInterface curves{"Curves", {"Curves"}};
  FakeWindow window;
  std::function<void()> abort;
  std::optional<std::vector<std::string>> answer;  // the dialog's Ok with these names, or Cancel
  std::vector<std::string> dialogs;
  std::vector<std::string> offered;
};

// This is what SaveAll is expected to write for the values that Make sets: one item per value,
// carrying the value as Data and named by type and index.
const char* const kSaved =
    "[D /Info [D /Type 'Trivek configuration' /Version 1 ] /Items [A "
    "[D /Data 'p0' /Info [D /Name 'Parameters0' /Path 'Configuration' /Type 'Parameters' /Version 1 ] ] "
    "[D /Data 'p1' /Info [D /Name 'Parameters1' /Path 'Configuration' /Type 'Parameters' /Version 1 ] ] "
    "[D /Data 'c0' /Info [D /Name 'Curves0' /Path 'Configuration' /Type 'Curves' /Version 1 ] ] "
    "[D /Data 'c1' /Info [D /Name 'Curves1' /Path 'Configuration' /Type 'Curves' /Version 1 ] ] "
    "[D /Data 'c2' /Info [D /Name 'Curves2' /Path 'Configuration' /Type 'Curves' /Version 1 ] ] ] ]";

// The file's object, for comparing independent of layout.
std::string Canonical(const std::string& text) {
  // Parsing both texts and printing them through the same codec gives them one layout, so only
  // content differences remain.
  TSLObjectText codec;
  TSLRef<TSLObject> object(codec.TextToObject(text));
  return codec.ObjectToText(object.get());
}

TEST_F(Transfer, SaveAndLoadWalkEveryInterfaceAndItem) {
  Make();
  SaveAll("a.tvc");
  // Each interface gets one call before its items, one call per item in order, and one call after
  // them.
  EXPECT_EQ(params.Calls, (std::vector<std::string>{"4", "2:Parameters0", "2:Parameters1", "7"}));
  EXPECT_EQ(curves.Calls, (std::vector<std::string>{"4", "2:Curves0", "2:Curves1", "2:Curves2", "7"}));
  EXPECT_EQ(Canonical(dir.Read("a.tvc")), Canonical(kSaved));
  EXPECT_TRUE(dialogs.empty());
  EXPECT_EQ(window.title, "Save");
  EXPECT_TRUE(window.closed);

  Clear();
  LoadAll("a.tvc");
  // A load runs two passes over the items of each interface, first with "5:" and then with "3:",
  // before the closing call.
  EXPECT_EQ(params.Calls, (std::vector<std::string>{"4", "5:Parameters0", "5:Parameters1", "3:Parameters0",
                                                    "3:Parameters1", "7"}));
  EXPECT_EQ(curves.Loaded, (std::vector<std::string>{"c0", "c1", "c2"}));
  EXPECT_EQ(window.title, "Load");
  EXPECT_TRUE(window.closed);
  EXPECT_TRUE(shown.texts.empty());

  // What was loaded saves to the same file.
  SaveAll("b.tvc");
  // This compares the raw text, not the canonical form, so a load followed by a save reproduces
  // the file exactly.
  EXPECT_EQ(dir.Read("a.tvc"), dir.Read("b.tvc"));
}

TEST_F(Transfer, TheSelectionDialogChoosesTheInterfaces) {
  Make();
  Modules().FileName = dir.path + "/a.tvc";
  // The dialog keeps only Curves, so Parameters gets its opening and closing calls but no items.
  answer = std::vector<std::string>{"Curves"};
  Modules().Save();
  Run();
  EXPECT_EQ(dialogs, (std::vector<std::string>{"Select the data to be saved.|Save All"}));
  EXPECT_EQ(offered, (std::vector<std::string>{"Parameters", "Curves"}));
  EXPECT_EQ(params.Calls, (std::vector<std::string>{"4", "7"}));
  EXPECT_EQ(curves.Count("2:Curves1"), 1);
  EXPECT_EQ(dir.Read("a.tvc").find("Parameters0"), std::string::npos);

  SaveAll("all.tvc");
  Clear();
  Modules().FileName = dir.path + "/all.tvc";
  answer = std::vector<std::string>{"Parameters"};
  Modules().Load();
  Run();
  EXPECT_EQ(dialogs, (std::vector<std::string>{"Select the data to be imported.|Import All"}));
  EXPECT_EQ(params.Loaded, (std::vector<std::string>{"p0", "p1"}));
  EXPECT_TRUE(curves.Loaded.empty());
  EXPECT_EQ(curves.Calls, (std::vector<std::string>{"4", "7"}));
}

TEST_F(Transfer, ACancelledSaveWritesNothing) {
  Make();
  dir.Write("keep.tvc", "[D /Old 1 ]");
  Modules().FileName = dir.path + "/keep.tvc";
  // With no answer, the dialog returns Cancel. The interfaces are still opened and closed, but the
  // existing file keeps its old text.
  answer.reset();
  Modules().Save();
  Run();
  EXPECT_EQ(params.Calls, (std::vector<std::string>{"4", "7"}));
  EXPECT_EQ(curves.Calls, (std::vector<std::string>{"4", "7"}));
  EXPECT_EQ(dir.Read("keep.tvc"), "[D /Old 1 ]");
}

TEST_F(Transfer, AFailedSaveIsShownAndKeepsNothingHalfWritten) {
  Make();
  // The directory "missing" does not exist, so the write fails. The message starts with the full
  // path and gives its reason in parentheses.
  SaveAll("missing/a.tvc");
  ASSERT_EQ(shown.texts.size(), 1u);
  EXPECT_EQ(shown.texts[0].rfind("couldn't save file '" + dir.path + "/missing/a.tvc' (", 0), 0u) << shown.texts[0];
  EXPECT_TRUE(sink.Has("***ERROR: couldn't save file"));
  // Curves still gets its closing call once, even though the save failed.
  EXPECT_EQ(curves.Count("7"), 1);
  EXPECT_TRUE(window.closed);
}

TEST_F(Transfer, AbortLeavesTheFileAloneAndEndsEveryInterface) {
  Make();
  params.StepsPerItem = 2;  // the save waits inside the first item
  dir.Write("keep.tvc", "[D /Old 1 ]");
  Modules().FileName = dir.path + "/keep.tvc";
  Modules().SaveAll();
  // Pumps until params pauses inside its first item, then aborts through the callback that the
  // progress window received.
  for (int i = 0; i < 100 && !params.waiting; ++i) Pump();
  ASSERT_TRUE(params.waiting);
  ASSERT_TRUE(abort);
  abort();
  Run();
  // The abort stops after the item that was in progress, and Curves never gets to save an item.
  EXPECT_EQ(params.Calls, (std::vector<std::string>{"4", "2:Parameters0", "7"}));
  EXPECT_EQ(curves.Calls, (std::vector<std::string>{"4", "7"}));
  EXPECT_EQ(dir.Read("keep.tvc"), "[D /Old 1 ]");
  EXPECT_TRUE(Modules().Aborted());
}

TEST_F(Transfer, ARequestDuringAnOperationIsIgnored) {
  Make();
  params.StepsPerItem = 3;
  Modules().FileName = dir.path + "/a.tvc";
  Modules().SaveAll();
  Pump();
  Modules().FileName = dir.path + "/other.tvc";
  Modules().LoadAll();  // ignored
  EXPECT_EQ(Modules().Operation(), TModuleService::opSave);
  Run();
  // The ignored request's file name does not redirect the running save.
  EXPECT_TRUE(dir.Exists("a.tvc"));
  EXPECT_FALSE(dir.Exists("other.tvc"));
  // No load started, because params never got a "5:" call.
  EXPECT_EQ(params.Count("5:Parameters0"), 0);
}

TEST_F(Transfer, LoadChecksTheParameterTreesAgainstTheModules) {
  // The controller's module reports tree X_U_V2S5. One file is then saved with tree X_T_V2S3,
  // which the load accepts, and another with X_T_V3S3, which it refuses.
  dir.Tree("X_U_V2S5");
  Make();
  Modules().ModulesRead({Node(5, "X", "U", 2, 5)});
  ASSERT_EQ(Modules().State(), ssStarted);
  params.TreeName = "X_T_V2S3";
  SaveAll("ok.tvc");
  params.TreeName = "X_T_V3S3";
  SaveAll("newer.tvc");

  Clear();
  LoadAll("ok.tvc");
  EXPECT_EQ(params.Loaded.size(), 2u);
  EXPECT_EQ(Modules().MatchedTrees(), (std::vector<std::string>{"X_T_V2S3"}));

  Clear();
  LoadAll("newer.tvc");
  // The refused load imports nothing from either interface, not only from the one whose tree
  // failed the check.
  EXPECT_TRUE(params.Loaded.empty());
  EXPECT_TRUE(curves.Loaded.empty());
  EXPECT_EQ(curves.Calls, (std::vector<std::string>{"4", "7"}));
  ASSERT_EQ(shown.texts.size(), 1u);
  EXPECT_EQ(shown.texts[0],
            "The parameter trees in the configuration files are not compatible with the parameter trees into the "
            "controller!\rThis configuration cannot be imported!\r\rController trees: \r\rX_U_V2S5\r\r"
            "Configuration trees: \r\rX_T_V3S3\r");
  // A later load starts afresh.
  Clear();
  LoadAll("ok.tvc");
  EXPECT_EQ(Modules().FileTrees(), (std::vector<std::string>{"X_T_V2S3"}));
  EXPECT_EQ(params.Loaded.size(), 2u);
}

TEST_F(Transfer, IgnoringSubVersions) {
  // A plain load refuses a file with tree X_T_V2S3 against a controller with X_T_V2S1, while
  // LoadAllIgnoringSubVersion loads both items.
  dir.Tree("X_T_V2S1");
  Make();
  Modules().ModulesRead({Node(5, "X", "T", 2, 1)});
  params.TreeName = "X_T_V2S3";
  SaveAll("a.tvc");
  Clear();
  LoadAll("a.tvc");
  EXPECT_TRUE(params.Loaded.empty());
  Clear();
  Modules().FileName = dir.path + "/a.tvc";
  Modules().LoadAllIgnoringSubVersion();
  Run();
  EXPECT_EQ(params.Loaded.size(), 2u);
}

TEST_F(Transfer, ItemsOfUnknownTypesAreSkippedWithAWarningEach) {
  Make();
  dir.Write("odd.tvc",
            "[D /Info [D /Type 'Trivek configuration' /Version 1 ] /Items [A "
            "[D /Info [D /Type 'Oscilloscope' ] ] [D /Info [D /Type 'Oscilloscope' ] ] ] ]");
  LoadAll("odd.tvc");
  EXPECT_EQ(params.Calls, (std::vector<std::string>{"4", "7"}));
  int warnings = 0;
  for (const auto& line : sink.lines)
    warnings += line.find("***WARNING: no data interface found for type with name 'Oscilloscope'") != std::string::npos;
  // Each unknown item logs its own warning line, so two such items give two warnings.
  EXPECT_EQ(warnings, 2);
}

TEST_F(Transfer, ABrokenFileLoadsNothing) {
  Make();
  struct Case {
    const char* text;
    const char* reason;
  };
  // Each broken file gives exactly one message with the reason shown. In the last two cases, item
  // 2 is either not a dictionary or has no Info, and both are reported as having no type.
  const Case cases[] = {
      {"[A 1 ]", "not a configuration file"},
      {"[D /Info [D ] ]", "no item list"},
      {"[D /Items [A [D /Info [D /Type 'Curves' ] /Data 'c9' ] 17 ] ]", "item 2 has no type"},
      {"[D /Items [A [D /Info [D /Type 'Curves' ] /Data 'c9' ] [D /Data 'x' ] ] ]", "item 2 has no type"},
  };
  for (const Case& c : cases) {
    Clear();
    dir.Write("bad.tvc", c.text);
    LoadAll("bad.tvc");
    EXPECT_TRUE(curves.Loaded.empty()) << c.text;
    ASSERT_EQ(shown.texts.size(), 1u) << c.text;
    EXPECT_EQ(shown.texts[0], "couldn't load file '" + dir.path + "/bad.tvc' (" + c.reason + ")");
  }
  Clear();
  // A missing file also gives exactly one message, but its reason is not checked.
  LoadAll("nothing-here.tvc");
  ASSERT_EQ(shown.texts.size(), 1u);
  EXPECT_EQ(shown.texts[0].rfind("couldn't load file '", 0), 0u);
}

TEST_F(Transfer, ParametersAreNotImportedWhileTheControllerRuns) {
  Make(true);
  SaveAll("a.tvc");
  // While the status reports kCanControl together with kIsRunning, any load that includes
  // Parameters is blocked before any interface imports.
  Status().SetStatus(TStatusService::kCanControl | TStatusService::kIsRunning);
  Clear();
  LoadAll("a.tvc");
  ASSERT_EQ(shown.texts, (std::vector<std::string>{"Stop the controller before importing a parameters configuration!"}));
  EXPECT_TRUE(params.Loaded.empty());
  EXPECT_TRUE(curves.Loaded.empty());  // nothing half-imported

  // Without the parameters selected the rest loads.
  Clear();
  Modules().FileName = dir.path + "/a.tvc";
  // Leaving Parameters out of the selection lifts the block.
  answer = std::vector<std::string>{"Curves"};
  Modules().Load();
  Run();
  EXPECT_TRUE(shown.texts.empty());
  EXPECT_EQ(curves.Loaded.size(), 3u);
}

TEST_F(Transfer, TheClientThatAskedIsToldAtTheEnd) {
  Make();
  TServiceClient client;
  int notified = 0;
  client.OnNotify = [&](void* sender) { notified += sender == &Modules() ? 1 : 0; };
  // During its turn the client starts a SaveAll and waits without a timeout, and the module
  // service notifies it when the operation ends. The check on notified keeps the client from
  // starting a second save.
  client.OnServe = [&](TServiceClient& c) {
    if (notified == 0 && Modules().Operation() == TModuleService::opNone) {
      Modules().FileName = dir.path + "/a.tvc";
      Modules().SaveAll();
      c.Wait(kMxInfinite);
    }
  };
  client.Connect(Modules().Provider());
  client.Request();
  Pump();
  Run();
  EXPECT_EQ(notified, 1);
  client.Release();
}

TEST_F(Transfer, WithoutWindowsEverythingIsSelected) {
  // With no callbacks installed, Save shows no dialog, writes every item and logs an info line.
  SetConfigurationUi({});
  Make();
  Modules().FileName = dir.path + "/a.tvc";
  Modules().Save();
  Run();
  EXPECT_EQ(Canonical(dir.Read("a.tvc")), Canonical(kSaved));
  EXPECT_TRUE(sink.Has("***INFO: Saving configuration to"));
}

}  // namespace
