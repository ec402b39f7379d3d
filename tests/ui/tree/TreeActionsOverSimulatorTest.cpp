// The module tree window's actions in the windowed program, against the
// drive simulator: logged in through the window, the engineer resets the
// drive, downloads the shipped firmware, saves and opens a configuration
// through the selection dialog, runs a script, logs in by hand, picks a
// unit system, opens the about box and the home page, and closes the last
// window, which ends the program. What the drive received, what landed in
// its flash and what the program wrote or showed is checked each time.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "devices/modules/ModuleService.h"
#include "script/StorageManager.h"
#include "tests/devices/modules/ModuleTestKit.h"
#include "tests/partreegen/HexCheck.h"
#include "tests/ui/ProgramOverSimulator.h"
#include "ui/tree/ModCheckForm.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

ino_t InodeOf(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Answers the first visible top-level window of type W that answer takes
// (returns true for), polling while the events run, modal loops included.
// Once this object is gone a window that never came is no longer waited for.
template <typename W>
class WhenShown {
 public:
  explicit WhenShown(std::function<bool(W&)> answer) : poll_(std::make_shared<std::function<void()>>()) {
    std::weak_ptr<std::function<void()>> again = poll_;
    *poll_ = [this, again, answer = std::move(answer)] {
      for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<W*>(widget); window != nullptr && window->isVisible() && answer(*window)) {
          answered_ = true;
          return;
        }
      QTimer::singleShot(10, qApp, [again] {
        if (auto call = again.lock()) (*call)();
      });
    };
    QTimer::singleShot(0, qApp, [again] {
      if (auto call = again.lock()) (*call)();
    });
  }
  WhenShown(const WhenShown&) = delete;
  WhenShown& operator=(const WhenShown&) = delete;
  bool Answered() const { return answered_; }

 private:
  bool answered_ = false;
  std::shared_ptr<std::function<void()>> poll_;
};

// What the selection dialog showed: its caption, and each node's text with
// its tick, the top node first.
struct ShownSelection {
  std::string caption;
  std::vector<std::pair<std::string, bool>> nodes;
};

// A script's log window as it shows.
struct MemoShown {
  std::string caption, action, text;
  int progress = -1;
  bool progressShown = false;
};

// The script log windows on screen: the download's window stays after its
// script ended, for the engineer to read.
std::vector<MemoShown> ShownMemos() {
  std::vector<MemoShown> shown;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* memo = dynamic_cast<TScrLogForm*>(widget); memo != nullptr && memo->isVisible())
      shown.push_back({memo->windowTitle().toStdString(), memo->ActionLabel().text().toStdString(),
                       memo->PlainView().toPlainText().toStdString(), memo->ProgressBar().value(),
                       !memo->ProgressPanel().isHidden()});
  return shown;
}

class TreeActions : public uitest::ProgramOverSimulator {
 protected:
  static constexpr const char* kNode = "Axis X on COM1";

  // Logged in through the window with the device's node selected and the
  // drive accepting commands.
  void LogIn() {
    ASSERT_TRUE(LoginThroughDialog("Drive on serial line", "COM1", "Axis X"));
    ASSERT_TRUE(WaitStarted("BOX1", 15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return DeviceNode(kNode) != nullptr; }, 2000));
    Window()->Tree().setCurrentItem(DeviceNode(kNode));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Enabled(TTreeAppAction::Reset); }, 3000));
  }

  bool Enabled(TTreeAppAction action) { return Window()->Action(action)->isEnabled(); }
  void Trigger(TTreeAppAction action) { Window()->Action(action)->trigger(); }

  // The window's file dialog answers file (nullopt: cancelled) and keeps
  // what it was asked.
  struct FileQuestion {
    std::string filter, defaultExt;
    bool save = false;
  };
  void AnswerFile(std::optional<fs::path> file) {
    Window()->AskFile = [this, file](const QString& filter, const QString& defaultExt, bool save) {
      asked.push_back({filter.toStdString(), defaultExt.toStdString(), save});
      return file ? std::optional<std::string>(file->string()) : std::nullopt;
    };
  }

  // Requests of the drive by their command byte (two hex digits).
  int Requests(const std::string& command) {
    int count = 0;
    for (const std::string& body : sim.LogData("RX")) count += body.compare(0, 2, command) == 0;
    return count;
  }

  TModuleService& Modules() {
    return static_cast<TModuleService&>(Devices().GetDevice("BOX1").GetService("ModuleService"));
  }

  // Saves or opens through the window (action), the selection dialog
  // unticking the named entries and closing with the button; what it showed.
  std::optional<ShownSelection> TransferThroughDialog(TTreeAppAction action, const std::vector<std::string>& untick,
                                                      const QString& button) {
    std::optional<ShownSelection> shown;
    WhenShown<TModCheckForm> dialog([&](TModCheckForm& form) {
      ShownSelection seen{form.windowTitle().toStdString(), {}};
      QTreeWidgetItem* top = form.Tree().topLevelItem(0);
      seen.nodes.emplace_back(top->text(0).toStdString(), top->checkState(0) == Qt::Checked);
      for (int i = 0; i < top->childCount(); ++i) {
        QTreeWidgetItem* child = top->child(i);
        seen.nodes.emplace_back(child->text(0).toStdString(), child->checkState(0) == Qt::Checked);
        if (std::find(untick.begin(), untick.end(), child->text(0).toStdString()) == untick.end()) continue;
        // The engineer's click: the press selects the node, the click toggles it.
        QTest::mouseClick(form.Tree().viewport(), Qt::LeftButton, {}, form.Tree().visualItemRect(child).center());
      }
      shown = seen;
      for (QAbstractButton* b : form.findChildren<QAbstractButton*>())
        if (b->text() == button) b->click();
      return true;
    });
    Trigger(action);
    const bool done =
        QTest::qWaitFor([&] { return dialog.Answered() && Modules().Operation() == TModuleService::opNone; }, 5000);
    EXPECT_TRUE(done) << "the transfer ended";
    return shown;
  }

  std::vector<FileQuestion> asked;
  // Two kinds of data the drive's configuration holds; registered with the
  // logged-in device's module service, they outlive the program.
  modtest::TTestInterface parameters{"Parameters", {"Parameters"}};
  modtest::TTestInterface curves{"Curves", {"Curve"}};
};

