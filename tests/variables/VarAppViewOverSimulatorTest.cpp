// The variable list's logic against the simulated drive: the pending
// actions and the frames they send, cyclic reading, the value editor,
// copying and creating variables, what a user and a developer see and may
// write, the property inspector, and a view closed under its transfer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "tests/variables/VariableSimKit.h"
#include "variables/PropertyList.h"
#include "variables/VarAppViewModel.h"

namespace {

using vartest::NewVar;
using vartest::VariableDrive;

// Each test starts from a simulated drive that is logged in and settled.
class VariableList : public VariableDrive {
 protected:
  void SetUp() override {
    VariableDrive::SetUp();
    ASSERT_EQ(LogIn(), dsStarted) << (shown.empty() ? "" : shown.front());
    ASSERT_TRUE(Settle());
  }
  void TearDown() override {
    // The view goes before the base teardown, so it is destroyed while the service it uses still
    // exists.
    view.reset();
    VariableDrive::TearDown();
  }

  TVarAppViewModel& Open(TDirItem& section, const std::string& user = "") {
    // Assigning destroys any view opened earlier; an empty user gives the plain user level,
    // "Developer" the developer level.
    view = std::make_unique<TVarAppViewModel>(Vars(), section, user, &variableClasses);
    view->OnError = [this](const std::string& text) { errors.push_back(text); };
    view->Inspector().OnError = [this](const std::string& text) { errors.push_back(text); };
    return *view;
  }
  // A user section "Mine" with variables made by make in a turn.
  TDirItem& Mine(const std::function<void(TDirItem&)>& make) {
    TDirItem& dir = UserSection("Mine");
    // EXPECT rather than ASSERT, so a failed turn is reported and the section is still returned.
    EXPECT_TRUE(Turn([&] { make(dir); }));
    return dir;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const TVarRow& row : view->Rows()) names.push_back(row.Name);
    return names;
  }
  // RowOf gives -1 for an unknown name; cast to size_t that is a huge index, so at() throws
  // instead of reading past the end.
  const TVarRow& Row(const std::string& name) const { return view->Rows().at(static_cast<size_t>(view->RowOf(name))); }
  void Select(const std::string& name) {
    view->Select(view->RowOf(name));
    // An ASSERT here leaves only this helper, not the calling test.
    ASSERT_EQ(view->SelectedVar()->Name(), name);
  }
  // The drive addresses of the block requests with command (e.g. "30")
  // after the first skip ones, in the order the drive got them.
  std::vector<uint32_t> Addresses(const std::string& command, size_t skip) {
    std::vector<uint32_t> addresses;
    const std::vector<std::string> sent = Sent(command);
    for (size_t i = skip; i < sent.size(); ++i)
      addresses.push_back(static_cast<uint32_t>(
          std::stoul(sent[i].substr(9, 2) + sent[i].substr(6, 2) + sent[i].substr(3, 2), nullptr, 16)));
    return addresses;
  }
  // The simulator's times (ms) of the requests whose body starts with
  // prefix, from its frame log ("<ms> RX <body>").
  std::vector<double> TimesOf(const std::string& prefix) {
    std::vector<double> times;
    std::ifstream in(sim.LogPath());
    for (std::string line; std::getline(in, line);)
      if (const size_t rx = line.find(" RX ");
          rx != std::string::npos && line.compare(rx + 4, prefix.size(), prefix) == 0)
        times.push_back(std::strtod(line.c_str(), nullptr));
    return times;
  }

  std::unique_ptr<TVarAppViewModel> view;
  std::vector<std::string> errors;
};

