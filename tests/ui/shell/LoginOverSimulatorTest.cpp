// The windowed program in process, against the drive simulator on a
// pseudo-terminal: the engineer logs in through the "Device Login" dialog,
// sees the device in the module tree window, and logs out from there. After a
// logout no device is left and the program holds the line no more; a drive
// that does not answer ends in a message and no device; a logout while
// requests are still on the line is safe, and the port can be used again.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QPixmap>
#include <QTest>

#include "app/model/ModelItem.h"
#include "devices/Device.h"
#include "devices/modules/ModuleService.h"
#include "talk/PortMap.h"
#include "tests/ui/ProgramOverSimulator.h"

namespace {

using uitest::HoldsOpen;

class LoginWindow : public uitest::ProgramOverSimulator {};

TEST_F(LoginWindow, DialogLoginShowsTheDeviceAndLogoutLetsGoOfTheLine) {
  ASSERT_TRUE(LoginThroughDialog("Drive on serial line", "COM1", "Axis X"));
  ASSERT_TRUE(WaitStarted("BOX1", 15000)) << "the dialog login names the device BOX1";
  TDevice& box = Devices().GetDevice("BOX1");
  EXPECT_EQ(box.GetProperty("PortName"), "COM1");
  EXPECT_EQ(box.GetProperty("UserName"), "USER");
  auto& modules = static_cast<TModuleService&>(box.GetService("ModuleService"));
  ASSERT_EQ(modules.ModuleCount(), 3);
  EXPECT_EQ(modules.ModuleAt(0).FullName, "SIMCORE_AX_V1S2");

  // The tree caption: the typed caption, " on ", the port.
  ASSERT_TRUE(QTest::qWaitFor([&] { return DeviceNode("Axis X on COM1") != nullptr; }, 2000));
  EXPECT_TRUE(HoldsOpen(sim.SlavePath())) << "the program has the drive's line open";
  // The picture of a real login, for a reader of the build directory.
  Window()->Tree().setCurrentItem(DeviceNode("Axis X on COM1"));
  DeviceNode("Axis X on COM1")->setExpanded(true);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Window()->Action(TTreeAppAction::Download)->isEnabled(); }, 2000));
  const QPixmap shot = Window()->grab();
  EXPECT_TRUE(shot.save(QString::fromStdString(DV_SCREENSHOT_DIR "/LoginOverSimulator.png"), "PNG"));
  ASSERT_TRUE(LogoutFromWindow("Axis X on COM1"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Devices().DeviceCount() == 0; }, 10000)) << "no device is left";
  EXPECT_TRUE(QTest::qWaitFor([&] { return DeviceNode("Axis X on COM1") == nullptr; }, 2000))
      << "the device's node went with it";
  EXPECT_TRUE(QTest::qWaitFor([&] { return !HoldsOpen(sim.SlavePath()); }, 3000)) << "the port is closed";
  EXPECT_TRUE(MessageBoxTexts().empty()) << MessageBoxTexts().front();

  // The next login proposes BOX1 again; "Offline project" asks for no port.
  ASSERT_TRUE(LoginThroughDialog("Offline project", "COM1", "Desk"));
  ASSERT_TRUE(WaitStarted("BOX1", 10000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return DeviceNode("Desk offline") != nullptr; }, 2000));
  EXPECT_FALSE(HoldsOpen(sim.SlavePath()));
}

TEST_F(LoginWindow, ASilentDriveEndsInAMessageAndNoDevice) {
  ASSERT_EQ(sim.Control("drop 1"), "OK") << "the login request goes unanswered";
  ASSERT_TRUE(LoginThroughDialog("Drive on serial line", "COM1", "Axis X"));
  bool seen = false;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        seen = seen || Devices().HasDevice("BOX1");
        return seen && Devices().DeviceCount() == 0 && Form().MainState() == msIdle;
      },
      20000))
      << "the failed device was removed";
  const std::vector<std::string> texts = MessageBoxTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_FALSE(texts.front().empty());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !HoldsOpen(sim.SlavePath()); }, 3000)) << "the port is closed";
  CloseMessageBoxes();

  // The drive answers again: the same port logs in.
  ASSERT_TRUE(LoginThroughDialog("Drive on serial line", "COM1", "Axis X"));
  EXPECT_TRUE(WaitStarted("BOX1", 15000));
}

// A port that is not there, or that another program holds, ends the login
// in the port's message and leaves no device (the reason is in the debug
// log); freed, the port logs in.
TEST_F(LoginWindow, AMissingOrBusyPortEndsInAMessageAndNoDevice) {
  const auto failedLogin = [&] {
    EXPECT_TRUE(LoginThroughDialog("Drive on serial line", "COM1", "Axis X"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !MessageBoxTexts().empty(); }, 10000)) << "no message";
    EXPECT_TRUE(QTest::qWaitFor([&] { return Devices().DeviceCount() == 0 && Form().MainState() == msIdle; }, 10000))
        << "a device was left behind";
    const std::vector<std::string> texts = MessageBoxTexts();
    const std::string text = texts.empty() ? std::string() : texts.front();
    CloseMessageBoxes();
    EXPECT_NE(text.find("OpenPort: can't open port COM1"), std::string::npos) << text;
  };

  TPortMap::Program().Set("COM1", "/nonexistent/dravoneth-port");
  failedLogin();

  TPortMap::Program().Set("COM1", sim.Link());
  const int holder = ::open(sim.Link().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  failedLogin();
  ::close(holder);

  ASSERT_TRUE(LoginThroughDialog("Drive on serial line", "COM1", "Axis X"));
  EXPECT_TRUE(WaitStarted("BOX1", 15000));
}

