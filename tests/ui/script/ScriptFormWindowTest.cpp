// Script-built windows in the windowed program under the offscreen
// platform: a script builds a form with every control kind, waits for the
// user, runs it modally and asks for files, while the test plays the user;
// the script saves what it saw. The window is written to
// build/ScriptFormWindow.png.
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "app/MainForm.h"
#include "script/ScriptTaskInterface.h"
#include "script/host/ScriptTaskManager.h"
#include "tests/ui/QtApp.h"
#include "ui/script/ScriptFormWindow.h"
#include "ui/shell/QtProgram.h"

namespace {

namespace fs = std::filesystem;

TScriptFormWindow* FormWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* window = dynamic_cast<TScriptFormWindow*>(widget); window != nullptr && window->isVisible())
      return window;
  return nullptr;
}

template <class Widget>
Widget* Named(QWidget& window, const char* name) {
  return window.findChild<Widget*>(QString::fromLatin1(name));
}

class ScriptFormsInProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    previousDir_ = fs::current_path();  // the program makes its directory the current one
    dir_ = fs::temp_directory_path() / ("dv-scriptforms-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "Archives");
    const fs::path data(DV_PROGRAM_DATA_DIR);
    for (const char* file :
         {"Archives/Config.sla", "Archives/UnitService.sla", "Archives/CurveCreator.sla", "ViewConfig.ini"})
      fs::copy_file(data / file, dir_ / file);
  }
  void TearDown() override {
    program_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fs::current_path(previousDir_);
    fs::remove_all(dir_);
  }
  // Starts the windowed program on the script; the script's results array
  // Res goes to out.stx at its end.
  void Start(const std::string& body) {
    const fs::path script = dir_ / "form.sct";
    std::ofstream(script, std::ios::binary)
        << "[B /Res 0 carr def /Put [B Res exch add ] def\n"
        << body << "\n'file://" << (dir_ / "out.stx").string() << "' Res saveobj ]\n";
    program_ = std::make_unique<TQtProgram>(std::vector<std::string>{"-NoAuto", "-Script:" + script.string()},
                                            (dir_ / "dravoneth").string(), nullptr);
    program_->Start();
  }
  // What the script saved, as object text; empty until it has.
  std::string Results() const {
    std::ifstream in(dir_ / "out.stx", std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
  }
  bool WaitForResults() {
    return WaitUntil([&] { return !Results().empty(); }, 5000);
  }

  fs::path dir_;
  fs::path previousDir_;
  std::unique_ptr<TQtProgram> program_;
};

// Caption 'Einstellung', 300 wide and 260 high; positions are (left, top).
const char* const kEveryControl =
    "/f 'Einstellung' 300 260 Form def\n"
    "'lbl' '' 'Temperatur \xB0" "C' 8 8 f.AddLabel\n"
    "'ed' '' '20' 120 8 f.AddEdit\n"
    "'unit' '' '\xB5m/s' 120 34 f.AddEdit\n"
    "'grp' '' 'Betrieb' 8 64 160 90 f.AddGroup\n"
    "'r1' 'grp' 'Jog' 1 8 20 f.AddRadio\n"
    "'r2' 'grp' 'Schritt' 0 8 50 f.AddRadio\n"
    "'chk' '' 'Aktiv' 1 180 64 f.AddCheck\n"
    "'cb' '' 8 164 f.AddCombo 'cb' 'langsam' f.AddString 'cb' 'schnell' f.AddString\n"
    "'ok' '' 'OK' 1 60 200 f.AddButton\n"
    "'cancel' '' 'Abbruch' 2 150 200 f.AddButton\n";