TEST_F(TreeActions, ResetAsksTheDriveAndTheStatusFollows) {
  LogIn();
  Trigger(TTreeAppAction::Start);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Enabled(TTreeAppAction::Start) && Requests("20") == 1; }, 3000))
      << "the drive's program runs";
  Trigger(TTreeAppAction::Reset);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Requests("22") == 1; }, 3000)) << "the drive was asked to reset";
  EXPECT_TRUE(QTest::qWaitFor([&] { return Enabled(TTreeAppAction::Start); }, 3000))
      << "after the reset the program no longer runs, so it can be started again";
  EXPECT_FALSE(Window()->Form().SelectedStatus().isRunning);
  EXPECT_EQ(Requests("21"), 0) << "a reset is not a stop";
  EXPECT_TRUE(MessageBoxTexts().empty());
}

TEST_F(TreeActions, DownloadFromTheWindowLandsInFlashWithItsProgress) {
  // A quicker flash than the real one's: the sequence is what is tested.
  ASSERT_EQ(sim.Control("option pending.23=20"), "OK");
  ASSERT_EQ(sim.Control("option pending.32=2"), "OK");
  ASSERT_EQ(sim.Control("fillmem 0x012000 4096 0x00"), "OK");  // so that the download shows
  LogIn();

  // Cancelled, and a file of another kind: the drive hears nothing of it.
  ASSERT_EQ(sim.Control("mark refused"), "OK");
  AnswerFile(std::nullopt);
  Trigger(TTreeAppAction::Download);
  AnswerFile(dir / "notes.txt");
  Trigger(TTreeAppAction::Download);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !MessageBoxTexts().empty(); }, 2000));
  EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>{"TStatusService.Setup: unknown file extension .TXT"});
  CloseMessageBoxes();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].filter, "H86 file (*.h86)|*.h86|HX2 file (*.hx2)|*.hx2|GR2 file (*.gr2)|*.gr2");
  EXPECT_EQ(asked[0].defaultExt, "h86");
  EXPECT_FALSE(asked[0].save);

  ASSERT_EQ(sim.Control("mark download"), "OK");
  const fs::path firmware = dir / "Firmware" / "SIMDRIVE_V1S3.h86";
  AnswerFile(firmware);
  Trigger(TTreeAppAction::Download);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return ShownMemos().size() == 1 && ShownMemos().front().action == "Download complete"; }, 15000))
      << "the download's window stays with its end";
  const MemoShown memo = ShownMemos().front();
  EXPECT_EQ(memo.caption, "Download");
  EXPECT_TRUE(memo.progressShown);
  EXPECT_EQ(memo.progress, 100);
  EXPECT_EQ(memo.action, "Download complete");
  EXPECT_NE(memo.text.find("Download " + firmware.string()), std::string::npos) << memo.text;
  EXPECT_NE(memo.text.find("written and verified"), std::string::npos) << memo.text;

  // Every data byte of the file reads back from the drive's flash.
  std::map<uint32_t, uint8_t> expected;
  ASSERT_EQ(hexcheck::Read(ReadFile(firmware), expected), "");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(sim.BytesDiffering(expected), 0u) << "of " << expected.size() << " bytes";

  // The refused requests never reached the drive: no stop, erase or write
  // before the real download.
  const std::vector<std::string> log = sim.Log();
  const auto marked = [&](const char* name) {
    return std::find_if(log.begin(), log.end(),
                        [&](const std::string& l) { return l.find(name) != std::string::npos; });
  };
  const auto refused = marked("MARK refused"), download = marked("MARK download");
  ASSERT_TRUE(refused < download && download != log.end());
  for (auto line = refused; line != download; ++line)
    for (const char* command : {"RX 21", "RX 23", "RX 32"}) EXPECT_NE(line->rfind(command, 0), 0u) << *line;
  EXPECT_NE(std::find_if(download, log.end(), [](const std::string& l) { return l.rfind("RX 23", 0) == 0; }), log.end())
      << "the download erased the flash";
  EXPECT_TRUE(MessageBoxTexts().empty()) << MessageBoxTexts().front();

  // A download the drive refuses on the way says so; its window stays with
  // the last step it took.
  ASSERT_EQ(sim.Control("fail 0x32 0x06 1"), "OK");
  Trigger(TTreeAppAction::Download);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !MessageBoxTexts().empty(); }, 10000));
  const std::string told = MessageBoxTexts().front();
  EXPECT_EQ(told.rfind("firmware download script failed (", 0), 0u) << told;
  EXPECT_NE(told.find("writing the block at $012000 failed (result 6)"), std::string::npos) << told;
  const std::vector<MemoShown> shown = ShownMemos();
  ASSERT_EQ(shown.size(), 2u);
  const auto stopped = std::find_if(shown.begin(), shown.end(),
                                    [](const MemoShown& m) { return m.action != "Download complete"; });
  ASSERT_NE(stopped, shown.end());
  EXPECT_EQ(stopped->action, "Writing 4096 bytes at $012000");
  CloseMessageBoxes();

  // The status is polled again after the downloads: the commands follow the drive.
  ASSERT_EQ(sim.Control("status cancontrol=0").rfind("OK", 0), 0u);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Enabled(TTreeAppAction::Download); }, 3000));
}

