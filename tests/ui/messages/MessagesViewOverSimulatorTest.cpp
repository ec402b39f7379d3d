// The messages view in the windowed program against the simulated drive:
// selecting the device's "Messages" node shows the view; "Read messages"
// lists the drive's messages newest first, a header click sorts, a second
// one reverses, and "Clear messages view" empties it
// (build/MessagesView.png).
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTest>

#include "tests/ui/ProgramOverSimulator.h"
#include "ui/messages/MessagesViewForm.h"

namespace {

// View looks the form up on every call, so it returns null until the "Messages" node is current.
class MessagesWindow : public uitest::ProgramOverSimulator {
 protected:
  TMessagesViewForm* View() { return ShownForm<TMessagesViewForm>(); }
  // Collects one column's text from every top-level row, in display order.
  QStringList Column(int column) {
    QStringList texts;
    for (int i = 0; i < View()->List().topLevelItemCount(); ++i) texts << View()->List().topLevelItem(i)->text(column);
    return texts;
  }
};

TEST_F(MessagesWindow, ReadsSortsAndClearsTheDrivesMessages) {
  ASSERT_TRUE(LoginThroughDialog("Drive on serial line", "COM1", "Axis X"));
  ASSERT_TRUE(WaitStarted("BOX1", 15000));
  QTreeWidgetItem* node = nullptr;
  // `node` is assigned inside the lambda, so the found item survives the wait.
  ASSERT_TRUE(WaitUntil([&] { return (node = OpenNode("Axis X on COM1", {"Messages"})) != nullptr; }, 5000));
  Window()->Tree().setCurrentItem(node);
  ASSERT_TRUE(WaitUntil([&] { return View() != nullptr; }, 5000));
  // Three messages are injected through the simulator's control line. The short waits separate
  // them in time, and the list below must show the last one first.
  ASSERT_EQ(sim.Control("msg 16 5"), "OK");
  QTest::qWait(5);
  ASSERT_EQ(sim.Control("msg 32 1 4"), "OK");
  QTest::qWait(5);
  ASSERT_EQ(sim.Control("msg 5 291 291 1"), "OK");

  View()->ReadAction().trigger();
  // The read counts as finished when at least four rows exist and the Read action is enabled
  // again.
  ASSERT_TRUE(WaitUntil([&] { return View()->List().topLevelItemCount() >= 4 && View()->ReadAction().isEnabled(); }, 10000));
  const QStringList texts = Column(2);
  ASSERT_GE(texts.size(), 4);
  // Newest first: the last injected message is at index 0, and "Power on" is at the end.
  EXPECT_EQ(texts[0], QStringLiteral("Parameter written, UPID $0123"));
  EXPECT_EQ(texts[1], QStringLiteral("Input changed, channel 4"));
  EXPECT_EQ(texts[2], QStringLiteral("Overcurrent, Undervoltage"));
  EXPECT_EQ(texts.back(), QStringLiteral("Power on"));
  EXPECT_EQ(View()->CountLabel().text(), QStringLiteral("%1 messages").arg(texts.size()));

  // Reading again adds nothing.
  View()->ReadAction().trigger();
  ASSERT_TRUE(WaitUntil([&] { return View()->ReadAction().isEnabled(); }, 10000));
  EXPECT_EQ(Column(2), texts);

  // The header signal is emitted directly. The first click sorts column 1 ascending, and the
  // second reverses it, so the reversed second listing equals the first.
  View()->List().header()->sectionClicked(1);
  const QStringList ascending = Column(1);
  View()->List().header()->sectionClicked(1);
  QStringList descending = Column(1);
  std::reverse(descending.begin(), descending.end());
  EXPECT_EQ(ascending.front(), QStringLiteral("Axis fault"));
  EXPECT_EQ(descending, ascending);
  // Sorting by column 0 before the screenshot.
  View()->List().header()->sectionClicked(0);
  EXPECT_TRUE(Window()->grab().toImage().save(QString::fromStdString(DV_SCREENSHOT_DIR "/MessagesView.png"), "PNG"));

  ASSERT_TRUE(View()->ClearAction().isEnabled());
  View()->ClearAction().trigger();
  // Clearing empties the list and resets the count label to "0 messages".
  ASSERT_TRUE(WaitUntil([&] { return View()->List().topLevelItemCount() == 0; }, 5000));
  EXPECT_EQ(View()->CountLabel().text(), QStringLiteral("0 messages"));
}

}  // namespace