TEST_F(VariableList, EachPendingActionSendsItsFramesAndASecondOneWaitsItsTurn) {
  TDirItem& dir = Mine([](TDirItem& d) {
    NewVar(d, "Word", "UInt16", "1000", "HEX");
    NewVar(d, "Tick", "UInt16", "0100", "DEC");
    // Mask 0x01 lets the user see this variable but not write it (see the level test).
    NewVar(d, "Fixed", "UInt16", "1004").AccessMask = 0x01;
  });
  Open(dir);
  ASSERT_EQ(Names(), (std::vector<std::string>{"Word", "Tick", "Fixed"}));

  Select("Tick");
  size_t reads = Sent("30").size();
  EXPECT_TRUE(view->ReadSelected());
  // Only one action may be pending; ReadAll is refused while ReadSelected waits.
  EXPECT_FALSE(view->ReadAll()) << "another action is pending";
  ASSERT_TRUE(Settle());
  // Only Tick's address was read.
  EXPECT_EQ(Addresses("30", reads), std::vector<uint32_t>{0x100});
  EXPECT_NE(Row("Tick").Value, "");

  // The editor changes the value here; Write sends it.
  Select("Word");
  ASSERT_TRUE(view->Enter("$1234"));
  ASSERT_TRUE(Settle());
  // The simulator memory is unchanged until WriteSelected.
  EXPECT_EQ(sim.Control("peek 0x1000 2"), "OK EFBE") << "not written yet";
  const size_t writes = Sent("31").size();
  EXPECT_TRUE(view->WriteSelected());
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Addresses("31", writes), std::vector<uint32_t>{0x1000});
  // The bytes come back low first: $1234 is stored as 34 12.
  EXPECT_EQ(sim.Control("peek 0x1000 2"), "OK 3412");

  // Not writable at this level: nothing goes to the drive.
  Select("Fixed");
  EXPECT_FALSE(view->CanWrite());
  const uint64_t transfers = Vars().TransferCount();
  // WriteSelected still returns true; that nothing was sent shows only in the unchanged transfer
  // count.
  EXPECT_TRUE(view->WriteSelected());
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Vars().TransferCount(), transfers);

  reads = Sent("30").size();
  EXPECT_TRUE(view->ReadAll());
  ASSERT_TRUE(Settle());
  // ReadAll reads in row order.
  EXPECT_EQ(Addresses("30", reads), (std::vector<uint32_t>{0x1000, 0x100, 0x1004}));
  EXPECT_EQ(Vars().TransferCount(), transfers + 1) << "one transfer for all";
  EXPECT_EQ(Row("Word").Value, "$1234");
  EXPECT_EQ(Row("Fixed").Value, "$0000");
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(VariableList, RemoveSelectsTheRowAboveOrBelowTheFirstAndTheInspectorLetsGo) {
  TDirItem& dir = Mine([](TDirItem& d) {
    for (const char* name : {"A", "B", "C"}) NewVar(d, name, "UInt16", "1000");
  });
  Open(dir);
  Select("B");
  // Loads the selected variable into the inspector, whose first row holds its name.
  view->EditProperties();
  EXPECT_EQ(view->Inspector().Rows().at(0).Value, "B");
  EXPECT_TRUE(view->RemoveSelected());
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "C"}));
  // B was in the middle, so the row above it is selected.
  EXPECT_EQ(view->SelectedVar()->Name(), "A");
  EXPECT_EQ(view->Inspector().Rows().at(0).Value, "A") << "the inspector follows the selection";

  EXPECT_TRUE(view->RemoveSelected());
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Names(), std::vector<std::string>{"C"});
  // A was the first row, so the row after it is selected.
  EXPECT_EQ(view->SelectedVar()->Name(), "C") << "the first row's successor";

  EXPECT_TRUE(view->RemoveSelected());
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(view->Rows().empty());
  EXPECT_EQ(view->SelectedVar(), nullptr);
  EXPECT_EQ(view->Inspector().List(), nullptr) << "the list of a freed variable is not kept";
  EXPECT_EQ(dir.VarCount(), 0);
}

