// The variable service against the simulated drive of the shipped data:
// sections generated from the parameters, one batched transfer per update
// with writes before reads, faults in a batch and a lost line, and the
// configuration's "Variables" items.
#include <gtest/gtest.h>

#include "devices/ExecuteControl.h"
#include "devices/modules/DataInterface.h"
#include "params/Parameter.h"
#include "script/ObjectText.h"
#include "script/SLArray.h"
#include "script/SLDictionary.h"
#include "tests/variables/VariableSimKit.h"
#include "devices/modules/ModuleService.h"
#include "tests/ErrorOf.h"
#include "variables/IntVarItems.h"
#include "variables/StringVarItem.h"
#include "variables/VariableDataInterface.h"

namespace {

using vartest::NewVar;
using vartest::VariableDrive;

TEST_F(VariableDrive, SectionsComeFromTheOsciVarParametersOfEachClassDirectory) {
  // LogIn must return dsStarted; on failure the first shown message is printed.
  ASSERT_EQ(LogIn(), dsStarted) << (shown.empty() ? "" : shown.front());
  ASSERT_TRUE(Settle());
  TVariableService& vars = Vars();
  EXPECT_EQ(vars.State(), ssStarted);

  // Every OsciVar value parameter a user may see, in tree order, in the
  // section of its nearest class directory.
  const uint32_t osciVar = Params().GetAppFlag("OsciVar");
  ASSERT_NE(osciVar, 0u);
  std::vector<std::pair<std::string, std::string>> expected;  // section, name
  for (TParameter* p : Params().Parameters())
    if (p->HasAppFlags(osciVar) && !p->IsDirectory() && p->DriveValue() != nullptr && (p->Permission & 3) != 0 &&
        p->FindClassDir() != nullptr)
      expected.emplace_back(p->FindClassDir()->Caption, p->Name);
  // More than ten entries keeps an empty or near-empty match from passing trivially.
  ASSERT_GT(expected.size(), 10u);
  std::vector<std::pair<std::string, std::string>> generated;
  for (int d = 0; d < vars.DirCount(); ++d) {
    TDirItem& dir = vars.GetDirItem(d);
    // Every generated section carries both flags, which is why none of them reach the saved
    // configuration.
    EXPECT_TRUE(dir.Has(dirflags::kFromParameters) && dir.Has(dirflags::kNotSaved)) << dir.Name();
    for (int v = 0; v < dir.VarCount(); ++v) {
      generated.emplace_back(dir.Name(), dir.GetVarName(v));
      EXPECT_FALSE(dir.GetVarItem(v).UserDefined());
    }
  }
  // Both lists are sorted, so the comparison ignores order within and across sections.
  std::sort(expected.begin(), expected.end());
  std::sort(generated.begin(), generated.end());
  EXPECT_EQ(generated, expected);

  // A generated variable carries its parameter's address, bit, mode and unit.
  TVarItem* tick = nullptr;
  TVarItem* input = nullptr;
  for (int d = 0; d < vars.DirCount(); ++d) {
    // Takes the first match in section order.
    if (!tick) tick = vars.GetDirItem(d).FindVar("ActTick");
    if (!input) input = vars.GetDirItem(d).FindVar("DI3State");
  }
  ASSERT_NE(tick, nullptr);
  EXPECT_EQ(tick->AddressText(), "0100");
  EXPECT_EQ(tick->TypeName(), "UInt16");
  // Generated variables get 0x11, the mask the model tests give a generated SInt16.
  EXPECT_EQ(tick->AccessMask, 0x11);
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->TypeName(), "Bool16");
  // DI3State's address text ends in bit 2.
  EXPECT_EQ(input->AddressText().substr(input->AddressText().size() - 2), ".2");
  // The service's item has one child per section.
  EXPECT_EQ(vars.Item()->ChildCount(), vars.DirCount());
  EXPECT_EQ(vars.DataInterface().ItemCount(), 0) << "generated sections are never saved";
}

