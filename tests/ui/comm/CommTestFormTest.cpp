/*
 * Checks the port test form over a pseudo-terminal pair mapped to "COM3". Opening the port logs a
 * line in the memo. Typed hex input goes out as raw bytes and is echoed after "-> ". Bytes written
 * from the other end appear as "<- " hex. Closing the port logs a final line.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <thread>

#include "talk/CommDriver.h"
#include "talk/PortMap.h"
#include "tests/talk/PtyPair.h"
#include "tests/ui/QtApp.h"
#include "ui/comm/CommTestForm.h"

namespace {

// Pumps Qt events about once a millisecond, at most 2000 times (roughly two seconds), then returns
// whatever pred says at the end.
bool ProcessUntil(const std::function<bool()>& pred) {
  for (int i = 0; i < 2000 && !pred(); ++i) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return pred();
}

TEST(CommTestForm, SendsHexAndShowsWhatComesBack) {
  TestApp();
  PtyPair pty;
  TPortMap::Program().Set("COM3", pty.SlavePath());
  TCommPortManager manager;
  {
    TCommTestForm form(manager);
    // Index 2 of the port box, which the opened message confirms is COM3.
    form.PortCbo().setCurrentIndex(2);
    form.OpenPort();
    EXPECT_EQ(form.Memo1().toPlainText().toStdString(), "Port COM3 opened.");
    form.Edit1().setText("a5 1 0203");
    form.SendInput();
    EXPECT_EQ(pty.Read(3), std::string("\xA5\x01\x03", 3));
    pty.Write(std::string("\x10\x20", 2));
    ASSERT_TRUE(ProcessUntil([&] { return form.Memo1().toPlainText().endsWith("10 20 "); }))
        << form.Memo1().toPlainText().toStdString();
    EXPECT_EQ(form.Memo1().toPlainText().toStdString(), "Port COM3 opened.\n-> a5 1 0203\n<- 10 20 ");
    form.ClosePort();
    EXPECT_TRUE(form.Memo1().toPlainText().endsWith("Port COM3 closed."));
  }
  manager.Stop();
}

}  // namespace
