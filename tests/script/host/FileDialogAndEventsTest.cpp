// "FileDialog" and "EventDispatcher" from scripts: what a dialog is asked
// and what it answers, with the windowed program's dialog or from the
// environment; events recorded, refused and played back in order.
#include <gtest/gtest.h>

#include <cstdlib>

#include "script/host/FileDialogScriptClass.h"
#include "tests/script/host/ScriptFormKit.h"

namespace {

// The runner and the choice variable are process-wide, so TearDown resets both and no test
// inherits another's answers.
class FileDialogs : public ScriptFormTest {
 protected:
  void TearDown() override {
    TFileDialogInstance::SetRunner(nullptr);
    unsetenv(TFileDialogInstance::kChoiceVariable);
    ScriptFormTest::TearDown();
  }
};

TEST_F(FileDialogs, TheDialogIsAskedWhatTheScriptSetUp) {
  std::vector<TFileDialogRequest> asked;
  // The runner receives a copy of each request. It puts a chosen name into the request and
  // confirms only the first time.
  TFileDialogInstance::SetRunner([&](TFileDialogRequest& request) {
    asked.push_back(request);
    request.fileName = "/tmp/chosen.txt";
    return asked.size() == 1;  // confirmed once, then cancelled
  });
  // Type 1 is a save dialog and type 0 an open dialog. The trailing d.Clear does not take away the
  // name, filters, extension or title, because the first request still carries them.
  const std::string setup =
      "/d 1 FileDialog def 'old.txt' d.SetFileName '*.txt' 'Text' d.AddFilter '*.*' 'All' d.AddFilter "
      "'txt' d.SetDefExt 'Save log' d.SetTitle d.Clear ";
  // Execute leaves 1 on the stack when confirmed and 0 when cancelled. After the confirmed run,
  // the dialog keeps the name the runner set.
  EXPECT_EQ(Run(setup + "d.Execute d.GetFileName d.Execute d.GetFileName"), "1 '/tmp/chosen.txt' 0 '/tmp/chosen.txt'");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_TRUE(asked[0].save);
  EXPECT_EQ(asked[0].fileName, "old.txt");
  // Filters reach the dialog as description and pattern pairs, joined by "|" in the order they
  // were added.
  EXPECT_EQ(asked[0].filter, "Text|*.txt|All|*.*");
  EXPECT_EQ(asked[0].defaultExt, "txt");
  EXPECT_EQ(asked[0].title, "Save log");
  EXPECT_EQ(asked[1].fileName, "/tmp/chosen.txt");
  // The runner writes a name into this third request but returns false, so the name the script set
  // stays.
  EXPECT_EQ(Run("/d 0 FileDialog def 'a' d.SetFileName d.Execute d.GetFileName"), "0 'a'")
      << "a cancelled dialog leaves the name as it was";
  EXPECT_FALSE(asked[2].save);
}

// Without windows the environment answers, or nobody confirms.
TEST_F(FileDialogs, WithoutWindowsTheEnvironmentChoosesOrTheDialogIsCancelled) {
  // With no runner and no choice variable, Execute is cancelled and the name stays "x".
  EXPECT_EQ(Run("/d 0 FileDialog def 'x' d.SetFileName d.Execute d.GetFileName"), "0 'x'");
  setenv(TFileDialogInstance::kChoiceVariable, "/data/run 1.tvo", 1);
  // The variable's value becomes the file name verbatim, spaces included.
  EXPECT_EQ(Run("/d 0 FileDialog def d.Execute d.GetFileName"), "1 '/data/run 1.tvo'");
  setenv(TFileDialogInstance::kChoiceVariable, "", 1);
  // An empty value counts as no choice.
  EXPECT_EQ(Run("/d 1 FileDialog def d.Execute"), "0");
}

TEST_F(FileDialogs, OnlyOpenAndSaveDialogsExist) {
  // Only types 0 and 1 are accepted, and the error is left unhandled, so Run reports it with a
  // leading "!".
  EXPECT_EQ(Run("2 FileDialog"), "!invalid FileDialog type");
  EXPECT_EQ(Run("-1 FileDialog"), "!invalid FileDialog type");
}

using EventDispatchers = ScriptFormTest;

TEST_F(EventDispatchers, IdsStartAtOneAndEventsAreKeptOnlyWhileRecording) {
  // Both script instances draw IDs from the fixture's one dispatcher, so the IDs run 1, 2, 3
  // across them.
  EXPECT_EQ(Run("/a EventDispatcher def /b EventDispatcher def /P1 a.RegisterEventProcedure "
                "/P2 b.RegisterEventProcedure /P3 a.RegisterEventProcedure"),
            "1 2 3");
  TSLRef<TSLDictionary> event(new TSLDictionary(false));
  event->AddObject("Event", new TSLString(false, "FormClick"));
  // No procedure has ID 4 yet, and -1 is never valid, so Deliver raises in both cases.
  EXPECT_EQ(RaisedText([&] { dispatcher_.Deliver(4, event.get()); }), "Invalid event id: 4");
  EXPECT_EQ(RaisedText([&] { dispatcher_.Deliver(-1, event.get()); }), "Invalid event id: -1");

  auto recorder = std::make_shared<TEventRecorder>();
  const int64_t id = dispatcher_.Register("Handle", recorder);
  // Registering from C++ takes the next ID after the three script registrations.
  EXPECT_EQ(id, 4);
  dispatcher_.Deliver(id, event.get());
  EXPECT_TRUE(recorder->TakeRecorded().empty()) << "a stopped recorder drops what comes";
  recorder->StartRecording();
  dispatcher_.Deliver(id, event.get());
  const std::vector<TRecordedEvent> recorded = recorder->TakeRecorded();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].procedure, "Handle");
  // The recorder keeps the delivered dictionary itself rather than a copy.
  EXPECT_EQ(recorded[0].event.get(), event.get());
  recorder.reset();
  // The dispatcher does not keep the recorder alive, so a delivery after it is released is dropped
  // without an error.
  dispatcher_.Deliver(id, event.get());  // its recorder is gone: dropped, the ID stays taken
  EXPECT_EQ(dispatcher_.Count(), 4u);
}