TEST_F(VariableDrive, OneUpdateSendsOneBatchWritesFirstAndTakesResultsInOrder) {
  ASSERT_EQ(LogIn(), dsStarted);
  ASSERT_TRUE(Settle());
  TDirItem& dir = UserSection("Mine");
  TVarItem *word = nullptr, *bit = nullptr, *text = nullptr, *real = nullptr, *wide = nullptr, *tick = nullptr;
  ASSERT_TRUE(Turn([&] {
    // Six variables of different classes; Text and Tick are only read, and the others are written
    // and read in the same turn.
    word = &NewVar(dir, "Word", "UInt16", "1000", "HEX");
    bit = &NewVar(dir, "Bit", "Bool16", "0000:1002.A");
    text = &NewVar(dir, "Text", "String", "1010");
    real = &NewVar(dir, "Real", "Float32", "0000:1020", "SCALED");
    wide = &NewVar(dir, "Wide", "SInt48", "1030", "DEC");
    tick = &NewVar(dir, "Tick", "UInt16", "0100", "DEC");
  }));
  // Both the count and the simulator's statistics start here, so only this turn's traffic is
  // checked.
  const uint64_t before = Vars().TransferCount();
  sim.Control("stats-reset");
  ASSERT_TRUE(Turn([&] {
    word->SetDispStr("$1234");
    bit->SetDispStr("TRUE");
    real->SetDispStr("-0.75");
    wide->SetDispStr("-140737488355328");
    for (TVarItem* v : {word, bit, real, wide}) v->RequestWrite();
    for (TVarItem* v : {word, bit, text, real, wide, tick}) v->RequestRead();
  }));
  EXPECT_EQ(Vars().TransferCount(), before + 1) << "one transfer for the whole update";
  // Peeks show bytes low first, as in the variable tests: $1234 as 3412, TRUE at bit 10 as 0004,
  // and −0.75 as the word 0x80FFC000.
  EXPECT_EQ(sim.Control("peek 0x1000 2"), "OK 3412");
  EXPECT_EQ(sim.Control("peek 0x1002 2"), "OK 0004");
  EXPECT_EQ(sim.Control("peek 0x1020 4"), "OK 00C0FF80");
  EXPECT_EQ(sim.Control("peek 0x1030 6"), "OK 000000000080");
  // The frames in order: each write before its read, the bit with 0x13.
  std::vector<std::string> commands;
  // Keeps only the command byte of received frames that start with 30, 31 or 13; the last ten are
  // this turn's four writes and six reads.
  for (const std::string& rx : sim.LogData("RX"))
    if (rx.rfind("30", 0) == 0 || rx.rfind("31", 0) == 0 || rx.rfind("13", 0) == 0) commands.push_back(rx.substr(0, 2));
  ASSERT_GE(commands.size(), 10u);
  const std::vector<std::string> last(commands.end() - 10, commands.end());
  // In variable order: Word 31 then 30, Bit 13 then 30, Text 30, Real 31 then 30, Wide 31 then 30,
  // Tick 30; so 30 reads, 31 writes a word and 13 writes a bit, each write just before its own
  // variable's read.
  EXPECT_EQ(last, (std::vector<std::string>{"31", "30", "13", "30", "30", "31", "30", "31", "30", "30"}));
  for (TVarItem* v : {word, bit, text, real, wide, tick}) EXPECT_TRUE(v->Has(varflags::kValid)) << v->Name();
  EXPECT_EQ(word->GetDispStr(), "$1234");
  EXPECT_EQ(bit->GetDispStr(), "TRUE");
  EXPECT_EQ(real->GetDispStr(), "-0.75");
  EXPECT_EQ(wide->GetDispStr(), "-140737488355328");
  EXPECT_EQ(text->GetDispStr(), "");

  // The live tick moves between two reads.
  const std::string first = tick->GetDispStr();
  // Lets simulated time pass so the tick at 0x0100 advances before the second read.
  Pump(30);
  ASSERT_TRUE(Turn([&] { tick->RequestRead(); }));
  EXPECT_NE(tick->GetDispStr(), first);
}

TEST_F(VariableDrive, AFaultInABatchLeavesThatVariableInvalidAndTheNextBatchWorks) {
  ASSERT_EQ(LogIn(), dsStarted);
  ASSERT_TRUE(Settle());
  TDirItem& dir = UserSection("Faults");
  TVarItem *a = nullptr, *b = nullptr;
  ASSERT_TRUE(Turn([&] {
    a = &NewVar(dir, "A", "UInt16", "1000");
    b = &NewVar(dir, "B", "UInt16", "1000");
  }));
  // A refused request: that variable is not valid, the other one is.
  EXPECT_EQ(sim.Control("fail 0x30 0x04 1"), "OK");
  ASSERT_TRUE(Turn([&] {
    a->RequestRead();
    b->RequestRead();
  }));
  EXPECT_FALSE(a->Has(varflags::kValid));
  // Both variables share address 0x1000, which the simulator reads as 0xBEEF.
  EXPECT_EQ(b->GetDispStr(), "$BEEF");
  // An answer with a byte too many: the variable's bytes are taken.
  EXPECT_EQ(sim.Control("long 1"), "OK");
  ASSERT_TRUE(Turn([&] {
    a->RequestRead();
    b->RequestRead();
  }));
  EXPECT_EQ(a->GetDispStr(), "$BEEF");
  EXPECT_EQ(b->GetDispStr(), "$BEEF");
  // And the next batch goes as usual.
  ASSERT_TRUE(Turn([&] { a->RequestRead(); }));
  EXPECT_TRUE(a->Has(varflags::kValid));
  // After the faults the service is idle and keeps no transfer error.
  EXPECT_FALSE(Vars().Busy());
  EXPECT_TRUE(Vars().TransferError().empty());
}

TEST_F(VariableDrive, TheLockRefusesChangesWhileATransferRuns) {
  ASSERT_EQ(LogIn(), dsStarted);
  ASSERT_TRUE(Settle());
  TDirItem& dir = UserSection("Lock");
  TVarItem* a = nullptr;
  ASSERT_TRUE(Turn([&] { a = &NewVar(dir, "A", "UInt16", "1000"); }));
  // Holds the next answer 300 ms, so the transfer is still running for the checks below.
  EXPECT_EQ(sim.Control("delay 300 1"), "OK");
  Turn([&] { a->RequestRead(); }, 100);  // comes back before the late answer
  // Waits until the service reports the transfer in flight.
  ASSERT_TRUE(PumpUntil([&] { return Vars().Busy(); }, 2000));
  // While busy, a new BeginUpdate, a request and an unmatched EndOfUpdate are each refused with
  // their own message.
  EXPECT_EQ(testkit::ErrorOf([&] { Vars().BeginUpdate(); }), "TVariableService.BeginUpdate: previous update not completed");
  EXPECT_EQ(testkit::ErrorOf([&] { a->RequestRead(); }), "internal error");
  EXPECT_EQ(testkit::ErrorOf([&] { Vars().EndOfUpdate(); }), "TVariableService.EndOfUpdate: missing previous BeginUpdate");
  // Settling lets the delayed answer arrive, after which A is valid.
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(a->Has(varflags::kValid));
}

TEST_F(VariableDrive, ALostLineIsToldOnceAndReadingResumesWhenItIsBack) {
  ASSERT_EQ(LogIn(), dsStarted);
  ASSERT_TRUE(Settle());
  TVarItem* tick = nullptr;
  TDirItem* line = &UserSection("Line");
  ASSERT_TRUE(Turn([&] { tick = &NewVar(*line, "Tick", "UInt16", "0100", "DEC"); }));
  // The sections other than the user's, kept to compare after the new login.
  const int generated = Vars().DirCount() - 1;
  sim.Control("hangup 1000", 50);  // the line comes back a second later, the program's port does not
  for (int i = 0; i < 4; ++i) {
    // Each of four turns must end within 15 s although the line is down, and each leaves Tick
    // invalid.
    ASSERT_TRUE(PumpUntil([&] { return Turn([&] { tick->RequestRead(); }, 15000); }, 15000));
    EXPECT_FALSE(tick->Has(varflags::kValid));
  }
  // The lost line is counted once across the four failed turns.
  EXPECT_EQ(Vars().TransferErrorCount(), 1u) << Vars().TransferError();
  EXPECT_FALSE(Vars().TransferError().empty());

  // Logged in again over the line that is back: reading works, no error.
  Pump(1200);
  ASSERT_EQ(LogInAgain(), dsStarted);
  ASSERT_TRUE(Settle());
  // User sections do not survive the new login, so Line is created again below.
  EXPECT_EQ(Vars().DirCount(), generated) << "the new tree's sections, without the user's";
  line = &UserSection("Line");
  ASSERT_TRUE(Turn([&] { tick = &NewVar(*line, "Tick", "UInt16", "0100", "DEC"); }));
  ASSERT_TRUE(Turn([&] { tick->RequestRead(); }));
  EXPECT_TRUE(tick->Has(varflags::kValid));
  EXPECT_TRUE(Vars().TransferError().empty());
}

TEST_F(VariableDrive, ALogoutDuringATransferDropsItsAnswer) {
  ASSERT_EQ(LogIn(), dsStarted);
  ASSERT_TRUE(Settle());
  TDirItem& dir = UserSection("Away");
  TVarItem* a = nullptr;
  ASSERT_TRUE(Turn([&] { a = &NewVar(dir, "A", "UInt16", "1000"); }));
  EXPECT_EQ(sim.Control("delay 500 1"), "OK");
  Turn([&] { a->RequestRead(); }, 100);  // comes back before the late answer
  ASSERT_TRUE(PumpUntil([&] { return Vars().Busy(); }, 2000));
  // The callback counts how many times shutdown reports completion.
  int done = 0;
  Device().ShutDownServices([&](IDevice&) { ++done; });
  ASSERT_TRUE(PumpUntil([&] { return done == 1; }, 8000));
  // The service has stopped and dropped its busy state before the late answer arrives.
  EXPECT_EQ(Vars().State(), ssStopped);
  EXPECT_FALSE(Vars().Busy());
  Pump(800);  // the late answer comes and goes
  ASSERT_TRUE(Settle());
  // Logout removes every section and the service item.
  EXPECT_EQ(Vars().DirCount(), 0) << "every section went with the logout";
  EXPECT_EQ(Vars().Item(), nullptr);
}

// --- The configuration.

TEST_F(VariableDrive, UserSectionsSurviveASaveAndLoadExactly) {
  ASSERT_EQ(LogIn(), dsStarted);
  ASSERT_TRUE(Settle());
  TDirItem& dir = UserSection("Saved");
  ASSERT_TRUE(Turn([&] {
    // Four user variables of different classes, with address, size, mode, scale and unit set.
    TVarItem& text = NewVar(dir, "Name", "String", "1040");
    dynamic_cast<TStringVarItem&>(text).SetMaxSize(12);
    text.SetDispStr("hello");
    NewVar(dir, "Flag", "Bool16", "0001:2345.F").SetDispStr("TRUE");
    TVarItem& real = NewVar(dir, "Real", "Float32", "1050", "SCALED");
    real.SetDispStr("1.5");
    TVarItem& scaled = NewVar(dir, "Speed", "SInt32", "1060", "SCALED");
    scaled.Scale = 0.5;
    scaled.Offset = 10;
    scaled.UnitStr = "rpm";
    scaled.SetDispStr("-90");
  }));
  // Generated sections are not offered; the user's is.
  TModuleService& modules = dynamic_cast<TModuleService&>(Device().GetService("ModuleService"));
  // Saving goes to a file in a temporary program directory.
  modtest::ProgramDir out;
  modules.FileName = out.path + "/drive.tvc";
  // Record texts of the live entries of Saved, in order, as the reference for after the reload.
  const auto records = [&] {
    std::vector<std::string> texts;
    TDirItem* saved = Vars().FindDir("Saved");
    for (int i = 0; saved != nullptr && i < saved->VarCount(); ++i)
      if (!saved->GetVarItem(i).Has(varflags::kDeleted))
        texts.push_back(TSLObjectText().ObjectToText(saved->GetVarItem(i).SaveToRecord().get()));
    return texts;
  };
  const std::vector<std::string> before = records();
  ASSERT_EQ(before.size(), 4u);
  modules.SaveAll();
  ASSERT_TRUE(PumpUntil([&] { return modules.Operation() == TModuleService::opNone; }, 20000));
  const std::string file = out.Read("drive.tvc");
  EXPECT_NE(file.find("'Saved'"), std::string::npos);
  // ActTick's caption belongs to a generated section; its absence shows those are skipped.
  EXPECT_EQ(file.find("/Caption 'ActTick'"), std::string::npos) << "generated sections are never saved";

  // Changed, then loaded back: the section is replaced by the saved one.
  ASSERT_TRUE(Turn([&] {
    // Deleting one entry and adding Extra changes the section, so the reload has to replace it.
    dir.GetVarItem(0).MarkDeleted();
    NewVar(dir, "Extra", "UInt16", "1070");
  }));
  ASSERT_EQ(sim.Control("option pending.89=0"), "OK");
  modules.LoadAll();
  ASSERT_TRUE(PumpUntil([&] { return modules.Operation() == TModuleService::opNone; }, 30000));
  ASSERT_TRUE(Settle());
  // The reloaded records match the saved ones exactly, order included.
  EXPECT_EQ(records(), before);
  // No message was shown during the save or the load.
  EXPECT_TRUE(shown.empty()) << shown.front();
}

// Damaged records are told one by one; the others come back.
TEST_F(VariableDrive, DamagedRecordsAreReportedAndTheRestRestored) {
  ASSERT_EQ(LogIn(), dsStarted);
  ASSERT_TRUE(Settle());
  // Seven entries: Good restores; Short holds one data byte for a four-byte UInt32, Odd names an
  // unknown class, the next has no name, and a plain string follows; Flag has no VarType yet reads
  // as a boolean, and Text brings its MaxSize.
  TSLRef<TSLObject> items(TSLObjectText().TextToObject(
      "[A [D /Name 'Good' /VarType 'UInt16' /Address '1000' /Caption 'Good' /Data '@00@01' /DisplayMode 'DEC' ] "
      "[D /Name 'Short' /VarType 'UInt32' /Address '1004' /Caption 'Short' /Data '@01' ] "
      "[D /Name 'Odd' /VarType 'Quad' /Address '1008' /Caption 'Odd' ] "
      "[D /VarType 'UInt16' /Address '100A' /Caption 'Nameless' ] "
      "'not a record' "
      "[D /Name 'Flag' /Address '100C.3' /Caption 'Flag' /Data '@08@00' ] "
      "[D /Name 'Text' /MaxSize 3 /Address '1010' /Caption 'Text' /Data 'abc' ] ]"));
  ASSERT_NE(items.get(), nullptr);
  // The items go in as a "Variables" data item named Restored, the form the configuration uses.
  TDataItem item(new TSLDictionary(false));
  item.SetType("Variables");
  item.SetName("Restored");
  item.Dict()->SetObjWithName("Items", items.get());
  TExecuteControl control;
  control.Operation = doSetItemData;
  control.Item = &item;
  bool ended = false;
  // Execute hands the item to the service's data interface, and OnIdle marks the end of the
  // operation.
  control.OnExecute = [&](TExecuteControl& c, void*) { Vars().DataInterface().Execute(c); };
  control.OnIdle = [&](TExecuteControl&, void*) { ended = true; };
  control.Execute();
  ASSERT_TRUE(PumpUntil([&] { return ended; }, 5000));
  ASSERT_TRUE(Settle());
  TDirItem& dir = Section("Restored");
  std::vector<std::string> names;
  for (int i = 0; i < dir.VarCount(); ++i) names.push_back(dir.GetVarName(i));
  // Only the three usable entries come back, in record order.
  EXPECT_EQ(names, (std::vector<std::string>{"Good", "Flag", "Text"}));
  // @00@01 is bytes 00 01, which low byte first is 0x0100 = 256.
  EXPECT_EQ(dir.FindVar("Good")->DataToDispStr(dir.FindVar("Good")->Data()), "256");
  // @08@00 is 0x0008, bit 3 set as the address 100C.3 asks, so TRUE.
  EXPECT_EQ(dir.FindVar("Flag")->DataToDispStr(dir.FindVar("Flag")->Data()), "TRUE");
  EXPECT_EQ(dir.FindVar("Text")->DataToDispStr(dir.FindVar("Text")->Data()), "abc");
  // Items are counted from 0 (Good): 1 is Short, 2 is Odd, 3 is the nameless one and 4 is the
  // string.
  for (const char* told : {"item 1: internal error: data size error", "item 2: TVariableManager.GetVariableClass",
                           "item 3:", "item 4 is not a dictionary"})
    EXPECT_TRUE(sink.Has(told)) << told;
}

}  // namespace
