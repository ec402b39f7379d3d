#pragma once
// The windowed program in process, installed in a scratch directory (the
// shipped configuration without automatic login, the parameter trees, the
// download script and the firmware files), with "COM1" leading to a drive
// simulator on a pseudo-terminal; and the engineer's ways of working its
// module tree window: the login dialog, the device's node, logging out, the
// message boxes that came up.
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devices/Device.h"
#include "talk/PortMap.h"
#include "tests/drivesim/SimulatorProcess.h"
#include "tests/ui/QtApp.h"
#include "ui/script/ScrLogForm.h"
#include "ui/shell/QtProgram.h"

namespace uitest {

// Whether this process has a descriptor open on the terminal at path.
inline bool HoldsOpen(const std::string& path) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    std::error_code linkError;
    if (std::filesystem::read_symlink(entry.path(), linkError).string() == path) return true;
  }
  return false;
}

class ProgramOverSimulator : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    ASSERT_TRUE(sim.Ready()) << sim.Stderr();
    dir = std::filesystem::temp_directory_path() / ("dv-progsim-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "Archives");
    std::filesystem::create_directories(dir / "PackInst");
    const std::filesystem::path data(DV_PROGRAM_DATA_DIR);
    for (const char* file : {"Archives/Config.sla", "Archives/UnitService.sla", "Archives/CurveCreator.sla", "Archives/Messages.sla", "ViewConfig.ini", "PackInst/Load.sct"})
      std::filesystem::copy_file(data / file, dir / file);
    std::filesystem::copy(data / "ParTrees", dir / "ParTrees");
    std::filesystem::copy(data / "Firmware", dir / "Firmware");
    TPortMap::Program().Set("COM1", sim.Link());
    program = std::make_unique<TQtProgram>(std::vector<std::string>{"-NoAuto"}, (dir / "dravoneth").string(),
                                           nullptr);
    program->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window() != nullptr && Form().MainState() == msIdle; }, 5000));
  }
  void TearDown() override {
    CloseMessageBoxes();
    program.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::filesystem::remove_all(dir);
  }

  TMainForm& Form() { return program->Form(); }
  TDeviceManager& Devices() { return Form().DeviceManager(); }
  // The first module tree window the main form knows, or none.
  TTreeAppWindow* Window() {
    for (const auto& [caption, window] : Form().WindowList())
      if (auto* tree = dynamic_cast<TTreeAppWindow*>(window)) return tree;
    return nullptr;
  }

  // An action of the window (by default "&Login...") that shows the login
  // dialog; once it shows, the profile and the port are chosen by their
  // captions, the caption typed and OK clicked. False when the dialog never
  // came.
  bool LoginThroughDialog(const QString& profile, const QString& port, const QString& caption,
                          TTreeAppAction through = TTreeAppAction::Login) {
    TDeviceLoginDialog& dialog = program->LoginDialog();
    bool shown = false;
    // Polls until the dialog shows; a dialog that never comes leaves no
    // timer reaching this frame (the poll holds the call weakly).
    auto fill = std::make_shared<std::function<void()>>();
    std::weak_ptr<std::function<void()>> again = fill;
    *fill = [&, again] {
      if (!dialog.isVisible()) {
        QTimer::singleShot(10, &dialog, [again] {
          if (auto call = again.lock()) (*call)();
        });
        return;
      }
      shown = true;
      dialog.CbProfile().setCurrentIndex(dialog.CbProfile().findText(profile));
      dialog.CbDevPort().setCurrentIndex(dialog.CbDevPort().findText(port));
      dialog.EdDeviceName().setText(caption);
      for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("OK")) QTest::mouseClick(button, Qt::LeftButton);
      if (dialog.isVisible()) dialog.reject();  // OK refused: the login below never comes
    };
    QTimer::singleShot(0, &dialog, [again] {
      if (auto call = again.lock()) (*call)();
    });
    Window()->Action(through)->trigger();
    return shown;
  }

  // The device's node under "Project", by its text.
  QTreeWidgetItem* DeviceNode(const QString& text) { return Child(Window()->Tree().topLevelItem(0), text); }

  // A node's child node by its text, or none.
  static QTreeWidgetItem* Child(QTreeWidgetItem* parent, const QString& text) {
    for (int i = 0; parent != nullptr && i < parent->childCount(); ++i)
      if (parent->child(i)->text(0) == text) return parent->child(i);
    return nullptr;
  }
  // The node at path (captions) below the device's node, each node opened
  // on the way: the tree fills a node's children as the engineer opens it.
  // nullptr while a node of the path is missing.
  QTreeWidgetItem* OpenNode(const QString& device, const QStringList& path) {
    QTreeWidgetItem* node = DeviceNode(device);
    for (const QString& caption : path) {
      if (node == nullptr) return nullptr;
      node->setExpanded(true);
      node = Child(node, caption);
    }
    return node;
  }
  // The view form of that kind whose panel a module tree window shows, or none.
  template <class Form>
  Form* ShownForm() {
    for (QWidget* widget : QApplication::allWidgets())
      if (auto* form = dynamic_cast<Form*>(widget); form != nullptr && form->PanelWidget().isVisible()) return form;
    return nullptr;
  }

  bool WaitStarted(const std::string& device, int ms) {
    return WaitUntil(
        [&] { return Devices().HasDevice(device) && Devices().GetDevice(device).State() == dsStarted; }, ms);
  }

  // Selects the device's node as a click would and logs out when the window
  // allows it; false when Logout never became enabled.
  bool LogoutFromWindow(const QString& node) {
    QTreeWidgetItem* item = DeviceNode(node);
    if (item == nullptr) return false;
    Window()->Tree().setCurrentItem(item);
    QAction* logout = Window()->Action(TTreeAppAction::Logout);
    if (!QTest::qWaitFor([&] { return logout->isEnabled(); }, 3000)) return false;
    logout->trigger();
    return true;
  }

  std::vector<std::string> MessageBoxTexts() {
    std::vector<std::string> texts;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible())
        texts.push_back(box->text().toStdString());
    return texts;
  }
  void CloseMessageBoxes() {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(widget)) box->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  simtest::SimulatorProcess sim;
  std::filesystem::path dir;
  std::unique_ptr<TQtProgram> program;
};

}  // namespace uitest
