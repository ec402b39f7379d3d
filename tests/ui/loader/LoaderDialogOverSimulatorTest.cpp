// The loader demo tool window and the loader dialog in the windowed program
// against the simulated drive: a load aborted with the dialog's button, then
// one that goes through, with the dialog's log, progress and button as the
// engineer sees them (build/LoaderDialog.png).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <fstream>

#include "tests/loader/HexFileText.h"
#include "tests/ui/ProgramOverSimulator.h"
#include "ui/loader/LoaderDemoForm.h"
#include "ui/loader/LoaderDialogForm.h"

namespace {

// count 16-byte records from the address under the upper address.
std::string Records(uint16_t upper, uint16_t address, uint32_t count) {
  std::vector<uint8_t> bytes(count * 16);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  return loadertest::UpperAddress(upper) + loadertest::DataRecords(address, bytes) + loadertest::EndRecord();
}

class LoaderWindows : public uitest::ProgramOverSimulator {
 protected:
  TLoaderDialogForm* DialogForm() {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* form = dynamic_cast<TLoaderDialogForm*>(widget); form != nullptr && form->isVisible()) return form;
    return nullptr;
  }
  std::string HexFile(const std::string& name, const std::string& text) {
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

TEST_F(LoaderWindows, DemoLoadsIntoFlashAndTheDialogShowsIt) {
  ASSERT_TRUE(LoginThroughDialog("Drive on serial line", "COM1", "Axis X"));
  ASSERT_TRUE(WaitStarted("BOX1", 15000));
  program->Shell().ShowToolWindow("&Loader Demo");
  TLoaderDemoForm* demo = program->Shell().LoaderDemo();
  ASSERT_NE(demo, nullptr);
  std::vector<std::string> refused;
  demo->ShowError = [&](const std::string& text) { refused.push_back(text); };
  demo->DeviceEdit().setText("BOX1");
  QTest::mouseClick(&demo->ConnectButton(), Qt::LeftButton);
  ASSERT_TRUE(refused.empty()) << refused.front();
  ASSERT_TRUE(demo->Demo().IsConnected());

  // Aborted with the dialog's button in the middle of a long load.
  demo->FileEdit().setText(QString::fromStdString(HexFile("big.h86", Records(3, 0x0000, 1024))));
  QTest::mouseClick(&demo->LoadButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return DialogForm() != nullptr && demo->Demo().Records() >= 50; }, 10000));
  EXPECT_EQ(DialogForm()->Button().text(), QStringLiteral("Abort"));
  QTest::mouseClick(&DialogForm()->Button(), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return demo->Demo().Outcome() != TLoaderDemo::loNone && demo->Demo().Idle(); }, 10000));
  EXPECT_EQ(demo->Demo().Outcome(), TLoaderDemo::loFailed);
  QListWidget& log = DialogForm()->LogList();
  EXPECT_EQ(log.item(log.count() - 1)->text(), QStringLiteral("file loading aborted by user."));

  // Then a load that goes through.
  demo->FileEdit().setText(QString::fromStdString(HexFile("small.h86", Records(3, 0x4000, 40))));
  QTest::mouseClick(&demo->LoadButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return demo->Demo().Outcome() != TLoaderDemo::loNone && demo->Demo().Idle(); }, 10000));
  TLoaderDialogForm* dialog = DialogForm();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Load Hex-File"));
  EXPECT_EQ(dialog->LogList().item(dialog->LogList().count() - 1)->text(), QStringLiteral("file successfully loaded."));
  EXPECT_EQ(dialog->ActionLabel().text(), QStringLiteral("Line Nr. 42"));
  EXPECT_GE(dialog->ProgressBar().value(), 99);
  EXPECT_EQ(dialog->Button().text(), QStringLiteral("Close"));
  const std::string peek = sim.Control("peek 0x034000 4");
  EXPECT_EQ(peek, "OK 00010203") << peek;
  EXPECT_TRUE(dialog->grab().toImage().save(QString::fromStdString(DV_SCREENSHOT_DIR "/LoaderDialog.png"), "PNG"));
  // Close hides the dialog once nobody is served.
  QTest::mouseClick(&dialog->Button(), Qt::LeftButton);
  EXPECT_FALSE(dialog->isVisible());

  // A file that went away after it was chosen is refused by name.
  demo->FileEdit().setText(QString::fromStdString((dir / "gone.h86").string()));
  QTest::mouseClick(&demo->LoadButton(), Qt::LeftButton);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0], "file with name '" + (dir / "gone.h86").string() + "' doesn't exist");
}

}  // namespace
