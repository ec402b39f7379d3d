/*
 * Checks the LogMemo host class. Headless, its model answers every getter. After Watch, a FakeView
 * logs each call the model makes on its view as a string, so tests compare that sequence with what
 * a window would have been told. The factory also collects the TLogMemo models, so a test can act
 * as the user closing the window. The view is disposed or detached only when the instance is
 * freed, which is why ReleaseLastRun comes before calls_ is checked.
 */
#include <gtest/gtest.h>

#include <vector>

#include "script/host/LogMemo.h"
#include "tests/script/host/HostFilesKit.h"

namespace {

// Records what the model asks of its window.
class FakeView : public ILogMemoView {
 public:
  // Only a reference to the fixture's vector is kept, so the fixture must outlive every view it
  // hands out.
  explicit FakeView(std::vector<std::string>& calls) : calls_(calls) {}
  void AppendLine(bool rich, const TLogMemoRun& run) override { Note("append", rich, run); }
  void AddToLine(bool rich, const TLogMemoRun& run) override { Note("add", rich, run); }
  void ClearView(bool rich) override { calls_.push_back(std::string("clear ") + (rich ? "rich" : "plain")); }
  void SetRichMode(bool rich) override { calls_.push_back(std::string("rich ") + (rich ? "on" : "off")); }
  void SetPlainFont(const TLogMemoFont& font) override {
    calls_.push_back("font " + font.name + " " + std::to_string(font.size));
  }
  void SetCaption(const std::string& caption) override { calls_.push_back("caption " + caption); }
  void SetGeometry(int64_t top, int64_t left, int64_t height, int64_t width) override {
    calls_.push_back("geometry " + std::to_string(top) + " " + std::to_string(left) + " " + std::to_string(height) +
                     " " + std::to_string(width));
  }
  void SetShown(bool shown) override { calls_.push_back(shown ? "show" : "hide"); }
  void ShowStatusBar(bool shown) override { calls_.push_back(std::string("status bar ") + (shown ? "on" : "off")); }
  void SetStatusMsg(const std::string& text) override { calls_.push_back("status " + text); }
  void ShowProgressPanel(bool shown) override {
    calls_.push_back(std::string("progress panel ") + (shown ? "on" : "off"));
  }
  void SetActionText(const std::string& text) override { calls_.push_back("action " + text); }
  void SetProgress(int64_t position) override { calls_.push_back("progress " + std::to_string(position)); }
  // Dispose and Detach both delete the view itself, so nothing may reach it after either call.
  void Dispose() override {
    calls_.push_back("dispose");
    delete this;
  }
  void Detach() override {
    calls_.push_back("detach");
    delete this;
  }

 private:
  // Fields are written as what, mode, text, font name, size, style letters and colour. An empty
  // style leaves two spaces, as in "Courier New 10  0".
  void Note(const char* what, bool rich, const TLogMemoRun& run) {
    calls_.push_back(std::string(what) + (rich ? " rich " : " plain ") + run.text + " " + run.font.name + " " +
                     std::to_string(run.font.size) + " " + FontStyleLetters(run.font.style) + " " +
                     std::to_string(run.font.color));
  }
  std::vector<std::string>& calls_;
};

class LogMemoTest : public HostFilesTest {
 protected:
  void Watch() {
    // Each LogMemo created after Watch gets a fresh FakeView, and its model is kept in memos_ for
    // simulated user actions.
    TLogMemo::SetViewFactory([this](TLogMemo& memo) -> ILogMemoView* {
      memos_.push_back(&memo);
      return new FakeView(calls_);
    });
  }
  void TearDown() override {
    // The factory is reset before the base teardown, so a later test gets no fake view unless it
    // calls Watch itself.
    TLogMemo::SetViewFactory(nullptr);
    HostFilesTest::TearDown();
  }
  // The runner keeps the last run's context (and the instances it holds)
  // until the next run: a run of nothing lets them go.
  void ReleaseLastRun() { Run(""); }

