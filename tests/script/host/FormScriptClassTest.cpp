// "Form" from scripts: controls by name, values in and out, sizes and
// positions, and the user's clicks and closes reaching a waiting script, all
// through the model, with or without a (fake) window.
#include <gtest/gtest.h>

#include "app/log/DebugManager.h"
#include "script/host/FormScriptClass.h"
#include "tests/script/host/ScriptFormKit.h"

namespace {

// A form of 300 × 200 (width × height) with one control of every kind.
const std::string kForm =
    "/f 'Setup' 300 200 Form def "
    "'lbl' '' 'Speed' 8 8 f.AddLabel "
    "'ed' '' '1500' 8 80 f.AddEdit "
    "'grp' '' 'Mode' 8 40 200 120 f.AddGroup "
    "'r1' 'grp' 'Jog' 1 16 8 f.AddRadio "
    "'r2' 'grp' 'Step' 0 8 40 f.AddRadio "
    "'r3' '' 'Alone' 1 170 8 f.AddRadio "
    "'chk' '' 'Enabled' 1 8 140 f.AddCheck "
    "'cb' '' 40 220 f.AddCombo 'cb' 'slow' f.AddString 'cb' 'fast' f.AddString "
    "'ok' '' 'OK' 1 150 220 f.AddButton "
    "'cancel' '' 'Cancel' 2 180 220 f.AddButton ";

using ScriptForms = ScriptFormTest;

TEST_F(ScriptForms, ValuesGoInAndOutByControlName) {
  const SnippetCase cases[] = {
      {"'lbl' f.GetStrVal 'ed' f.GetStrVal 'ed' f.GetIntVal", "'Speed' '1500' 1500"},
      {"'ed' 'abc' f.SetStrVal 'ed' f.GetStrVal", "'abc'"},
      {"'ed' -7 f.SetIntVal 'ed' f.GetStrVal 'ED' f.GetIntVal", "'-7' -7"},
      {"'lbl' 12 f.SetIntVal 'lbl' f.GetIntVal", "12"},
      {"'ok' f.GetIntVal 'ok' f.GetStrVal 'cancel' f.GetIntVal", "1 'OK' 2"},
      {"'ok' 'Apply' f.SetStrVal 'ok' f.GetStrVal", "'Apply'"},
      {"'chk' f.GetIntVal 'chk' 0 f.SetIntVal 'chk' f.GetIntVal 'chk' f.GetStrVal", "1 0 ''"},
      // Radio buttons exclude each other within their parent only.
      {"'r1' f.GetIntVal 'r2' f.GetIntVal 'r3' f.GetIntVal", "1 0 1"},
      {"'r2' 5 f.SetIntVal 'r1' f.GetIntVal 'r2' f.GetIntVal 'r3' f.GetIntVal", "0 1 1"},
      {"'cb' f.GetIntVal 'cb' f.GetStrVal", "-1 ''"},
      {"'cb' 'fast' f.SetStrVal 'cb' f.GetIntVal 'cb' f.GetStrVal", "1 'fast'"},
      {"'cb' 'fast' f.SetStrVal 'cb' 'medium' f.SetStrVal 'cb' f.GetIntVal", "-1"},
      {"'cb' 0 f.SetIntVal 'cb' f.GetStrVal", "'slow'"},
      {"'nothing' f.GetIntVal 'nothing' f.GetStrVal 'grp' f.GetIntVal", "-1 '' -1"},
      {"'LastButton' f.GetIntVal 'LastButton' f.GetStrVal", "0 ''"},
      {"'nothing' 'x' f.SetStrVal 'nothing' 3 f.SetIntVal", ""},
      {"f.Execute", "2"},
      {"f.WaitButton 'LastButton' f.GetIntVal", "0"},
      {"'ed' 0 f.Enable 'ed' 0 f.Visible 'ed' f.GetStrVal", "'1500'"},
      {"'DIALOG' f.SetBorderStyle 'round' f.SetBorderStyle f.Show f.Hide", ""},
  };
  for (const SnippetCase& c : cases) EXPECT_EQ(Run(kForm + c.script), c.expected) << c.script;
}

TEST_F(ScriptForms, BadOperandsAreRefusedWithWhatWentWrong) {
  const SnippetCase cases[] = {
      {"'ed' '' '' 0 0 f.AddEdit", "!TFormScriptClass.AddEdit: control with name 'ed' already exists"},
      {"'OK' '' 'x' 0 0 0 f.AddButton", "!TFormScriptClass.AddButton: control with name 'OK' already exists"},
      {"'ed' 'x' f.SetStrVal 'ed' f.GetIntVal", "!TFormScriptClass.GetIntVal: 'x' is not a valid integer value"},
      {"'nothing' 1 f.Enable", "!TFormScriptClass.Enable: control with name 'nothing' not found"},
      {"'nothing' 1 f.Visible", "!TFormScriptClass.Visible: control with name 'nothing' not found"},
      {"'ed' 'x' f.AddString", "!TFormScriptClass.AddString: control with name 'ed' is not a combo box"},
      {"'cb' 2 f.SetIntVal", "!TFormScriptClass.SetIntVal: index 2 out of range for 'cb'"},
      {"10 -1 f.SetSize", "!TFormScriptClass.SetSize: invalid size -1 x 10"},
      {"-5 10 f.SetEditSize", "!TFormScriptClass.SetEditSize: invalid size 10 x -5"},
      {"'e' '' 'x' '0' 0 f.AddEdit",
       "!TContextInterfaceImplementation.PopInteger: invalid typecast (TSLString is not a TSLLongint)"},
  };
  for (const SnippetCase& c : cases) EXPECT_EQ(Run(kForm + c.script), c.expected) << c.script;
  EXPECT_EQ(Run("'x' 10 -1 Form"), "!TFormScriptClass.Create: invalid size -1 x 10");
}

// The getters push what the setters take from the other end of the stack:
// reading and writing back swaps the two values.
TEST_F(ScriptForms, SizeAndPositionGettersAndSettersDoNotMirrorEachOther) {
  const SnippetCase cases[] = {
      {"f.GetSize", "200 300"},
      {"f.GetSize f.SetSize f.GetSize", "300 200"},
      {"250 400 f.SetSize f.GetSize", "400 250"},
      // Centred on the nominal screen of 1024 × 768 until a window places it.
      {"f.GetPosition", "284 362"},
      {"f.GetPosition f.SetPosition f.GetPosition", "362 284"},
      {"20 10 f.SetPosition f.GetPosition", "10 20"},
      // Still centred when sized before it was shown or placed; not after.
      {"500 368 f.SetSize f.GetPosition", "200 262"},
      {"0 0 f.SetPosition 500 368 f.SetSize f.GetPosition", "0 0"},
      {"f.Show 500 368 f.SetSize f.GetPosition", "284 362"},
  };
  for (const SnippetCase& c : cases) EXPECT_EQ(Run("/f 'Setup' 300 200 Form def " + std::string(c.script)), c.expected) << c.script;
}

TEST_F(ScriptForms, ControlsGetTheDefaultSizesAndSitInTheirGroup) {
  Watch();
  EXPECT_EQ(Run(kForm + "200 30 f.SetEditSize 'ed2' 'grp' '' 60 8 f.AddEdit "
                        "'b2' 'ed' 'x' 0 0 0 f.AddButton 'Caption' '' 'lbl' 0 0 f.AddLabel "
                        "'Caption' 'Tuning' f.SetStrVal 'Caption' f.GetStrVal"),
            "'lbl'");
  ASSERT_EQ(forms_.size(), 1u);
  const TScriptForm& form = *forms_[0];
  EXPECT_EQ(form.Caption(), "Tuning") << "\"Caption\" names the window even when a control has that name";
  struct Expected {
    const char* name;
    int64_t width, height;
    std::optional<size_t> parent;
  };
  const size_t group = *form.IndexOf("grp");
  const Expected expected[] = {
      {"ed", 121, 21, std::nullopt},  {"cancel", 75, 25, std::nullopt}, {"chk", 97, 17, std::nullopt},
      {"r1", 113, 17, group},         {"cb", 145, 21, std::nullopt},    {"grp", 200, 120, std::nullopt},
      {"ed2", 200, 30, group},        {"b2", 75, 25, std::nullopt},     {"lbl", 0, 0, std::nullopt},
  };
  for (const Expected& e : expected) {
    const TFormControl* control = form.Find(e.name);
    ASSERT_NE(control, nullptr) << e.name;
    EXPECT_EQ(control->width, e.width) << e.name;
    EXPECT_EQ(control->height, e.height) << e.name;
    EXPECT_EQ(control->parent, e.parent) << e.name << ": a parent that is no group is the window";
  }
  const TFormControl& radio = *form.Find("r2");
  EXPECT_EQ(radio.top, 40);
  EXPECT_EQ(radio.left, 8);
  EXPECT_EQ(radio.text, "Step");
}

TEST_F(ScriptForms, LatinOneTextComesBackByteForByte) {
  EXPECT_EQ(Run("/f '\xC4nderung' 300 200 Form def 'e' '' '\xB5m/s \xB0" "C' 0 0 f.AddEdit 'e' f.GetStrVal"),
            "'\xB5m/s \xB0" "C'");
}

// Execute answers the modal result of the button that ended the run; a
// close, or a button without a modal result, does not end it that way.
TEST_F(ScriptForms, ExecuteAnswersThePressedButtonsModalResult) {
  Watch();
  const std::string script = kForm + "f.Execute 'LastButton' f.GetStrVal";
  duringModal_ = [](TScriptForm& form) { form.UserClick("ok"); };
  EXPECT_EQ(Run(script), "1 'ok'");
  duringModal_ = [](TScriptForm& form) { form.UserClick("Cancel"); };
  EXPECT_EQ(Run(script), "2 'cancel'");
  duringModal_ = [](TScriptForm& form) { form.UserClose(); };
  EXPECT_EQ(Run(script), "2 ''");
  duringModal_ = nullptr;
  calls_.clear();
  // Shown without Execute, a modal result closes nothing.
  TScriptTask& task = NewTask(kForm + "f.Show f.WaitButton 'LastButton' f.GetIntVal");
  task.Start();
  ASSERT_TRUE(StepUntil([&] { return forms_.size() == 4 && forms_[3]->Shown(); }));
  StepFor(10);
  forms_[3]->UserClick("ok");
  ASSERT_TRUE(StepUntil([&] { return !task.IsRunning(); }));
  EXPECT_EQ(StackOf(task), "1");
  EXPECT_TRUE(forms_[3]->Shown());
  EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "end modal 1"), 0);
}