TEST_F(VariableList, CopyNamesTheCopyFreelyAndPutsItOnTheNextCell) {
  struct Case {
    const char* type;
    const char* name;
    const char* address;
    const char* copyName;
    const char* copyAddress;
  };
  // Copies land on the next free cell: a Bool16 after bit F moves to the next 16-bit word (2345.F
  // to 2347.0), a UInt16 at FFFE carries into the next segment, and a 6-byte SInt48 at 0000:FFFC
  // ends at 0001:0002. "Wide(7)" copies to "Wide" because that name is free.
  const Case cases[] = {
      {"Bool16", "Flag", "0001:2345.F", "Flag(1)", "0001:2347.0"},
      {"Bool16", "Bit", "0001:2345.3", "Bit(1)", "0001:2345.4"},
      {"SInt32", "Speed", "1000", "Speed(1)", "1004"},
      {"UInt16", "Carry", "0001:FFFE", "Carry(1)", "0002:0000"},
      {"SInt48", "Wide(7)", "0000:FFFC", "Wide", "0001:0002"},
  };
  TDirItem& dir = Mine([&](TDirItem& d) {
    for (const Case& c : cases) NewVar(d, c.name, c.type, c.address, "DEC");
    // The source value checked on the copy at the end of the test.
    d.FindVar("Speed")->SetDispStr("-5");
  });
  Open(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Select(c.name);
    const int source = view->Selected();
    view->CopySelected();
    ASSERT_TRUE(Settle());
    ASSERT_NE(view->SelectedVar(), nullptr);
    EXPECT_EQ(view->Selected(), source + 1) << "after its source, and selected";
    const TVarItem& copy = *view->SelectedVar();
    EXPECT_EQ(copy.Name(), c.copyName);
    EXPECT_EQ(copy.AddressText(), c.copyAddress);
    EXPECT_EQ(copy.TypeName(), c.type);
    EXPECT_TRUE(copy.UserDefined());
  }
  EXPECT_EQ(Row("Speed(1)").Value, "-5") << "loaded from its source's record";
  Select("Speed(1)");
  view->CopySelected();
  ASSERT_TRUE(Settle());
  // The suffix counts up from Speed(1), and the address moves 4 bytes on from 1004.
  EXPECT_EQ(view->SelectedVar()->Name(), "Speed(2)");
  EXPECT_EQ(view->SelectedVar()->AddressText(), "1008");
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(VariableList, NewVariablesGoAfterTheSelectionOrAtTheEndAndAreSelected) {
  TDirItem& dir = Mine([](TDirItem& d) {
    NewVar(d, "A", "UInt16", "1000");
    NewVar(d, "B", "UInt16", "1002");
  });
  Open(dir);
  Select("A");
  std::string uint32;
  for (const TNewVarEntry& entry : TVarAppViewModel::NewEntries())
    if (std::string(entry.Caption) == "New U&Int32 Variable") uint32 = entry.TypeName;
  view->NewVariable(uint32);
  ASSERT_TRUE(Settle());
  // Inserted right after the selected row A.
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "UserVar", "B"}));
  EXPECT_EQ(view->SelectedVar()->Name(), "UserVar");
  EXPECT_EQ(Row("UserVar").Type, "UInt32");
  EXPECT_EQ(Row("UserVar").Address, "0000");
  EXPECT_EQ(Row("UserVar").Scale, "1.0000e+00");

  // With no selection the new variable goes to the end and gets the next free default name.
  view->Select(-1);
  view->NewVariable("Bool16");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "UserVar", "B", "UserVar2"}));
  EXPECT_EQ(view->SelectedVar()->Name(), "UserVar2");
  EXPECT_EQ(Row("UserVar2").Address, "0000.0");
}

TEST_F(VariableList, TheUserLevelDecidesWhatIsListedAndWritten) {
  TDirItem& dir = Mine([](TDirItem& d) {
    const std::pair<const char*, uint8_t> masks[] = {
        {"Both", 0x03}, {"DevSees", 0x10}, {"UserSees", 0x01}, {"DevWrites", 0x30}, {"Hidden", 0x20}};
    for (const auto& [name, mask] : masks) NewVar(d, name, "UInt16", "1000").AccessMask = mask;
  });
  struct Level {
    const char* user;
    std::vector<std::string> listed, writable;
  };
  const Level levels[] = {{"", {"Both", "UserSees"}, {"Both"}},
                          {"Developer", {"Both", "DevSees", "UserSees", "DevWrites"}, {"Both", "DevWrites"}}};
  for (const Level& level : levels) {
    SCOPED_TRACE(level.user);
    Open(dir, level.user);
    EXPECT_EQ(Names(), level.listed);
    std::vector<std::string> writable;
    for (size_t i = 0; i < view->Rows().size(); ++i) {
      view->Select(static_cast<int>(i));
      EXPECT_EQ(view->CanWrite(), view->Rows()[i].Writable);
      // Escape closes any editor before the next row is tried.
      EXPECT_EQ(view->StartEditing('5'), view->CanWrite()) << "the editor is for values that may be written";
      view->Escape();
      if (view->CanWrite()) writable.push_back(view->Rows()[i].Name);
    }
    EXPECT_EQ(writable, level.writable);
  }

  // The generated rows: read-only for both levels, scaled by their units.
  TDirItem* monitor = Vars().FindDir("Monitor");
  ASSERT_NE(monitor, nullptr);
  Open(*monitor);
  const TVarRow& tick = Row("ActTick");
  EXPECT_EQ(tick.Type, "UInt16");
  EXPECT_EQ(tick.Address, "0100");
  EXPECT_EQ(tick.Scale, "1.0000e+00");
  EXPECT_FALSE(tick.Writable);
}