// Shown without Execute, the window stays open on a click of the OK button
// (a modal result closes only a modal run); the click and then the close
// each end a WaitButton, and the events come back in order.
TEST_F(ScriptFormsInProgram, EveryControlKindAndTheUserThroughWaitButton) {
  Start(std::string(kEveryControl) +
        "/Seen 0 carr def "
        "/OnEvent [B dup /Event get 'FormDeactivate' eq [B pop ] [B Seen exch add ] ifelse ] def "
        "/d EventDispatcher def /OnEvent d.RegisterEventProcedure f.SetOnFormEvent d.StartRecording "
        "f.Show f.WaitButton 'LastButton' f.GetStrVal Put f.WaitButton d.StopRecording "
        "'LastButton' f.GetIntVal Put 'ed' f.GetIntVal Put 'unit' f.GetStrVal Put 'chk' f.GetIntVal Put "
        "'r1' f.GetIntVal Put 'r2' f.GetIntVal Put 'cb' f.GetStrVal Put d.Play Seen Put");
  ASSERT_TRUE(WaitUntil([] { return FormWindow() != nullptr; }, 5000));
  QPointer<TScriptFormWindow> window = FormWindow();
  EXPECT_EQ(window->windowTitle(), "Einstellung");
  EXPECT_EQ(window->size(), QSize(300, 260));

  struct Expected {
    const char* name;
    QRect geometry;
  };
  for (const Expected& e : {Expected{"ed", {120, 8, 121, 21}}, Expected{"grp", {8, 64, 160, 90}},
                            Expected{"r1", {8, 20, 113, 17}}, Expected{"chk", {180, 64, 97, 17}},
                            Expected{"cb", {8, 164, 145, 21}}, Expected{"ok", {60, 200, 75, 25}}}) {
    QWidget* control = Named<QWidget>(*window, e.name);
    ASSERT_NE(control, nullptr) << e.name;
    EXPECT_EQ(control->geometry(), e.geometry) << e.name;
  }
  auto* group = Named<QGroupBox>(*window, "grp");
  EXPECT_EQ(Named<QRadioButton>(*window, "r2")->parentWidget(), group) << "placed inside its group";
  EXPECT_EQ(Named<QLabel>(*window, "lbl")->text(), QStringLiteral("Temperatur \u00B0C"));
  auto* unit = Named<QLineEdit>(*window, "unit");
  EXPECT_EQ(unit->text(), QStringLiteral("\u00B5m/s"));
  EXPECT_TRUE(Named<QPushButton>(*window, "ok")->isDefault());

  const QImage shot = window->grab().toImage();
  EXPECT_TRUE(shot.save(QString::fromStdString((fs::path(DV_SCREENSHOT_DIR) / "ScriptFormWindow.png").string())));

  auto* edit = Named<QLineEdit>(*window, "ed");
  edit->selectAll();
  QTest::keyClicks(edit, QStringLiteral("42"));
  unit->end(false);
  QTest::keyClicks(unit, QStringLiteral("\u00B2"));
  QTest::mouseClick(Named<QCheckBox>(*window, "chk"), Qt::LeftButton);
  QTest::mouseClick(Named<QRadioButton>(*window, "r2"), Qt::LeftButton);
  Named<QComboBox>(*window, "cb")->setCurrentIndex(1);
  QTest::mouseClick(window->findChild<QWidget*>("Canvas"), Qt::LeftButton, {}, QPoint(280, 240));
  QTest::mouseClick(Named<QPushButton>(*window, "ok"), Qt::LeftButton);
  // The script goes on to its second wait; the window stays.
  QTest::qWait(100);
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->isVisible()) << "a modal result does not close a window shown without Execute";
  EXPECT_TRUE(Results().empty());
  window->close();
  ASSERT_TRUE(WaitForResults());
  EXPECT_EQ(Results(),
            "[A 'ok' 1 42 '\xB5m/s\xB2' 0 0 1 'schnell' "
            "[A [D /Event 'FormClick' ] [D /Event 'ButtonClick' /ModalResult 1 /Name 'ok' ] [D /Event 'FormClose' ] ] ]");
}

// The user's answers to each modal run in turn. Every answer ends its run
// at once, so the modal window found at the next look is the next run.
class ModalAnswers {
 public:
  explicit ModalAnswers(std::vector<std::function<void(QWidget&)>> answers) : answers_(std::move(answers)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr || next_ >= answers_.size()) return;
      answers_[next_++](*modal);
    });
    timer_.start(20);
  }
  size_t Answered() const { return next_; }

 private:
  std::vector<std::function<void(QWidget&)>> answers_;
  size_t next_ = 0;
  QTimer timer_;
};

// Execute answers the modal result of the button pressed (Cancel for a
// close); a file dialog answers 1 with the file chosen, 0 when cancelled.
TEST_F(ScriptFormsInProgram, ExecuteAndFileDialogsAnswerAsTheUserDid) {
  const fs::path chosen = dir_ / "run.tvo";
  std::ofstream(chosen) << "x";
  ModalAnswers user({
      [](QWidget& form) { QTest::mouseClick(Named<QPushButton>(form, "ok"), Qt::LeftButton); },
      [](QWidget& form) { QTest::keyClick(&form, Qt::Key_Escape); },
      [](QWidget& form) { form.close(); },
      [&](QWidget& dialog) {
        auto& files = dynamic_cast<QFileDialog&>(dialog);
        // Typed as the user would: the dialog's list of the folder may
        // still be loading, so selecting it there is not reliable.
        auto* name = files.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(chosen.string()));
        static_cast<QDialog&>(files).accept();  // the dialog's own accept, public through QDialog
      },
      [](QWidget& dialog) { dynamic_cast<QFileDialog&>(dialog).reject(); },
  });
  Start(std::string(kEveryControl) +
        "f.Execute Put 'LastButton' f.GetStrVal Put f.Execute Put 'LastButton' f.GetStrVal Put f.Execute Put "
        "/d 0 FileDialog def '*.tvo' 'Recordings' d.AddFilter 'Open recording' d.SetTitle "
        "d.Execute Put d.GetFileName Put d.Execute Put d.GetFileName Put");
  ASSERT_TRUE(WaitForResults());
  EXPECT_EQ(user.Answered(), 5u);
  EXPECT_EQ(Results(), "[A 1 'ok' 2 'cancel' 2 1 '" + chosen.string() + "' 0 '" + chosen.string() + "' ]");
  EXPECT_EQ(FormWindow(), nullptr) << "hidden after each modal run";
}

// Aborted while it waits in WaitButton: no window and no task stay.
TEST_F(ScriptFormsInProgram, AbortWhileWaitingLeavesNoWindowAndNoTask) {
  Start("/f 'Warten' 200 100 Form def f.WaitButton 1 Put");
  ASSERT_TRUE(WaitUntil([] { return FormWindow() != nullptr; }, 5000));
  QPointer<TScriptFormWindow> window = FormWindow();
  TScriptTaskManager& tasks = program_->Form().ScriptTaskManager();
  ASSERT_EQ(tasks.Count(), 1);
  tasks.TaskAt(0)->Abort();
  EXPECT_TRUE(WaitUntil([&] { return tasks.Count() == 0 && window.isNull(); }, 4000));
  EXPECT_TRUE(Results().empty());
}

}  // namespace
