// The script log window under the offscreen platform, driven through its
// model as the LogMemo host class drives it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include "script/host/LogMemo.h"
#include "tests/ui/QtApp.h"
#include "ui/script/ScrLogForm.h"

namespace {

// Before each test, SetUp installs the Qt log memo, so each TLogMemo built afterwards gets a
// TScrLogForm window that the tests then look up by title. TearDown removes it and runs pending
// deferred deletions, so freed windows are gone before the next test starts.
class ScrLogFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    InstallQtLogMemo();
  }
  void TearDown() override {
    RemoveQtLogMemo();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Returns the first top-level log window whose title matches, or null if there is none.
  static TScrLogForm* WindowOf(const QString& caption) {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* form = dynamic_cast<TScrLogForm*>(widget); form != nullptr && form->windowTitle() == caption)
        return form;
    return nullptr;
  }
  // Runs the pending deleteLater deletions now, so the QPointer checks see freed windows as null.
  static void DeleteLater() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST_F(ScrLogFormTest, ShowsPlainLinesFirstThenRichLinesWithTheirOwnAttributes) {
  TLogMemo memo;
  TScrLogForm* form = WindowOf("Script window");
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(form->PlainView().isVisible());
  EXPECT_FALSE(form->RichView().isVisible());

  memo.Log("first");
  // AddToLine extends the last line, so these three calls give two lines.
  memo.AddToLine(" line");
  memo.Log("second");
  TLogMemoFont font = memo.Font();
  font.name = "Arial";
  font.size = 14;
  memo.SetFont(font);
  EXPECT_EQ(form->PlainView().toPlainText(), "first line\nsecond");
  EXPECT_EQ(form->PlainView().font().pointSize(), 14);

  memo.SetUseRichEdit(true);
  EXPECT_TRUE(form->RichView().isVisible());
  font.style = TLogMemoFont::kBold;
  font.color = 0x0000FF;  // red in the low byte
  memo.SetFont(font);
  memo.Log("alarm");
  font.style = TLogMemoFont::kItalic | TLogMemoFont::kStrikeOut;
  font.color = 0xFF0000;
  memo.SetFont(font);
  memo.AddToLine(" cleared");
  QTextDocument& document = *form->RichView().document();
  EXPECT_EQ(document.toPlainText(), "alarm cleared");
  QTextCursor atAlarm(&document);
  // A cursor's charFormat is that of the character before it. In "alarm cleared", position 2 reads
  // the 'l' of "alarm" and position 9 reads the 'e' of "cleared".
  atAlarm.setPosition(2);
  EXPECT_TRUE(atAlarm.charFormat().font().bold());
  EXPECT_EQ(atAlarm.charFormat().foreground().color(), QColor(255, 0, 0));
  QTextCursor atCleared(&document);
  atCleared.setPosition(9);
  EXPECT_FALSE(atCleared.charFormat().font().bold());
  EXPECT_TRUE(atCleared.charFormat().font().italic());
  EXPECT_TRUE(atCleared.charFormat().font().strikeOut());
  // Colour 0xFF0000 sets the high byte, so it shows as blue.
  EXPECT_EQ(atCleared.charFormat().foreground().color(), QColor(0, 0, 255));
  EXPECT_EQ(form->PlainView().font().pointSize(), 14) << "rich attributes leave the plain font alone";

  // Clear empties only the rich view that is shown at the time.
  memo.Clear();
  EXPECT_TRUE(document.isEmpty());
  EXPECT_EQ(form->PlainView().toPlainText(), "first line\nsecond") << "only the visible view is cleared";
}

TEST_F(ScrLogFormTest, StatusBarProgressPanelCaptionAndGeometry) {
  TLogMemo memo;
  TScrLogForm* form = WindowOf("Script window");
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(form->StatusBar().isVisible());
  EXPECT_FALSE(form->ProgressPanel().isVisible());
  memo.ShowStatusBar(true);
  memo.SetStatusMsg("Connected");
  memo.ShowProgressPanel(true);
  memo.SetActionText("Erasing");
  memo.SetProgress(40);
  EXPECT_TRUE(form->StatusBar().isVisible());
  EXPECT_EQ(form->StatusPanel().text(), "Connected");
  EXPECT_TRUE(form->ProgressPanel().isVisible());
  EXPECT_EQ(form->ActionLabel().text(), "Erasing");
  EXPECT_EQ(form->ProgressBar().value(), 40);
  memo.SetProgress(1000);
  // The model's 1000 is shown as 100 on the bar.
  EXPECT_EQ(form->ProgressBar().value(), 100);
  memo.SetCaption("Download");
  EXPECT_EQ(form->windowTitle(), "Download");
  memo.SetSize(250, 420);
  memo.SetPosition(30, 40);
  // SetSize takes height then width, and SetPosition takes top then left. So (250, 420) and (30,
  // 40) give x 40, y 30, width 420 and height 250.
  EXPECT_EQ(form->geometry(), QRect(40, 30, 420, 250));
  form->resize(500, 260);
  // Resizing the window by hand is reflected in the model's Width and Height.
  EXPECT_EQ(memo.Width(), 500);
  EXPECT_EQ(memo.Height(), 260);
}

TEST_F(ScrLogFormTest, UserCloseHidesOrClosesAsTheModelDecides) {
  TLogMemo memo;
  QPointer<TScrLogForm> form = WindowOf("Script window");
  ASSERT_TRUE(form);
  // With no user-close handler set, closing only hides the window. The model is neither shown nor
  // closed, and Show brings the window back.
  form->close();
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(memo.Shown());
  EXPECT_FALSE(memo.Closed());
  memo.Show();
  EXPECT_TRUE(form->isVisible());

  int aborted = 0;
  memo.SetOnUserClose([&] { ++aborted; });
  // Once a handler is set, the user's close calls it once, marks the model closed and frees the
  // window.
  form->close();
  EXPECT_EQ(aborted, 1);
  EXPECT_TRUE(memo.Closed());
  DeleteLater();
  EXPECT_FALSE(form) << "a closed window is freed";
  memo.Log("after close");  // goes nowhere
}

TEST_F(ScrLogFormTest, RemainingWindowOutlivesItsModelUntilTheUserClosesIt) {
  QPointer<TScrLogForm> kept;
  QPointer<TScrLogForm> released;
  {
    TLogMemo remains;
    remains.SetCaption("kept");
    remains.Log("still here");
    // SetRemain lets this window stay open after its memo is destroyed at the end of the block.
    // The window of goes, which has no such flag, is freed with its memo.
    remains.SetRemain();
    TLogMemo goes;
    goes.SetCaption("released");
    kept = WindowOf("kept");
    released = WindowOf("released");
  }
  DeleteLater();
  ASSERT_TRUE(kept);
  EXPECT_FALSE(released);
  EXPECT_TRUE(kept->Detached());
  EXPECT_TRUE(kept->isVisible());
  EXPECT_EQ(kept->PlainView().toPlainText(), "still here");
  kept->close();
  DeleteLater();
  EXPECT_FALSE(kept);
}

}  // namespace