TEST_F(TreeActions, SaveAndOpenThroughTheSelectionDialog) {
  LogIn();
  parameters.Values = {"gain 12", "limit 300"};
  curves.Values = {"cam 1"};
  // Stand-ins whose items the test can see, in place of the drive's own parameter sets.
  Modules().UnregisterDataInterface(*Modules().FindInterface("Parameters"));
  for (const char* own : {"Variables", "Oscilloscope", "NewCurve", "Curve"})  // their types
    Modules().UnregisterDataInterface(*Modules().FindInterface(own));
  Modules().RegisterDataInterface(parameters);
  Modules().RegisterDataInterface(curves);
  const fs::path file = dir / "drive.tvc";
  std::ofstream(file) << "an older file";
  const ino_t before = InodeOf(file);

  // Saved without the curves: the file is replaced by a complete new one.
  AnswerFile(file);
  std::optional<ShownSelection> shown = TransferThroughDialog(TTreeAppAction::SaveAs, {"Curves"}, "Ok");
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->caption, "Select the data to be saved.");
  using Nodes = std::vector<std::pair<std::string, bool>>;
  EXPECT_EQ(shown->nodes, (Nodes{{"Save All", true}, {"Parameters", true}, {"Curves", true}}));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].filter, "Trivek Configuration (*.tvc)|*.tvc");
  EXPECT_EQ(asked[0].defaultExt, "tvc");
  EXPECT_TRUE(asked[0].save);
  EXPECT_NE(InodeOf(file), before) << "written under another name and renamed over the old file";
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  TSLRef<TSLStorageObject> stored = Form().StorageManager().GetObject("file://" + file.string());
  auto* root = dynamic_cast<TSLDictionary*>(stored->GetData());
  ASSERT_NE(root, nullptr) << ReadFile(file);
  auto* items = devconfig::Entry<TSLArray>(root, "Items");
  ASSERT_NE(items, nullptr);
  std::vector<std::string> saved;
  for (int i = 0; i < items->GetCount(); ++i)
    saved.push_back(devconfig::Text(dynamic_cast<TSLDictionary*>(items->GetObjAtIndex(i)), "Data"));
  EXPECT_EQ(saved, (std::vector<std::string>{"gain 12", "limit 300"}));

  // Cancel leaves the file as it was.
  const std::string saveText = ReadFile(file);
  const ino_t savedInode = InodeOf(file);
  parameters.Values = {"changed"};
  shown = TransferThroughDialog(TTreeAppAction::SaveAs, {}, "Cancel");
  ASSERT_TRUE(shown);
  EXPECT_EQ(ReadFile(file), saveText);
  EXPECT_EQ(InodeOf(file), savedInode);

  // Opened again: the dialog offers what the file holds, and it is loaded.
  AnswerFile(file);
  shown = TransferThroughDialog(TTreeAppAction::Open, {}, "Ok");
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->caption, "Select the data to be imported.");
  EXPECT_EQ(shown->nodes, (Nodes{{"Import All", true}, {"Parameters", true}}));
  EXPECT_EQ(asked.back().filter, "Trivek Configuration (*.tvc)|*.tvc|All files (*.*)|*.*");
  EXPECT_FALSE(asked.back().save);
  EXPECT_EQ(parameters.Loaded, (std::vector<std::string>{"gain 12", "limit 300"}));
  EXPECT_TRUE(curves.Loaded.empty());
  EXPECT_TRUE(MessageBoxTexts().empty());
  Modules().UnregisterDataInterface(curves);
  Modules().UnregisterDataInterface(parameters);
}