TEST_F(VariableList, TheEditorEntersChangedTextKeepsARefusedOneAndTogglesBooleans) {
  TDirItem& dir = Mine([](TDirItem& d) {
    NewVar(d, "Word", "UInt16", "1000", "DEC");
    NewVar(d, "Flag", "Bool16", "1002.3");
  });
  Open(dir);
  Select("Word");
  EXPECT_EQ(view->EditText(), "") << "not read yet";
  // A digit opens the editor with that digit as text; 'x' does not.
  EXPECT_FALSE(view->StartEditing('x'));
  EXPECT_TRUE(view->StartEditing('7'));
  EXPECT_EQ(view->EditText(), "7");
  view->Escape();
  EXPECT_FALSE(view->Editing());

  // 70000 exceeds 65535, the largest UInt16, so it is refused with this text and kept in the
  // editor.
  EXPECT_FALSE(view->Enter("70000"));
  ASSERT_EQ(errors, std::vector<std::string>{"TUInt16VarItem.DefaultDispStrToInt: value too big"});
  EXPECT_EQ(view->EditText(), "70000");
  // A refresh while the refused text waits leaves it in the editor.
  EXPECT_TRUE(view->ReadAll());
  ASSERT_TRUE(Settle());
  EXPECT_EQ(view->EditText(), "70000");
  EXPECT_TRUE(view->Editing());

  EXPECT_TRUE(view->Enter("42"));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Row("Word").Value, "42");
  EXPECT_EQ(view->EditText(), "42");
  EXPECT_FALSE(view->Editing());

  // The lock is refused while a transfer runs: told, and the text stays.
  ASSERT_EQ(sim.Control("delay 600 1"), "OK");
  EXPECT_TRUE(view->ReadAll());
  // Waiting for Busy makes sure Enter runs while the read's transfer holds the service.
  ASSERT_TRUE(PumpUntil([&] { return Vars().Busy(); }, 3000));
  EXPECT_FALSE(view->Enter("43"));
  // back(), because errors still holds the earlier refusal.
  EXPECT_EQ(errors.back(), "TVariableService.BeginUpdate: previous update not completed");
  EXPECT_EQ(view->EditText(), "43");
  ASSERT_TRUE(Settle());

  Select("Flag");
  EXPECT_TRUE(view->ToggleBool());
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Row("Flag").Value, "TRUE");
  EXPECT_TRUE(view->ToggleBool());
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Row("Flag").Value, "FALSE");
  Select("Word");
  EXPECT_FALSE(view->ToggleBool()) << "only a boolean toggles";
}

TEST_F(VariableList, CyclicReadingReadsAllEachCycleAndLetsAnActionThrough) {
  TDirItem& dir = Mine([](TDirItem& d) {
    NewVar(d, "Tick", "UInt16", "0100", "DEC");
    NewVar(d, "Sine", "SInt16", "0102", "DEC");
    NewVar(d, "Word", "UInt16", "1000", "HEX");
  });
  Open(dir);
  const uint64_t start = Vars().TransferCount();
  // Reads of address 0x100 from before cyclic reading, counted to skip them below.
  const size_t ticks = TimesOf("30 00 01 00").size();
  view->SetCyclic(true);
  ASSERT_TRUE(PumpUntil([&] { return Vars().TransferCount() >= start + 3; }, 10000));
  ASSERT_TRUE(Settle());
  // Every cycle reads every variable in one transfer, a cycle apart at least.
  const std::vector<double> times = TimesOf("30 00 01 00");
  ASSERT_GE(times.size(), ticks + 3);
  // Starting at ticks + 1 compares cyclic reads with each other only, not the first one with
  // earlier reads.
  for (size_t i = ticks + 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], TVarAppViewModel::kCycleMs) << i;
  // The last six reads: two cycles of the three variables in row order.
  const std::vector<uint32_t> reads = Addresses("30", Sent("30").size() - 6);
  EXPECT_EQ(reads, (std::vector<uint32_t>{0x100, 0x102, 0x1000, 0x100, 0x102, 0x1000}));

  // A write asked for while a slow transfer of the cycle is on the line is
  // the pending action: the cycle polls until it has had its turn, and
  // reads on after it.
  // Three answers at 600 ms each keep the cycle's transfer on the line
  // past the cycle's 1000 ms.
  Select("Word");
  ASSERT_EQ(sim.Control("latency 600"), "OK");
  ASSERT_TRUE(PumpUntil([&] { return Vars().Busy(); }, 5000));
  const size_t writes = Sent("31").size();
  ASSERT_TRUE(view->WriteSelected());
  // Waits until the write is pending and the cycle is waiting, polling at kPendingPollMs instead
  // of a full cycle.
  ASSERT_TRUE(PumpUntil(
      [&] {
        return view->Pending() == TVarAppViewModel::paWriteSelected &&
               view->CyclicPhase() == TVarAppViewModel::cpWait &&
               view->CyclicWait() == TVarAppViewModel::kPendingPollMs;
      },
      5000));
  // The remaining transfers answer at once again.
  ASSERT_EQ(sim.Control("latency 0"), "OK");
  // Two more transfers: the write's and at least one cyclic read after it.
  const uint64_t afterWrite = Vars().TransferCount() + 2;
  ASSERT_TRUE(PumpUntil([&] { return Vars().TransferCount() >= afterWrite; }, 10000));
  EXPECT_EQ(Addresses("31", writes), std::vector<uint32_t>{0x1000});
  EXPECT_TRUE(errors.empty()) << errors.front();

  // Up: no more reading.
  view->SetCyclic(false);
  ASSERT_TRUE(Settle());
  const uint64_t stopped = Vars().TransferCount();
  // Longer than a cycle, so a cycle that still ran would show up in the count.
  Pump(1500);
  EXPECT_EQ(Vars().TransferCount(), stopped);
}

