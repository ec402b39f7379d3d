// The parameter view in the windowed program against the simulated drive:
// selecting a parameter directory in the module tree shows its parameters
// with their values and units; keys and the editor write to the drive; a
// refused value comes up in a message box and stays in the editor. The
// test writes a screenshot of the window (build/ParameterView.png).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/ui/ProgramOverSimulator.h"
#include "params/ParameterViewModel.h"
#include "ui/QtText.h"
#include "ui/params/ParAppViewForm.h"
#include "ui/print/QtPrintTarget.h"

namespace {

class ParameterViewWindow : public uitest::ProgramOverSimulator {
 protected:
  void OpenMotorData() {
    ASSERT_TRUE(LoginThroughDialog("Drive on serial line", "COM1", "Axis X"));
    ASSERT_TRUE(WaitStarted("BOX1", 15000));
    OpenDirectory("Motor data");
  }
  void OpenDirectory(const QString& caption) {
    QTreeWidgetItem* directory = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (directory = OpenNode("Axis X on COM1", {"Parameters", caption})) != nullptr; },
                          3000));
    Window()->Tree().setCurrentItem(directory);
    ASSERT_TRUE(WaitUntil(
        [&] {
          return View() != nullptr && View()->List().topLevelItemCount() > 5 &&
                 View()->List().topLevelItem(0)->text(0) == ToQt(FirstRow(caption));
        },
        5000));
  }
  static std::string FirstRow(const QString& directory) {
    return directory == "Encoder" ? "Encoder type" : "Pole pairs";
  }
  TParAppViewForm* View() { return ShownForm<TParAppViewForm>(); }
  QTreeWidgetItem* Row(const QString& caption) {
    const auto found = View()->List().findItems(caption, Qt::MatchExactly, 0);
    return found.isEmpty() ? nullptr : found.front();
  }
};

TEST_F(ParameterViewWindow, ShowsADirectorysParametersAndWritesWhatIsEntered) {
  OpenMotorData();
  TParAppViewForm& view = *View();
  QTreeWidgetItem* pairs = Row("Pole pairs");
  ASSERT_NE(pairs, nullptr);
  EXPECT_EQ(pairs->text(1), "4");
  ASSERT_NE(Row("Rated current"), nullptr);
  EXPECT_EQ(Row("Rated current")->text(1).toStdString().substr(0, 1), "3") << "scaled into the unit system";

  // A key typed in the list starts the editor with it; Enter writes.
  view.List().setCurrentItem(pairs);
  view.List().setFocus();
  QTest::keyClick(&view.List(), '6');
  EXPECT_EQ(view.Editor().text(), "6");
  QTest::keyClick(&view.Editor(), Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return Row("Pole pairs")->text(1) == "6"; }, 5000));
  EXPECT_EQ(sim.Control("param? 0x1001"), "OK ram=6 rom=6");
  EXPECT_EQ(view.PathLabel().text(), "Path: \\Motor data\\Pole pairs");

  // A value beyond the limit: the message comes up, the text stays.
  view.Editor().setText("65");
  QTest::keyClick(&view.Editor(), Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return !MessageBoxTexts().empty(); }, 2000));
  EXPECT_EQ(MessageBoxTexts().front(), "Value is too big. The maximum is 64 ");
  EXPECT_EQ(view.Editor().text(), "65");
  CloseMessageBoxes();

  // Details hidden (the installation's setting), then shown with their widths.
  EXPECT_TRUE(view.List().isColumnHidden(2));
  view.ShowDetailsAction().trigger();
  EXPECT_FALSE(view.List().isColumnHidden(2));
  EXPECT_EQ(view.ShowDetailsAction().text(), "Hide Details");
  EXPECT_EQ(Row("Pole pairs")->text(4), "64");

  // The screenshot shows the encoder's settings, with the images of its switches.
  OpenDirectory("Encoder");
  Window()->resize(900, 560);
  QApplication::processEvents();
  const QImage shot = Window()->grab().toImage();
  EXPECT_TRUE(shot.save(QString::fromStdString(DV_SCREENSHOT_DIR "/ParameterView.png"), "PNG"));
}

// Save a parameter class through the window's Save, change the drive,
// then open the file: the view lists what differs and writes only that.
TEST_F(ParameterViewWindow, SavesAClassAndLoadsBackOnlyWhatDiffers) {
  OpenMotorData();
  TParAppViewForm& view = *View();
  const std::string file = (dir / "motor.set").string();
  std::vector<std::string> offered;
  view.AnswerChoice = [&](const std::vector<std::string>& entries) {
    offered = entries;
    return std::optional<std::string>("Motor data");
  };
  view.AnswerFile = [&](const std::string&, bool) { return std::optional<std::string>(file); };
  QAction* save = Window()->Action(TTreeAppAction::Save);
  ASSERT_TRUE(WaitUntil([&] { return save->isEnabled(); }, 3000));
  save->trigger();
  ASSERT_TRUE(WaitUntil([&] { return view.Beeps == 1; }, 5000)) << "a beep confirms the save";
  EXPECT_NE(std::find(offered.begin(), offered.end(), "Encoder"), offered.end());

  std::vector<TSetDifference> listed;
  view.AnswerConfirm = [&](const std::vector<TSetDifference>& differences) {
    listed = differences;
    return true;
  };
  view.List().setCurrentItem(Row("Pole pairs"));
  view.Editor().setText("12");
  QTest::keyClick(&view.Editor(), Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return Row("Pole pairs")->text(1) == "12"; }, 5000));
  Window()->Action(TTreeAppAction::OpenProject)->trigger();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].Name, "MotorPolePairs");
  EXPECT_EQ(listed[0].FileText, "4");
  ASSERT_TRUE(WaitUntil([&] { return Row("Pole pairs")->text(1) == "4"; }, 5000));
  EXPECT_EQ(sim.Control("param? 0x1001"), "OK ram=4 rom=4");
}

// Print from the view: the printer is chosen (here a PDF file), the values
// are read, and the whole tree lands in the file.
TEST_F(ParameterViewWindow, PrintsTheWholeTreeIntoTheChosenTarget) {
  OpenMotorData();
  TParAppViewForm& view = *View();
  const std::filesystem::path pdf = dir / "tree.pdf";
  view.AnswerPrinter = [&]() -> std::unique_ptr<IPrintTarget> { return std::make_unique<TQtPdfTarget>(pdf.string()); };
  QAction* print = nullptr;
  for (QAction* action : Window()->findChildren<QAction*>())
    if (action->text() == "&Print") print = action;
  ASSERT_NE(print, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return print->isEnabled(); }, 3000));
  print->trigger();
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(pdf); }, 10000));
  std::ifstream in(pdf, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
  EXPECT_NE(bytes.find("/Count "), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(pdf.string() + ".tmp"));
  EXPECT_TRUE(MessageBoxTexts().empty());
}

}  // namespace