TEST_F(EventDispatchers, RecordingStateIsChecked) {
  // Recording moves from "stopped" to "recording" and back. A trailing 1 shows that a sequence
  // raised nothing, and Play or Clear with nothing recorded does nothing.
  const SnippetCase cases[] = {
      {"d.StartRecording d.StartRecording", "!StartRecording must be called in state 'stopped'"},
      {"d.StopRecording", "!StopRecording must be called in state 'recording'"},
      {"d.StartRecording d.StopRecording d.StopRecording", "!StopRecording must be called in state 'recording'"},
      {"d.StartRecording d.StopRecording d.StartRecording 1", "1"},
      {"1 d.Play d.Clear d.Play", "1"},
  };
  for (const SnippetCase& c : cases) EXPECT_EQ(Run("/d EventDispatcher def " + std::string(c.script)), c.expected) << c.script;
}

// Delivered from outside the script while it waits and records: played
// back in order, each through the procedure it was registered with, as the
// same dictionary again. The form is only there to be waited on.
class EventPlayback : public EventDispatchers {
 protected:
  // Runs script_ until it waits on its form, delivers the events, clicks.
  TScriptTask& RunWith(const std::vector<std::pair<int64_t, TSLRef<TSLDictionary>>>& events) {
    Watch();
    TScriptTask& task = NewTask(
        "/Seen 0 carr def /A [B 'A' exch 2 carr Seen exch add ] def /B [B 'B' exch 2 carr Seen exch add ] def "
        "/f 'w' 100 100 Form def 'go' '' 'Go' 0 0 0 f.AddButton "
        "/d EventDispatcher def /A d.RegisterEventProcedure /B d.RegisterEventProcedure pop pop "
        "d.StartRecording f.WaitButton d.StopRecording "
        "[B d.Play ] [B /Msg get ] tryexcept Seen");
    task.Start();
    const size_t form = forms_.size();
    // The script has reached WaitButton once its form is shown, and d.StartRecording came before
    // that.
    EXPECT_TRUE(StepUntil([&] { return forms_.size() == form + 1 && forms_.back()->Shown(); }));
    StepFor(10);
    // These deliveries arrive while the script waits and is recording, so they are kept for Play.
    for (const auto& [id, event] : events) dispatcher_.Deliver(id, event.get());
    forms_.back()->UserClick("go");
    EXPECT_TRUE(StepUntil([&] { return !task.IsRunning(); }));
    EXPECT_FALSE(task.Failed) << task.GetErrorMessage();
    return task;
  }
  static TSLRef<TSLDictionary> Event(const char* name, TSLObject* value) {
    TSLRef<TSLDictionary> dictionary(new TSLDictionary(false));
    dictionary->AddObject("Event", new TSLString(false, name));
    dictionary->AddObject("Value", value);
    return dictionary;
  }
};

TEST_F(EventPlayback, PlayRunsTheProceduresInTheOrderTheEventsCame) {
  // ID 2 belongs to B and ID 1 to A, which is why the expected order reads B, A, B.
  TScriptTask& task = RunWith({{2, Event("first", TSLLongint::New(1))},
                               {1, Event("second", new TSLString(false, "two"))},
                               {2, Event("third", TSLLongint::New(3))}});
  // Nothing was raised: tryexcept left no message.
  EXPECT_EQ(StackOf(task), "[A [A 'B' [D /Event 'first' /Value 1 ] ] [A 'A' [D /Event 'second' /Value 'two' ] ] "
                           "[A 'B' [D /Event 'third' /Value 3 ] ] ]");
}

TEST_F(EventPlayback, PlayRefusesValuesOtherThanStringsAndIntegers) {
  TScriptTask& task = RunWith({{1, Event("first", TSLLongint::New(1))},
                               {1, Event("odd", TSLDouble::New(1.5))}});
  // The event before the double is still played: Play stops at the first illegal value, and the
  // message is caught and left below Seen.
  EXPECT_EQ(StackOf(task), "'EventDispatcher.Play: illegal type in play list' [A [A 'A' [D /Event 'first' /Value 1 ] ] ]");
}

}  // namespace