TEST_F(VariableList, ALostLineIsOneStatusTextNotAMessagePerCycle) {
  TDirItem& dir = Mine([](TDirItem& d) { NewVar(d, "Tick", "UInt16", "0100", "DEC"); });
  Open(dir);
  view->SetCyclic(true);
  ASSERT_TRUE(PumpUntil([&] { return Row("Tick").Value != ""; }, 5000));
  EXPECT_EQ(view->StatusText(), "");
  sim.Control("hangup 5000", 50);
  ASSERT_TRUE(PumpUntil([&] { return view->StatusText() != ""; }, 15000));
  // The status shows the service's transfer error; no message goes to OnError for any cycle.
  EXPECT_EQ(view->StatusText(), Vars().TransferError());
  Pump(3000);  // cycles that find the line still gone
  EXPECT_EQ(Row("Tick").Value, "");
  EXPECT_EQ(view->StatusText(), Vars().TransferError());
  // Several cycles ran while the line was gone, but only one error was counted.
  EXPECT_EQ(Vars().TransferErrorCount(), 1u);
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(VariableList, TheInspectorShowsTheSelectedVariableAndTellsWhatItRefuses) {
  TDirItem& dir = Mine([](TDirItem& d) {
    NewVar(d, "Word", "UInt16", "1000", "DEC");
    NewVar(d, "Text", "String", "1010");
  });
  Open(dir);
  Select("Word");
  const TPropertyInspectorModel& inspector = view->Inspector();
  EXPECT_EQ(inspector.Status(), "UInt16 Variable");
  std::vector<std::string> labels;
  for (const TPropertyRow& row : inspector.Rows()) labels.push_back(row.Label);
  EXPECT_EQ(labels, (std::vector<std::string>{"Caption", "Address (HEX)", "Value", "Offset", "Scale", "UnitStr",
                                              "DisplayMode"}));
  // Row 6 is DisplayMode in the label order checked above.
  const TPropertyRow& mode = inspector.Rows()[6];
  EXPECT_EQ(mode.Kind, "COMBO");
  EXPECT_EQ(mode.Items, (std::vector<std::string>{"SCALED", "DEC", "HEX", "BIN"}));
  EXPECT_EQ(mode.Value, "DEC");

  // Entries change the variable under the lock; the list follows.
  EXPECT_TRUE(view->SetProperty(0, "Renamed"));
  EXPECT_TRUE(view->SetProperty(6, "HEX"));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Names(), (std::vector<std::string>{"Renamed", "Text"}));
  EXPECT_EQ(inspector.Rows()[0].Value, "Renamed");

  // Refused texts are told, and the rows show the entries' values again.
  TPropertyList& list = view->SelectedVar()->Properties();
  // Note gets only a Get, so any entry on it is refused as an access error.
  auto& note = list.Add<TStringProperty>("Note");
  note.Get = [](int32_t) { return std::string("none"); };
  // Selecting away and back reloads the inspector, so Note shows as the eighth row.
  Select("Text");
  Select("Renamed");
  ASSERT_EQ(inspector.Rows().size(), 8u);
  const std::pair<int, const char*> refused[] = {
      {3, "Property Value Error for 'Offset': 'abc' is not a valid float"},
      {7, "Property Access Error for 'Note': no write access function defined"},
      {1, "'12G4' is not a valid address"},
  };
  for (const auto& [row, text] : refused) {
    errors.clear();
    const std::string before = inspector.Rows()[static_cast<size_t>(row)].Value;
    // Row 3 is Offset, 7 is Note and 1 is the address.
    EXPECT_FALSE(view->SetProperty(row, row == 3 ? "abc" : row == 7 ? "new" : "12G4"));
    EXPECT_EQ(errors, std::vector<std::string>{text});
    // After a refusal the row shows its value from before again.
    EXPECT_EQ(inspector.Rows()[static_cast<size_t>(row)].Value, before);
  }

  // A selection that goes leaves the list; one that moves brings the next.
  view->Select(-1);
  // With no selection the status still names the last variable's type.
  EXPECT_EQ(inspector.Status(), "UInt16 Variable");
  Select("Text");
  EXPECT_EQ(inspector.Status(), "String Variable");
  EXPECT_EQ(inspector.Rows().back().Label, "MaxSize");

  // Generated variables keep name, address and scaling.
  Open(*Vars().FindDir("Monitor"));
  Select("ActTick");
  errors.clear();
  EXPECT_TRUE(view->Inspector().Rows()[0].ReadOnly);
  // SetProperty returns true, yet the name of a read-only row stays the same.
  EXPECT_TRUE(view->SetProperty(0, "Other"));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(view->SelectedVar()->Name(), "ActTick") << "a read-only row takes nothing";
}