  std::vector<std::string> calls_;
  std::vector<TLogMemo*> memos_;
};

// Headless: no window, yet every getter answers from the model.
TEST_F(LogMemoTest, GettersAnswerFromTheModelWithoutAWindow) {
  // Unlike Form, reading size or position and writing it back changes nothing. Style letters come
  // back uppercased, in the order B I U S, with unknown letters such as 'X' dropped.
  const SnippetCase cases[] = {
      {"m.GetCaption", "'Script window'"},
      {"'Build' m.SetCaption m.GetCaption", "'Build'"},
      {"'bu' m.SetFontStyle m.GetFontStyle", "'BU'"},
      {"'sXuIb' m.SetFontStyle m.GetFontStyle", "'BIUS'"},
      {"'' m.SetFontStyle m.GetFontStyle", "''"},
      {"'Arial' m.SetFontName 14 m.SetFontSize m.GetFontName m.GetFontSize", "'Arial' 14"},
      {"255 m.SetFontColor m.GetFontColor", "255"},
      {"m.GetSize", "500 300"},
      {"m.GetSize m.SetSize m.GetSize", "500 300"},
      {"200 400 m.SetSize m.GetSize", "200 400"},
      {"10 20 m.SetPosition m.GetPosition", "10 20"},
      {"m.GetPosition m.SetPosition m.GetPosition", "100 100"},
      {"0 m.SetFontSize", "!TLogMemoScriptClass.SetFontSize: invalid font size 0"},
      {"-1 5 m.SetSize", "!TLogMemoScriptClass.SetSize: invalid size 5 x -1"},
      {"'x' m.SetProgress",
       "!TContextInterfaceImplementation.PopInteger: invalid typecast (TSLString is not a TSLLongint)"},
  };
  for (const SnippetCase& c : cases) EXPECT_EQ(Run("/m LogMemo def " + std::string(c.script)), c.expected) << c.script;
}

TEST_F(LogMemoTest, AfterCloseMethodsTakeTheirOperandsAndGettersGiveEmptyValues) {
  // After Close, Log, SetFontSize and SetSize still pop their operands, even the invalid 0 and -1
  // -1, and nothing raises. The nine results are the getters' empty answers, with GetSize and
  // GetPosition pushing two each.
  EXPECT_EQ(Run("/m LogMemo def 'Arial' m.SetFontName m.Close 'x' m.Log 0 m.SetFontSize -1 -1 m.SetSize "
                "m.GetCaption m.GetFontName m.GetFontSize m.GetFontStyle m.GetFontColor m.GetSize m.GetPosition"),
            "'' '' 0 '' 0 0 0 0 0");
}

TEST_F(LogMemoTest, PlainAndRichViewsEachGetTheirOwnLinesAndFonts) {
  Watch();
  // SetFontName while plain sends "font Arial 10" to the plain view only; the rich runs keep
  // Courier New, so each mode has its own font. Back in plain mode the style reads '' and the name
  // Arial, and Clear empties only the plain view.
  EXPECT_EQ(Run("/m LogMemo def 'one' m.Log ' more' m.AddToLine 'Arial' m.SetFontName #1 m.SetUseRichEdit "
                "'b' m.SetFontStyle 255 m.SetFontColor 'red' m.Log 'i' m.SetFontStyle ' tail' m.AddToLine "
                "m.GetFontStyle #0 m.SetUseRichEdit m.GetFontStyle m.GetFontName m.Clear 'two' m.Log"),
            "'I' '' 'Arial'");
  ReleaseLastRun();
  const std::vector<std::string> expected = {
      "append plain one Courier New 10  0",
      "add plain  more Courier New 10  0",
      "font Arial 10",
      "rich on",
      "append rich red Courier New 10 B 255",
      "add rich  tail Courier New 10 I 255",
      "rich off",
      "clear plain",
      "append plain two Arial 10  0",
      "dispose",
  };
  EXPECT_EQ(calls_, expected);
}

TEST_F(LogMemoTest, StatusBarProgressAndGeometryReachTheWindow) {
  Watch();
  Run("/m LogMemo def #1 m.ShowStatusBar 'ready' m.SetStatusMsg #1 m.ShowProgressPanel 'Loading' m.SetActionText "
      "40 m.SetProgress 5 6 m.SetPosition m.Hide m.Show");
  ReleaseLastRun();
  // The geometry line holds top, left, height and width. So "5 6 SetPosition" sets left 5 and top
  // 6, and the untouched size stays width 500, height 300.
  const std::vector<std::string> expected = {"status bar on", "status ready",   "progress panel on", "action Loading",
                                             "progress 40",   "geometry 6 5 300 500", "hide", "show", "dispose"};
  EXPECT_EQ(calls_, expected);
}

TEST_F(LogMemoTest, RemainLeavesTheWindowOpenWhenTheInstanceGoes) {
  Watch();
  // After Remain, freeing the instance detaches the view instead of disposing it.
  Run("/m LogMemo def m.Remain");
  ReleaseLastRun();
  EXPECT_EQ(calls_, std::vector<std::string>{"detach"});
  calls_.clear();
  // Close disposes the view at once, so Remain has nothing left to keep.
  Run("/m LogMemo def m.Remain m.Close");
  ReleaseLastRun();
  EXPECT_EQ(calls_, std::vector<std::string>{"dispose"}) << "a closed window does not remain";
}

TEST_F(LogMemoTest, UserCloseHidesUnlessTheScriptAskedToBeAborted) {
  Watch();
  // The long wait keeps the task running while the test acts as the user.
  TScriptTask& task = NewTask("/m LogMemo def 'x' m.Log 100000 wait");
  task.Start();
  ASSERT_TRUE(StepUntil([&] { return memos_.size() == 1; }));
  StepFor(20);
  // Without AbortScriptOnWindowClose, a user close only hides the window and the script goes on.
  memos_[0]->UserClose();
  EXPECT_FALSE(memos_[0]->Shown());
  EXPECT_FALSE(memos_[0]->Closed());
  EXPECT_TRUE(task.IsRunning()) << "only hidden";
  task.Abort();
  ASSERT_TRUE(StepUntil([&] { return !task.IsRunning(); }));

  TScriptTask& aborting = NewTask("/m LogMemo def #1 m.AbortScriptOnWindowClose 100000 wait");
  aborting.Start();
  ASSERT_TRUE(StepUntil([&] { return memos_.size() == 2; }));
  StepFor(20);
  // With the flag set, the same close closes the window and aborts the task, which then fails with
  // the abort message.
  memos_[1]->UserClose();
  EXPECT_TRUE(memos_[1]->Closed());
  ASSERT_TRUE(StepUntil([&] { return !aborting.IsRunning(); }));
  EXPECT_TRUE(aborting.Failed);
  EXPECT_EQ(aborting.GetErrorMessage(), "script task aborted");
}

// The instance outlives the run that asked for the abort (it is left on the
// task's stack): closing then only closes.
TEST_F(LogMemoTest, ClosingAfterTheScriptEndedOnlyCloses) {
  Watch();
  // The final m leaves the instance on the finished task's stack, so its model is still alive for
  // the close below.
  TScriptTask& task = NewTask("/m LogMemo def #1 m.AbortScriptOnWindowClose m");
  task.Start();
  ASSERT_TRUE(StepUntil([&] { return !task.IsRunning(); }));
  ASSERT_EQ(memos_.size(), 1u);
  // No run is left to abort, so the close only closes and the finished task stays unfailed.
  memos_[0]->UserClose();
  EXPECT_TRUE(memos_[0]->Closed());
  EXPECT_FALSE(task.IsRunning());
  EXPECT_FALSE(task.Failed);
}

}  // namespace
