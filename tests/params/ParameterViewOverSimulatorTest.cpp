// The parameter view's logic against the simulated drive: the rows of a
// directory under the user's and the developer's rights, editing with
// Enter and Escape, the one-click toggle of a boolean, re-reading what is
// not valid three times before "***", and a tree dropped under the view.
#include <gtest/gtest.h>

#include <optional>

#include "params/ParameterTreePrint.h"
#include "params/ParameterViewModel.h"
#include "tests/params/ParameterSimKit.h"

namespace {

using paramtest::ParameterDrive;

class ParameterView : public ParameterDrive {
 protected:
  std::unique_ptr<TParameterViewModel> Open(const std::string& directory, const std::string& user = "") {
    auto view = std::make_unique<TParameterViewModel>(Params(), P(directory), user, [] { return usMetric; },
                                                      &classes);
    view->OnError = [this](const std::string& text) { errors.push_back(text); };
    EXPECT_TRUE(PumpUntil([&] { return !view->Rows().empty() && view->Requests() == 0; }, 5000));
    return view;
  }
  int RowOf(const TParameterViewModel& view, const std::string& caption) {
    for (size_t i = 0; i < view.Rows().size(); ++i)
      if (view.Rows()[i].Name == caption) return static_cast<int>(i);
    return -1;
  }
  std::vector<std::string> errors;
};

TEST_F(ParameterView, RowsFollowTheRightsOfUserAndDeveloper) {
  ASSERT_EQ(LogIn(), dsStarted);
  auto user = Open("CurrentCtrl");
  std::vector<std::string> names;
  for (const auto& row : user->Rows()) names.push_back(row.Name);
  EXPECT_EQ(std::count(names.begin(), names.end(), "Offset phase U"), 0) << "developers only";
  const TParameterRow& gain = user->Rows()[RowOf(*user, "Proportional gain")];
  EXPECT_EQ(gain.Value, "1200");
  EXPECT_EQ(gain.Min, "0");
  EXPECT_EQ(gain.Max, "32767");
  EXPECT_EQ(gain.UPID, std::to_string(P("CurKp").UPID));
  const TParameterRow& limit = user->Rows()[RowOf(*user, "Current limit")];
  EXPECT_EQ(limit.Value, "9 A");
  EXPECT_EQ(limit.Image, TParameterViewModel::imWhileRunning);

  // The expert settings are a developer's: a user's view of them stays empty.
  auto developer = Open("CurExpert", "developer");
  EXPECT_EQ(developer->UserMask(), 0x30);
  EXPECT_EQ(developer->Rows()[RowOf(*developer, "Decoupling")].Value, "$0001");
  TParameterViewModel userExpert(Params(), P("CurExpert"), "", [] { return usMetric; }, &classes);
  Pump(200);
  EXPECT_TRUE(userExpert.Rows().empty());

  auto motor = Open("MotorData");
  motor->Select(RowOf(*motor, "Pole pairs"));
  EXPECT_TRUE(motor->EditEnabled());
  EXPECT_EQ(motor->Path(), "Path: \\Motor data\\Pole pairs");
}

// A radio directory's view lists its choices under the directory's UPID;
// choosing one writes the directory's word.
TEST_F(ParameterView, RadioChoicesShowTheirDirectorysUpidAndSetItsWord) {
  ASSERT_EQ(LogIn(), dsStarted);
  auto view = Open("MotorType");
  ASSERT_EQ(view->Rows().size(), 2u);
  const std::string upid = std::to_string(P("MotorType").UPID);
  EXPECT_EQ(view->Rows()[0].UPID, upid);
  EXPECT_EQ(view->Rows()[0].Image, TParameterViewModel::imRadioOn);
  EXPECT_EQ(view->Rows()[1].Image, TParameterViewModel::imRadioOff);
  EXPECT_TRUE(view->Activate(1));
  ASSERT_TRUE(PumpUntil([&] { return view->Rows()[1].Image == TParameterViewModel::imRadioOn; }, 5000));
  EXPECT_EQ(P("MotorType").GetValue(), 1);
}

TEST_F(ParameterView, EnterWritesEscapeRestoresAndARefusedTextStaysInTheEditor) {
  ASSERT_EQ(LogIn(), dsStarted);
  auto view = Open("MotorData");
  view->Select(RowOf(*view, "Pole pairs"));
  EXPECT_EQ(view->EditText(), "4");
  EXPECT_TRUE(view->StartEditing('7'));
  EXPECT_EQ(view->EditText(), "7");
  view->Cancel();
  EXPECT_EQ(view->EditText(), "4");

  view->Enter("99");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Value is too big. The maximum is 64 ");
  EXPECT_EQ(view->EditText(), "99") << "the refused text stays to be corrected";
  const size_t before = Sent("89").size();
  view->Enter("7");
  ASSERT_TRUE(PumpUntil([&] { return view->Rows()[view->Selected()].Value == "7"; }, 5000));
  EXPECT_EQ(Sent("89").size(), before + 1);
  EXPECT_EQ(sim.Control("param? 0x1001"), "OK ram=7 rom=7");
  EXPECT_EQ(view->EditText(), "7");
}

TEST_F(ParameterView, ADoubleClickOnABooleanWritesItsNegationOnce) {
  ASSERT_EQ(LogIn(), dsStarted);
  auto view = Open("Encoder");
  const int invert = RowOf(*view, "Invert direction");
  ASSERT_GE(invert, 0);
  EXPECT_EQ(view->Rows()[invert].Value, "Off");
  EXPECT_EQ(view->Rows()[invert].Image, TParameterViewModel::imOff);
  const size_t before = Sent("89").size();
  EXPECT_TRUE(view->Activate(invert));
  ASSERT_TRUE(PumpUntil([&] { return view->Rows()[invert].Value == "On"; }, 5000));
  const auto writes = Sent("89");
  ASSERT_EQ(writes.size(), before + 1);
  EXPECT_EQ(writes.back().substr(writes.back().size() - 5), "01 00");
  EXPECT_FALSE(view->Activate(RowOf(*view, "Interpolation"))) << "other kinds go to the editor";
}

TEST_F(ParameterView, ValuesThatStayNotValidAreReadThreeTimesThenShowStars) {
  ASSERT_EQ(LogIn(), dsStarted);
  bool ended = false;
  // Make one value not valid: its reads fail from here on.
  ASSERT_EQ(sim.Control("fail 0x88 8 100 prefix=88010810"), "OK");  // UPID 0x1008, "Winding inductance"
  StartUpdate({"MotorInductance"}, ended);
  ASSERT_TRUE(PumpUntil([&] { return ended; }, 5000));
  ASSERT_FALSE(P("MotorInductance").IsValid());
  const size_t before = Sent("88").size();
  auto view = Open("MotorData");
  ASSERT_TRUE(PumpUntil([&] { return view->Retries() == TParameterViewModel::kMaxRetries && view->Phase() == 0; }, 5000));
  Pump(200);
  EXPECT_EQ(view->Rows()[RowOf(*view, "Winding inductance")].Value, "***");
  EXPECT_EQ(Sent("88").size(), before + 3) << "three retries, then no more";
}

TEST_F(ParameterView, AViewClosedDuringItsReadLeavesTheServiceWorking) {
  ASSERT_EQ(LogIn(), dsStarted);
  ASSERT_EQ(sim.Control("delay 300 3"), "OK");  // the view's read is on the line when it closes
  bool ended = false;
  StartUpdate({"MotorInductance"}, ended);
  ASSERT_TRUE(PumpUntil([&] { return ended; }, 5000));
  ASSERT_EQ(sim.Control("fail 0x88 8 1 prefix=88010810"), "OK");
  StartUpdate({"MotorInductance"}, ended = false);
  ASSERT_TRUE(PumpUntil([&] { return ended; }, 5000));
  ASSERT_FALSE(P("MotorInductance").IsValid());
  ASSERT_EQ(sim.Control("delay 300 1"), "OK");
  auto view = std::make_unique<TParameterViewModel>(Params(), P("MotorData"), "", [] { return usMetric; }, &classes);
  ASSERT_TRUE(PumpUntil([&] { return view->Phase() == TParameterViewModel::phRead; }, 5000));
  view.reset();
  ASSERT_TRUE(Update({"MotorPolePairs"})) << "the next client gets its turn";
  EXPECT_TRUE(P("MotorPolePairs").IsValid());
}

TEST_F(ParameterView, ALogoutUnderTheViewLeavesItEmptyAndSafe) {
  ASSERT_EQ(LogIn(), dsStarted);
  auto view = Open("MotorData");
  int done = 0;
  Device().ShutDownServices([&](IDevice&) { ++done; });
  ASSERT_TRUE(PumpUntil([&] { return done == 1; }, 8000));
  EXPECT_TRUE(view->Rows().empty());
  EXPECT_EQ(view->Directory(), nullptr);
  view->Select(0);
  view->Enter("5");
  EXPECT_EQ(view->Path(), "");
  Pump(100);
}

}  // namespace