TEST_F(LoginWindow, LogoutWhileARequestIsOnTheLineIsSafe) {
  ASSERT_TRUE(LoginThroughDialog("Drive on serial line", "COM1", "Axis X"));
  ASSERT_TRUE(WaitStarted("BOX1", 15000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return DeviceNode("Axis X on COM1") != nullptr; }, 2000));
  // The drive holds its next answers; the status service's poll is then
  // waiting on the line when the logout comes.
  ASSERT_EQ(sim.Control("delay 1500 3"), "OK");
  ASSERT_EQ(sim.Control("mark held"), "OK");
  const auto requestsAfterMark = [&] {
    const std::vector<std::string> log = sim.Log();
    size_t mark = log.size();
    for (size_t i = 0; i < log.size(); ++i)
      if (log[i].find("MARK held") != std::string::npos) mark = i;
    int requests = 0;
    for (size_t i = mark; i < log.size(); ++i) requests += log[i].rfind("RX ", 0) == 0;
    return requests;
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return requestsAfterMark() > 0; }, 3000)) << "a poll is on the line";
  ASSERT_TRUE(LogoutFromWindow("Axis X on COM1"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Devices().DeviceCount() == 0; }, 15000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !HoldsOpen(sim.SlavePath()); }, 5000)) << "the port is closed";
  // Late answers of the old session reach nobody; a new login works.
  QTest::qWait(1600);
  ASSERT_TRUE(LoginThroughDialog("Drive on serial line", "COM1", "Axis X"));
  EXPECT_TRUE(WaitStarted("BOX1", 15000));
  EXPECT_TRUE(MessageBoxTexts().empty()) << MessageBoxTexts().front();
}

TEST_F(LoginWindow, TheDrivesStatusBitsEnableTheDeviceCommands) {
  ASSERT_TRUE(LoginThroughDialog("Drive on serial line", "COM1", "Axis X"));
  ASSERT_TRUE(WaitStarted("BOX1", 15000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return DeviceNode("Axis X on COM1") != nullptr; }, 2000));
  Window()->Tree().setCurrentItem(DeviceNode("Axis X on COM1"));
  const TModelItem& picture = Devices().GetDevice("BOX1").ModelItem();
  const auto enabled = [&](TTreeAppAction action) { return Window()->Action(action)->isEnabled(); };
  const auto commands = [&](bool start, bool stop, bool reset, bool download) {
    return enabled(TTreeAppAction::Start) == start && enabled(TTreeAppAction::Stop) == stop &&
           enabled(TTreeAppAction::Reset) == reset && enabled(TTreeAppAction::Download) == download;
  };
  const auto requests = [&](const std::string& command) {  // by their command byte
    int count = 0;
    for (const std::string& body : sim.LogData("RX")) count += body.compare(0, 2, command) == 0;
    return count;
  };

  // The drive accepts control and its program is not running.
  ASSERT_TRUE(QTest::qWaitFor([&] { return commands(true, true, true, true); }, 3000));
  EXPECT_EQ(picture.ImageIndex(), TTreeAppForm::kImageControllable);
  EXPECT_TRUE(enabled(TTreeAppAction::Logout));
  Window()->Action(TTreeAppAction::Start)->trigger();
  EXPECT_TRUE(QTest::qWaitFor([&] { return requests("20") == 1; }, 3000)) << "the drive was asked to start";
  EXPECT_TRUE(QTest::qWaitFor([&] { return commands(false, true, true, true); }, 3000))
      << "a running program cannot be started again";
  Window()->Action(TTreeAppAction::Stop)->trigger();
  EXPECT_TRUE(QTest::qWaitFor([&] { return requests("21") == 1; }, 3000)) << "the drive was asked to stop";
  EXPECT_TRUE(QTest::qWaitFor([&] { return commands(true, true, true, true); }, 3000));

  // A drive that does not accept control: no command, and the red picture.
  ASSERT_EQ(sim.Control("status cancontrol=0").rfind("OK", 0), 0u);
  EXPECT_TRUE(QTest::qWaitFor([&] { return commands(false, false, false, false); }, 3000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return picture.ImageIndex() == TTreeAppForm::kImageNoControl; }, 1000));
  EXPECT_TRUE(enabled(TTreeAppAction::Logout)) << "logging out does not need control";
  ASSERT_EQ(sim.Control("status cancontrol=auto").rfind("OK", 0), 0u);
  EXPECT_TRUE(QTest::qWaitFor([&] { return commands(true, true, true, true); }, 3000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return picture.ImageIndex() == TTreeAppForm::kImageControllable; }, 1000));
}

}  // namespace