// A click or a close ends the wait; the form's events, recorded meanwhile,
// are played back in order through the registered procedure.
TEST_F(ScriptForms, WaitButtonContinuesOnClickAndCloseWithTheEventsRecorded) {
  Watch();
  const std::string script =
      kForm +
      "/Seen 0 carr def /OnEvent [B Seen exch add ] def "
      "/d EventDispatcher def /OnEvent d.RegisterEventProcedure f.SetOnFormEvent d.StartRecording "
      "f.WaitButton d.StopRecording 'LastButton' f.GetStrVal d.Play Seen";
  TScriptTask& clicked = NewTask(script);
  clicked.Start();
  ASSERT_TRUE(StepUntil([&] { return forms_.size() == 1 && forms_[0]->Shown(); }));
  StepFor(10);
  EXPECT_TRUE(clicked.IsRunning()) << "waits for the user";
  forms_[0]->UserFormClick();
  forms_[0]->UserDeactivate();
  StepFor(10);
  EXPECT_TRUE(clicked.IsRunning()) << "only a click on a button or a close ends the wait";
  forms_[0]->UserClick("cancel");
  ASSERT_TRUE(StepUntil([&] { return !clicked.IsRunning(); }));
  EXPECT_FALSE(clicked.Failed) << clicked.GetErrorMessage();
  EXPECT_EQ(StackOf(clicked),
            "'cancel' [A [D /Event 'FormClick' ] [D /Event 'FormDeactivate' ] "
            "[D /Event 'ButtonClick' /ModalResult 2 /Name 'cancel' ] ]");

  TScriptTask& closed = NewTask(script);
  closed.Start();
  ASSERT_TRUE(StepUntil([&] { return forms_.size() == 2 && forms_[1]->Shown(); }));
  StepFor(10);
  forms_[1]->UserClose();
  ASSERT_TRUE(StepUntil([&] { return !closed.IsRunning(); }));
  EXPECT_EQ(StackOf(closed), "'' [A [D /Event 'FormClose' ] ]");
  EXPECT_FALSE(forms_[1]->Shown());
}

