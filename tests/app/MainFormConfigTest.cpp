// Start-up reads the program registry and the view configuration; closing
// writes the view configuration back only when something in it changed.
#include <sys/stat.h>

#include <fstream>

#include "script/SLDictionary.h"
#include "platform/TcpSocket.h"
#include "runtime/MxRemoteServer.h"
#include "talk/PortMap.h"
#include "talk/host/RemoteMessaging.h"
#include "tests/app/MainFormFixture.h"

namespace {

class MainFormConfig : public MainFormFixture {
 protected:
  std::string ReadViewConfig() const {
    std::ifstream in(dir / "ViewConfig.ini", std::ios::binary);
    // Reads the whole file as bytes. If the file cannot be opened the stream yields nothing and
    // the result is empty.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // As the user closing every window after start-up opened them.
  void CloseWindows() {
    while (!form->WindowList().empty()) form->UnregisterWindow(*form->WindowList().front().second);
  }
  // The message FormCreate raised, empty when it did not.
  std::string FormCreateError() {
    // Unlike Run, this does not go on into the loop, so a test sees a start-up failure by itself.
    try {
      form->FormCreate();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
};

// Uses the files SetUp copies. The tree window opens once with the shipped caption, and
// CloseWindows then empties the window menu, so the loop ends with 0.
TEST_F(MainFormConfig, ShippedConfigurationOpensTheTreeWindowWithoutAutomaticLogin) {
  Create({"-NoAuto"});
  std::string windowMenuCaption;
  // The caption is read in a deferred action, after the tree window has registered and before
  // CloseWindows removes it.
  EXPECT_EQ(Run(3000, [&] {
              form->DeferAction([&] {
                windowMenuCaption = form->WindowMenu().Entry(0).Caption();
                CloseWindows();
              });
            }),
            0);
  EXPECT_EQ(shell.calls, std::vector<std::string>{"tree:Trivek Dravoneth - V 3.0"});
  EXPECT_EQ(windowMenuCaption, "&1 Trivek Dravoneth - V 3.0");
  EXPECT_EQ(form->WindowMenu().Count(), 0);
  EXPECT_EQ(form->ViewInfo()->GetStringWithName("Name"), "Tree");
  EXPECT_FALSE(form->AutoLoginInfo()->GetBooleanWithName("Auto"));
  // The registry, baud rate, unit system and login lists below all come from the shipped archive
  // and view configuration.
  EXPECT_EQ(form->ProgramRegistry().GetDirKey("Devices\\Profiles")->GetCount(), 5);
  EXPECT_EQ(form->BaudRate(), 38400u);
  EXPECT_EQ(form->UnitManager().UnitSystem(), usMetric);
  EXPECT_NE(form->UnitManager().FindBaseUnit("Time"), nullptr);
  EXPECT_TRUE(notifier.messages.empty());
  EXPECT_EQ(form->LoginModel().Profiles().size(), 4u) << "the main task filled the login dialog";
  EXPECT_EQ(form->LoginModel().Ports().size(), 10u);
  EXPECT_EQ(form->Language(), "English");
}

TEST_F(MainFormConfig, CaptionComesFromViewInfoAndWithoutANameNoWindowOpens) {
  // Swaps the leading ViewInfo directory of the minimal configuration for one with a caption and
  // an icon file that does not exist. The caption reaches the shell, and the missing icon does not
  // stop start-up.
  UseConfiguration(MinimalConfiguration("/Extra [D ]").replace(
      0, std::string("[D /ViewInfo [D /Name 'Tree' ]").size(),
      "[D /ViewInfo [D /Name 'Tree' /DravonethCaption 'Line 4 drives' /IconFile '/no/such.ico' ]"));
  Create({"-NoAuto"});
  EXPECT_EQ(Run(3000, [&] { form->DeferAction([&] { CloseWindows(); }); }), 0);
  EXPECT_EQ(shell.calls, std::vector<std::string>{"tree:Line 4 drives"});

  for (const char* viewInfo : {"[D ]", "[D /Name 'Zulk' ]"}) {
    SCOPED_TRACE(viewInfo);
    shell.calls.clear();
    std::string text = MinimalConfiguration();
    // 17 is the length of "[D /Name 'Tree' ]". The ViewInfo value becomes an empty directory or an
    // unknown view name, and neither opens a window.
    text.replace(text.find("[D /Name 'Tree' ]"), 17, viewInfo);
    UseConfiguration(text);
    Create({"-NoAuto"});
    EXPECT_EQ(Run(3000), 0) << "no window: the program closes at once";
    EXPECT_TRUE(shell.calls.empty());
  }
}

TEST_F(MainFormConfig, IniFileOptionNamesAnotherEntryOfTheConfigurationArchive) {
  // Stores the configuration as the archive entry "Line4.ini"; the option selects it instead of
  // the default entry. The AUTOLOGIN profile read back shows which entry was used.
  UseConfiguration(MinimalConfiguration("", "/Auto #0 /Profile 'Other'"), "Line4.ini");
  Create({"-NoForm", "-NoAuto", "-INIFile:Line4.ini"});
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(form->AutoLoginInfo()->GetStringWithName("Profile"), "Other");
}

TEST_F(MainFormConfig, MissingPiecesStopStartUpWithAMessageNamingThem) {
  struct Case {
    std::string removed, args, message;
  };
  // Each case either removes one required directory or names an absent archive entry. FormCreate
  // must then throw a message that contains the given text.
  const std::vector<Case> cases = {
      {"/ViewInfo [D /Name 'Tree' ]", "", "no object named ViewInfo"},
      {"/AUTOLOGIN [D /Auto #0 ]", "", "no object named AUTOLOGIN"},
      {"/COMMUNICATION [D ]", "", "no object named COMMUNICATION"},
      {"", "-INIFile:Absent.ini", "'Archives\\Config\\Absent.ini' not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::string text = MinimalConfiguration();
    // An empty removal leaves the text whole, for the case that only adds an option.
    if (!c.removed.empty()) text.erase(text.find(c.removed), c.removed.size());
    UseConfiguration(text);
    std::vector<std::string> args{"-NoForm", "-NoAuto"};
    if (!c.args.empty()) args.push_back(c.args);
    Create(args);
    EXPECT_NE(FormCreateError().find(c.message), std::string::npos);
    form.reset();
  }
  // A unit system by a name that is none.
  std::ofstream(dir / "ViewConfig.ini") << "[D /ViewConfig [D /Language 'English' /UnitSystem 'metric' ] ]\n";
  Create({"-NoForm", "-NoAuto"});
  // This message is compared whole, while the cases above only check that it contains a part.
  EXPECT_EQ(FormCreateError(), "StrToUnitSystem: unit system with ID 'metric' not found");
  // A view configuration without its directory.
  std::ofstream(dir / "ViewConfig.ini") << "[D /Other [D ] ]\n";
  // Puts the minimal configuration back, so the view configuration is the only thing at fault.
  UseConfiguration(MinimalConfiguration());
  Create({"-NoForm", "-NoAuto"});
  EXPECT_NE(FormCreateError().find("no object named ViewConfig"), std::string::npos);
}

TEST_F(MainFormConfig, MissingLoginDirectoryIsShownAndTheProgramGoesOn) {
  std::string text = MinimalConfiguration();
  // Erases from "/Login" up to but not including "/Devices". In the minimal text that removes the
  // Login directory with its three subdirectories.
  text.erase(text.find("/Login"), text.find("/Devices") - text.find("/Login"));
  UseConfiguration(text);
  Create({"-NoForm", "-NoAuto"});
  EXPECT_EQ(Run(), 0) << "idle and closing as usual";
  // Unlike the pieces above, a missing Login directory does not stop start-up. It is shown once
  // through the notifier, and the login dialog gets no profiles.
  ASSERT_EQ(notifier.messages.size(), 1u);
  EXPECT_NE(notifier.messages[0].find("Login"), std::string::npos) << notifier.messages[0];
  EXPECT_TRUE(form->LoginModel().Profiles().empty());
}

TEST_F(MainFormConfig, CommunicationDirectorySetsBaudRateOverTheOptionAndMapsPorts) {
  // 19 is the length of "/COMMUNICATION [D ]". The second MinimalConfiguration call only supplies
  // the position, found in an equal string.
  UseConfiguration(MinimalConfiguration().replace(
      MinimalConfiguration().find("/COMMUNICATION [D ]"), 19,
      "/COMMUNICATION [D /TP2BAUD 115200 /PortMap [D /com7 '/tmp/dv-line-7' ] ]"));
  // The option asks for 19200, but the directory's 115200 wins.
  Create({"-NoForm", "-NoAuto", "-TP2BAUD:19200"});
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(form->BaudRate(), 115200u);
  // "com7" in the directory answers a lookup of "COM7".
  EXPECT_EQ(TPortMap::Program().Resolve("COM7"), "/tmp/dv-line-7");

  UseConfiguration(MinimalConfiguration().replace(MinimalConfiguration().find("/COMMUNICATION [D ]"), 19,
                                                  "/COMMUNICATION [D /TP2BAUD -5 ]"));
  // A negative rate is refused when FormCreate reads the directory.
  Create({"-NoForm", "-NoAuto"});
  EXPECT_NE(FormCreateError().find("-5 is not a baud rate"), std::string::npos);
}

// A server moves motors for whoever connects: the configuration says where
// it listens and whom it lets in; anyone else is closed on at once.
TEST_F(MainFormConfig, CommunicationDirectorySaysWhereAServerListensAndWhomItLetsIn) {
  // Port 0 leaves the choice of port to the system. The check connects to the port the server
  // reports and expects the listen address echoed unchanged.
  UseConfiguration(MinimalConfiguration().replace(
      MinimalConfiguration().find("/COMMUNICATION [D ]"), 19,
      "/COMMUNICATION [D /RemoteListen '127.0.0.1:0' /RemoteClients '10.9.9.9, 10.9.9.8' ]"));
  Create({"SERVER", "-NoForm"});
  std::string refused = "<not tried>";
  std::function<void()> check = [&] {
    TRemoteMessaging& remote = *form->Services().Find<TRemoteMessaging>();
    if (remote.Server() == nullptr) return form->DeferAction(check);  // the main task has not started it yet
    EXPECT_EQ(remote.ListenAddress(), "127.0.0.1:0");
    EXPECT_EQ(remote.AllowedClients(), (std::vector<std::string>{"10.9.9.9", "10.9.9.8"}));
    platform::TcpSocket peer = platform::TcpSocket::Connect("127.0.0.1", std::to_string(remote.Server()->Port()));
    char byte;
    long got = platform::TcpSocket::kWouldBlock;
    for (int i = 0; i < 2000 && (got == platform::TcpSocket::kWouldBlock || got == platform::TcpSocket::kFailed); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      got = peer.Receive(&byte, 1);
    }
    refused = got == platform::TcpSocket::kClosed ? "closed" : "still open";
    form->CloseMainForm();
  };
  EXPECT_EQ(Run(3000, [&] { form->DeferAction(check); }), 0);
  EXPECT_EQ(refused, "closed");
  EXPECT_EQ(form->MainState(), msServer);
}

TEST_F(MainFormConfig, CloseWritesTheViewConfigurationOnlyWhenItChanged) {
  // The shipped file is kept so that a close without changes can be shown to leave it byte for
  // byte, with no backup.
  const std::string shipped = ReadViewConfig();
  Create({"-NoForm", "-NoAuto"});
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(ReadViewConfig(), shipped);
  EXPECT_FALSE(std::filesystem::exists(dir / "ViewConfig.bak"));

  // Changed, and the file read-only: it is written all the same.
  ::chmod((dir / "ViewConfig.ini").c_str(), 0444);
  Create({"-NoForm", "-NoAuto"});
  // Changing the unit system while the loop runs is the change that makes close save.
  EXPECT_EQ(Run(3000, [&] { form->UnitManager().SetUnitSystem(usImperial); }), 0);
  const std::string saved = ReadViewConfig();
  EXPECT_TRUE(notifier.messages.empty()) << notifier.messages.front();
  EXPECT_NE(saved.find("/UnitSystem 'Imperial'"), std::string::npos) << saved;
  EXPECT_NE(saved.find("/Language 'English'"), std::string::npos) << saved;

  // A third start shows the saved value is read back.
  Create({"-NoForm", "-NoAuto"});
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(form->UnitManager().UnitSystem(), usImperial) << "read back at the next start";
}

TEST_F(MainFormConfig, CloseThatCannotSaveIsReportedAndStillCloses) {
  // Without the keys there is nothing to change in place: the file stays.
  const std::string text = "[D /ViewConfig [D ] ]\n";
  std::ofstream(dir / "ViewConfig.ini") << text;
  Create({"-NoForm", "-NoAuto"});
  // A language change needs a Language key to replace. The file has none, so close reports this
  // once and leaves the file exactly as it was written.
  EXPECT_EQ(Run(3000, [&] { form->SetLanguage("Deutsch"); }), 0);
  EXPECT_EQ(ReadViewConfig(), text);
  ASSERT_EQ(notifier.messages.size(), 1u);
  EXPECT_NE(notifier.messages[0].find("Language"), std::string::npos) << notifier.messages[0];
}

}  // namespace
