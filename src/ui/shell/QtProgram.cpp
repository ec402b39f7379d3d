#include "ui/shell/QtProgram.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <clocale>
#include <cstdlib>

#include "app/HeadlessUi.h"
#include "platform/TerminationSignals.h"
#include "ui/curves/CurveDataViewForm.h"
#include "ui/curves/CurveListViewForm.h"
#include "ui/curves/CurveViewForm.h"
#include "ui/curves/ProfileEditForm.h"
#include "ui/curves/ProfileManagerForm.h"
#include "ui/loader/LoaderDialogForm.h"
#include "ui/messages/MessagesViewForm.h"
#include "ui/params/ParAppViewForm.h"
#include "ui/print/QtPrintTarget.h"
#include "ui/scope/OsciGraphViewForm.h"
#include "ui/scope/OsciItemsViewForm.h"
#include "ui/script/ScrLogForm.h"
#include "ui/script/ScrView.h"
#include "ui/script/ScriptFormWindow.h"
#include "ui/shell/QtScriptDialogs.h"
#include "ui/variables/VarAppViewForm.h"
#include "ui/variables/VarDirViewForm.h"

namespace {

// The debug window's lines, and the same on stderr: the windowed program's
// log seen from the terminal that started it.
class TDebugTee final : public IDebugSink {
 public:
  explicit TDebugTee(IDebugSink* window) : window_(window) {}
  void AppendLine(std::string_view line) override {
    if (window_ != nullptr) window_->AppendLine(line);
    stderr_.AppendLine(line);
  }
  void Clear() override {
    if (window_ != nullptr) window_->Clear();
  }

 private:
  IDebugSink* window_;
  TStderrDebugSink stderr_;
};

// Every kind of window the program has gets its forms from here; Run and
// Start install the same, so a test of the windowed program sees what the
// engineer sees.
void InstallQtWindows() {
  InstallQtScriptDialogs();
  InstallQtScriptForms();
  InstallQtLogMemo();
  InstallQtParameterViews();
  InstallQtVariableDirViews();
  InstallQtVariableViews();
  InstallQtOsciItemsViews();
  InstallQtOsciGraphViews();
  InstallQtCurveListViews();
  InstallQtCurveViews();
  InstallQtCurveDataViews();
  InstallQtProfileManagerViews();
  InstallQtProfileEditViews();
  InstallQtLoaderDialogs();
  InstallQtMessagesViews();
  InstallQtScriptPrinter();
}

void RemoveQtWindows() {
  RemoveQtScriptPrinter();
  RemoveQtMessagesViews();
  RemoveQtLoaderDialogs();
  RemoveQtProfileEditViews();
  RemoveQtProfileManagerViews();
  RemoveQtCurveDataViews();
  RemoveQtCurveViews();
  RemoveQtCurveListViews();
  RemoveQtOsciGraphViews();
  RemoveQtOsciItemsViews();
  RemoveQtVariableViews();
  RemoveQtVariableDirViews();
  RemoveQtParameterViews();
  RemoveQtLogMemo();
  RemoveQtScriptForms();
  RemoveQtScriptDialogs();
}


}  // namespace

TQtProgram::TQtProgram(const std::vector<std::string>& args, const std::string& executablePath,
                       platform::TerminationSignals* termination)
    : loop_(termination, [this] { form_.CloseMainForm(); }),
      form_({loop_, notifier_, shell_, logWindows_, &clipboard_}, args, executablePath),
      loginDialog_(form_.LoginModel()) {
  shell_.SetMainForm(form_);
  form_.SetLoginDialog(&loginDialog_);
}

TQtProgram::~TQtProgram() {
  if (started_) {
    // Started without Run: the shutdown Run would have done, the runtime's
    // process-wide threads excepted (their owner stops them).
    form_.StopWorkerThreads();
    form_.FormDestroy();
    RemoveQtWindows();
  }
  shell_.CloseAll();
}

TProgramHooks TQtProgram::Hooks() {
  TProgramHooks hooks;
  hooks.created = [this](TMainForm& form) {
    loop_.AttachScheduler(form.MainScheduler());
    shell_.CreateToolWindows();
    const char* tee = std::getenv("DRAVONETH_DEBUG_STDERR");
    if (tee != nullptr && *tee != '\0' && std::string(tee) != "0") {
      debugTee_ = std::make_unique<TDebugTee>(form.DebugManager().OutputMemo());
      form.DebugManager().SetOutputMemo(debugTee_.get());
    }
  };
  hooks.startupFailed = [](const std::string& text) {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return;
    QMessageBox::critical(nullptr, QStringLiteral("Dravoneth"), QString::fromLatin1(text.c_str()));
  };
  return hooks;
}


int TQtProgram::Run() {
  InstallQtWindows();
  const int status = RunProgram(form_, loop_, notifier_, Hooks());
  RemoveQtWindows();
  shell_.CloseAll();
  return status;
}

void TQtProgram::Start() {
  started_ = true;
  InstallQtWindows();
  form_.FormCreate();
  Hooks().created(form_);
}

int RunQtProgram(char* argv0, const std::vector<std::string>& args, const std::string& executablePath) {
  platform::TerminationSignals termination;
  // Only argv[0]: Qt must never interpret or strip the program's own options.
  int qtArgc = 1;
  char* qtArgv[] = {argv0, nullptr};
  QApplication app(qtArgc, qtArgv);
  std::setlocale(LC_NUMERIC, "C");  // QApplication set the user's locale
  QApplication::setQuitOnLastWindowClosed(false);  // the main form decides
  int status;
  {
    TQtProgram program(args, executablePath, &termination);
    status = program.Run();
  }
  // The debugger windows of scripts the main form freed when it went.
  TScrView::CloseOrphans();
  return status;
}