// Without a window nobody can click: the wait ends at once as a close.
TEST_F(ScriptForms, WithoutAWindowWaitButtonEndsAsAClose) {
  EXPECT_EQ(Run(kForm + "/Seen 0 carr def /OnEvent [B Seen exch add ] def "
                        "/d EventDispatcher def /OnEvent d.RegisterEventProcedure f.SetOnFormEvent "
                        "d.StartRecording f.WaitButton d.StopRecording d.Play Seen"),
            "[A [D /Event 'FormClose' ] ]");
}

// An event to an ID nobody registered is logged; the click still counts.
TEST_F(ScriptForms, ClickWithAnUnknownEventIdStillEndsTheWait) {
  // The program's debug log for this test only.
  struct Log : IDebugSink {
    Log() {
      debug.SetOutputMemo(this);
      SetProgramDebugManager(&debug);
    }
    ~Log() override { SetProgramDebugManager(nullptr); }
    void AppendLine(std::string_view line) override { lines.emplace_back(line); }
    void Clear() override { lines.clear(); }
    TDebugManager debug;
    std::vector<std::string> lines;
  } log;
  Watch();
  TScriptTask& task = NewTask(kForm + "7 f.SetOnFormEvent f.WaitButton 'LastButton' f.GetStrVal");
  task.Start();
  ASSERT_TRUE(StepUntil([&] { return forms_.size() == 1 && forms_[0]->Shown(); }));
  StepFor(10);
  forms_[0]->UserClick("ok");
  ASSERT_TRUE(StepUntil([&] { return !task.IsRunning(); }));
  EXPECT_FALSE(task.Failed) << task.GetErrorMessage();
  EXPECT_EQ(StackOf(task), "'ok'");
  EXPECT_EQ(log.lines, std::vector<std::string>{"[0002] ***ERROR: Invalid event id: 7"});
}

// Aborted while it waits: the run's task frees itself as the program's
// tasks do, and the window goes with it.
TEST_F(ScriptForms, AbortWhileWaitingLeavesNoWindowAndNoTaskBehind) {
  Watch();
  TScriptTask& task = NewTask("/f 'x' 100 100 Form def f.WaitButton");
  Forget(&task);
  task.SetAutoFree(true);
  task.Start();
  ASSERT_TRUE(StepUntil([&] { return forms_.size() == 1 && forms_[0]->Shown(); }));
  StepFor(10);
  task.Abort();
  ASSERT_TRUE(StepUntil([&] { return tasks_->RunningCount() == 0; }));
  ScriptTest::manager_.DrainPool();
  EXPECT_EQ(tasks_->Count(), 0);
  EXPECT_EQ(calls_.back(), "dispose");
}

}  // namespace