TEST_F(TreeActions, RunScriptRunsTheChosenFileAndReportsOneThatCannotRun) {
  const fs::path out = dir / "out.stx";
  const fs::path script = dir / "answer.sct";
  std::ofstream(script) << "[B\n6 7 mul 'file://" << out.string() << "' exch saveobj\n]\n";
  AnswerFile(script);
  Trigger(TTreeAppAction::RunScript);
  ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(out); }, 5000));
  EXPECT_NE(ReadFile(out).find("42"), std::string::npos) << ReadFile(out);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].filter, "Script (*.sct)|*.sct");
  EXPECT_EQ(Window()->Form().ScriptFile(), script.string());

  AnswerFile(dir / "missing.sct");
  Trigger(TTreeAppAction::RunScript);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !MessageBoxTexts().empty(); }, 3000));
  EXPECT_NE(MessageBoxTexts().front().find("missing.sct"), std::string::npos) << MessageBoxTexts().front();
}

TEST_F(TreeActions, ManualLoginUnitSystemAboutAndHomePage) {
  ASSERT_TRUE(LoginThroughDialog("Drive on serial line", "COM1", "Bench", TTreeAppAction::ManualLogin));
  ASSERT_TRUE(WaitStarted("BOX1", 15000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return DeviceNode("Bench on COM1") != nullptr; }, 2000));
  EXPECT_TRUE(uitest::HoldsOpen(sim.SlavePath()));

  const struct {
    TTreeAppAction item;
    TUnitSystem system;
  } units[] = {{TTreeAppAction::UnitSI, usSI}, {TTreeAppAction::UnitEnglish, usEnglish},
               {TTreeAppAction::UnitMetric, usMetric}};
  for (const auto& unit : units) {
    Trigger(unit.item);
    EXPECT_EQ(Form().UnitManager().UnitSystem(), unit.system);
    for (const auto& other : units)
      EXPECT_EQ(Window()->Action(other.item)->isChecked(), other.item == unit.item) << static_cast<int>(unit.system);
  }

  std::string about;
  WhenShown<QMessageBox> aboutBox([&](QMessageBox& box) {
    if (box.windowTitle() != QStringLiteral("About Dravoneth")) return false;
    about = box.text().toStdString();
    box.accept();
    return true;
  });
  Trigger(TTreeAppAction::About);  // modal: back once the box is closed
  EXPECT_TRUE(aboutBox.Answered());
  EXPECT_NE(about.find("Dravoneth"), std::string::npos) << about;

  std::vector<std::string> opened;
  Window()->OpenUrl = [&](const QString& url) { opened.push_back(url.toStdString()); };
  Trigger(TTreeAppAction::HomePage);
  EXPECT_EQ(opened, std::vector<std::string>{TTreeAppWindow::kHomePage});
  EXPECT_TRUE(MessageBoxTexts().empty());
}

TEST_F(TreeActions, ClosingTheLastWindowEndsTheProgramAndKeepsTheUnitSystem) {
  Trigger(TTreeAppAction::Commander);
  ASSERT_EQ(Form().WindowList().size(), 2u) << "Commander opens a second window";
  TTreeAppWindow* first = Window();
  Trigger(TTreeAppAction::UnitEnglish);
  first->Action(TTreeAppAction::Exit)->trigger();
  ASSERT_EQ(Form().WindowList().size(), 1u);
  QTest::qWait(300);
  EXPECT_FALSE(Form().Closing()) << "another window is still open";
  Window()->Action(TTreeAppAction::Exit)->trigger();
  EXPECT_TRUE(QTest::qWaitFor([&] { return Form().Closing(); }, 2000)) << "the last window closed the program";
  EXPECT_NE(ReadFile(dir / "ViewConfig.ini").find("/UnitSystem 'English'"), std::string::npos)
      << "the changed unit system is kept for the next start";
}

}  // namespace