namespace {

// A parameter class saved to a file, compared with the drive after a
// change, and only the differing value written back; a file that is no
// parameter set is refused before anything is written.
TEST_F(ParameterView, ASavedSetIsComparedAndOnlyItsDifferencesAreWritten) {
  ASSERT_EQ(LogIn(), dsStarted);
  auto view = Open("MotorData");
  view->SetStorage(storage.get());
  modtest::ProgramDir out;
  const std::string url = "file://" + out.path + "/motor.set";
  bool saved = false;
  ASSERT_TRUE(view->SaveClass("Motor data", url, [&] { saved = true; }));
  EXPECT_FALSE(view->WriteSet(false, nullptr)) << "one set operation at a time";
  ASSERT_TRUE(PumpUntil([&] { return saved; }, 5000));
  EXPECT_NE(out.Read("motor.set").find("'MotorPolePairs'"), std::string::npos);

  ASSERT_TRUE(Modify({{"MotorPolePairs", "9"}}));
  view->ReadSet(url);
  auto differences = view->Differences();
  ASSERT_EQ(differences.size(), 1u);
  EXPECT_EQ(differences[0].Name, "MotorPolePairs");
  EXPECT_EQ(differences[0].DriveText, "9");
  EXPECT_EQ(differences[0].FileText, "4");
  const size_t before = Sent("89").size();
  bool written = false;
  ASSERT_TRUE(view->WriteSet(true, [&] { written = true; }));
  ASSERT_TRUE(PumpUntil([&] { return written; }, 5000));
  EXPECT_EQ(Sent("89").size(), before + 1) << "only the value that differs";
  EXPECT_EQ(P("MotorPolePairs").GetValue(), 4);

  // A set naming a parameter the drive does not have reports it; a file
  // that is no object text is refused.
  out.Write("other.set", "[D /ParameterTreeData [D /TreeName 'SIMCORE_AX_V1S2' /DataArray [A "
                         "[D /Name 'NoSuchParameter' /Data '1' /Caption 'Gone' ] ] ] ]");
  view->ReadSet("file://" + out.path + "/other.set");
  differences = view->Differences();
  ASSERT_EQ(differences.size(), 1u);
  EXPECT_EQ(differences[0].DriveText, "");
  out.Write("broken.set", "this is not a parameter set");
  EXPECT_NE(modtest::ErrorOf([&] { view->ReadSet("file://" + out.path + "/broken.set"); }), "<no error>");
  EXPECT_TRUE(view->LoadedSet().Items.empty());
}

}  // namespace

namespace {

// The printout from "_ROOT": directories in bold, values with units,
// the radio choice by its child's caption, "not valid" for a value the
// drive does not give, and nothing a user may not read.
TEST_F(ParameterView, ThePrintListsTheTreeWithValuesUnitsAndWhatIsNotValid) {
  ASSERT_EQ(LogIn(), dsStarted);
  ASSERT_EQ(sim.Control("fail 0x88 8 100 prefix=88010810"), "OK");  // "Winding inductance" stays unread
  bool ended = false;
  StartUpdate({"MotorInductance"}, ended);
  ASSERT_TRUE(PumpUntil([&] { return ended; }, 5000));

  TParameterTreePrint print;
  std::optional<TPrintDocument> document;
  ASSERT_TRUE(print.Start(Params(), *Params().Root(), 0x03, usMetric, [&](const TPrintDocument& d) { document = d; }));
  EXPECT_FALSE(print.Start(Params(), *Params().Root(), 0x03, usMetric, nullptr)) << "one print at a time";
  ASSERT_TRUE(PumpUntil([&] { return document.has_value(); }, 10000));
  TFixedTextMeasure measure;
  const std::vector<TPrintedPage> pages = document->Layout(measure);
  ASSERT_GT(pages.size(), 5u);
  std::string text;
  for (const TPrintedPage& page : pages) text += page.PlainText();
  for (const char* line : {"Trivek Dravoneth - Box1\n", "Motor data\n", "Motor type: Rotary\n", "Pole pairs: 4\n",
                           "Rated current: 3 A\n", "Winding inductance: not valid\n", "Encoder type: Incremental\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_EQ(text.find("Decoupling"), std::string::npos) << "a developer's parameter";
  EXPECT_EQ(text.find("\nRotary\n"), std::string::npos) << "radio children print through their directory";
  EXPECT_NE(text.find("Page 1/" + std::to_string(pages.size()) + "\n"), std::string::npos);
  for (const TPrintedText& t : pages[0].Texts) {
    if (t.Text == "Motor data") {
      EXPECT_TRUE(t.Bold);
    }
    if (t.Text == "Pole pairs: 4") {
      EXPECT_EQ(t.X, document->Page.Left + document->Page.IndentStep);
    }
  }
}

}  // namespace

namespace {

// The line goes while the print reads: the print still comes, with what
// was not read as "not valid", and the service has let its client go.
TEST_F(ParameterView, APrintWhoseDriveIsLostStillEndsWithItsDocument) {
  ASSERT_EQ(LogIn(), dsStarted);
  for (TParameter* p : Params().Parameters())
    if (p->UPID >= 0 && !p->Has(paramflags::kFixed) && p->DriveValue() != nullptr) p->Set(paramflags::kValid, false);
  TParameterTreePrint print;
  std::optional<TPrintDocument> document;
  const uint64_t before = Params().TransactionCount();
  ASSERT_TRUE(print.Start(Params(), *Params().Root(), 0x03, usMetric, [&](const TPrintDocument& d) { document = d; }));
  ASSERT_TRUE(PumpUntil([&] { return Params().TransactionCount() > before + 20; }, 5000));
  sim.Control("hangup 60000", 50);
  ASSERT_TRUE(PumpUntil([&] { return document.has_value(); }, 10000));
  EXPECT_EQ(Params().State(), ssError);
  EXPECT_FALSE(print.Running());
  TFixedTextMeasure measure;
  std::string text;
  for (const TPrintedPage& page : document->Layout(measure)) text += page.PlainText();
  EXPECT_NE(text.find(": not valid\n"), std::string::npos);
}

}  // namespace