TEST_F(VariableList, AViewClosedUnderItsTransferLeavesTheServiceWorking) {
  TDirItem& dir = Mine([](TDirItem& d) { NewVar(d, "Tick", "UInt16", "0100", "DEC"); });
  // The provider's client count before a view is opened, to compare with after it is gone.
  const size_t clients = Vars().Provider().Clients().size();
  Open(dir);
  ASSERT_EQ(sim.Control("delay 500 1"), "OK");
  ASSERT_TRUE(view->ReadAll());
  ASSERT_TRUE(PumpUntil([&] { return Vars().Busy(); }, 3000));
  // The view is destroyed while its transfer is still running.
  view.reset();
  ASSERT_TRUE(Settle());
  // Back to the count from before Open: the view left no client behind.
  EXPECT_EQ(Vars().Provider().Clients().size(), clients);
  EXPECT_TRUE(dir.FindVar("Tick")->Has(varflags::kValid)) << "the transfer ended without the view";

  // And one closed while its turn is still queued.
  Open(dir);
  ASSERT_TRUE(view->ReadAll());
  // Destroyed before Settle, so its read never got its turn.
  view.reset();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Vars().Provider().Clients().size(), clients);
  TVarItem* tick = dir.FindVar("Tick");
  // The service still serves a read after both closed views.
  ASSERT_TRUE(Turn([&] { tick->RequestRead(); }));
  EXPECT_TRUE(tick->Has(varflags::kValid));
}

// A logout marks every section deleted and frees it after the update:
// the open view lets go of the section, its rows and its inspector.
TEST_F(VariableList, AServiceStoppedUnderTheViewLeavesItEmptyAndSafe) {
  TDirItem& dir = Mine([](TDirItem& d) { NewVar(d, "Tick", "UInt16", "0100", "DEC"); });
  Open(dir);
  Select("Tick");
  view->EditProperties();
  view->SetCyclic(true);
  int done = 0;
  // done counts calls of the callback given to ShutDownServices.
  Device().ShutDownServices([&](IDevice&) { ++done; });
  ASSERT_TRUE(PumpUntil([&] { return done == 1; }, 8000));
  // A cycle runs with no section left to read.
  Pump(1500);  // a cycle that finds nothing to read
  EXPECT_EQ(view->Section(), nullptr);
  EXPECT_TRUE(view->Rows().empty());
  EXPECT_EQ(view->Inspector().List(), nullptr);
  EXPECT_FALSE(view->ReadAll());
  // Both calls return false without reporting an error.
  EXPECT_FALSE(view->SetProperty(0, "Other"));
  EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace
