#pragma once
// A main form on the real headless loop, with recording fakes for the
// message boxes and windows, and a watchdog so a loop that never ends fails
// the test instead of hanging it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/HeadlessMainLoop.h"
#include "app/MainForm.h"
#include "app/log/LogWindowManager.h"
#include "runtime/MxTimer.h"
#include "script/Archive.h"
#include "script/ObjectText.h"
#include "script/RefObj.h"

struct RecordingNotifier : IUserNotifier {
  void Message(std::string_view text, MsgKind) override { messages.emplace_back(text); }
  void Beep() override {}
  std::vector<std::string> messages;
};

struct FakeWindow : IAppWindow {
  explicit FakeWindow(std::string c) : caption(std::move(c)) {}
  std::string Caption() const override { return caption; }
  void ShowWindow() override {}
  std::string caption;
};

struct RecordingDebugSink : IDebugSink {
  void AppendLine(std::string_view line) override { lines.emplace_back(line); }
  void Clear() override { lines.clear(); }
  std::vector<std::string> lines;
};

struct RecordingShell : IAppShell {
  bool OpenModuleTreeWindow(const std::string& caption, const std::string&) override {
    calls.push_back("tree:" + caption);
    if (!hasWindows) return false;
    windows.push_back(std::make_unique<FakeWindow>(caption));
    form->RegisterWindow(*windows.back());
    return true;
  }
  void ShowDebugWindow() override { calls.push_back("debug"); }
  void ShowServerForm(const std::string& caption) override { calls.push_back("server:" + caption); }
  TMainForm* form = nullptr;
  bool hasWindows = true;
  std::vector<std::unique_ptr<FakeWindow>> windows;
  std::vector<std::string> calls;
};

class MainFormFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("dv-mainform-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir / "Archives");
    // The shipped configuration, as an installed program has it.
    for (const char* file : {"Archives/Config.sla", "Archives/UnitService.sla", "Archives/CurveCreator.sla", "ViewConfig.ini"})
      std::filesystem::copy_file(std::filesystem::path(DV_PROGRAM_DATA_DIR) / file, dir / file);
  }

  // Puts `text` into the configuration archive as entry `name` (the shipped
  // "Orvatek.ini" unless named otherwise).
  // The automatic login on "COM1" with a profile "Drive" of the services
  // given (object text of the "Services" array's entries and of the service
  // profiles).
  void UseDriveProfile(const std::string& services, const std::string& serviceProfiles) {
    std::string text = MinimalConfiguration("/ServiceProfiles [D " + serviceProfiles + " ]",
                                            "/Auto #1 /Profile 'Drive' /ComPort 'COM1'");
    const std::string noDevices = "/Devices [D /Profiles [D ] ]";
    text.replace(text.find(noDevices), noDevices.size(),
                 "/Devices [D /Profiles [D /Drive [D /DeviceType 'Online' /DevVars [D ] /Services [A " + services +
                     " ] ] ] ]");
    UseConfiguration(text);
  }
  void UseConfiguration(const std::string& text, const std::string& name = "Orvatek.ini") {
    TStorageManager storage(dir.string() + "/");
    TSLArchive archive(storage, (dir / "Archives" / "Config.sla").string(), false);
    TSLObject* object = TSLObjectText().TextToObject(text);
    if (archive.HasEntry(name)) archive.RemoveEntry(name);
    archive.AddEntry(name, sfASCII, object);
    archive.Save();
    slruntime::RefObjManager().DrainPool();
  }

  // A configuration with just the directories start-up requires, plus `extra`
  // (object text of further keys and values).
  static std::string MinimalConfiguration(const std::string& extra = "",
                                          const std::string& autoLogin = "/Auto #0") {
    return "[D /ViewInfo [D /Name 'Tree' ] /AUTOLOGIN [D " + autoLogin +
           " ] /COMMUNICATION [D ] /Login [D /Profiles [D ] /DevicePort [D ] /DeviceType [D ] ] "
           "/Devices [D /Profiles [D ] ] " + extra + " ]";
  }
  void TearDown() override {
    lookAgain.clear();
    form.reset();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(dir);
  }

  // Creates the form for a program file "dravoneth" in the test directory.
  TMainForm& Create(std::vector<std::string> args) {
    lookAgain.clear();
    form.reset();
    loop = std::make_unique<THeadlessMainLoop>(nullptr, nullptr);  // a loop runs once
    form = std::make_unique<TMainForm>(TMainFormPorts{*loop, notifier, shell, logWindows}, std::move(args),
                                       (dir / "dravoneth").string());
    shell.form = form.get();
    return *form;
  }

  // FormCreate and the loop until it quits; -1 when it was still running
  // after timeoutMs (the watchdog then stops it).
  int Run(int timeoutMs = 3000, std::function<void()> whileRunning = nullptr) {
    form->FormCreate();
    loop->AttachScheduler(form->MainScheduler());
    form->DebugManager().SetOutputMemo(&debugSink);
    std::atomic<bool> finished{false};
    std::mutex m;
    std::condition_variable cv;
    std::thread watchdog([&] {
      std::unique_lock lock(m);
      if (!cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return finished.load(); }))
        loop->PostToMain([this] { loop->Quit(-1); });
    });
    if (whileRunning) loop->PostToMain(whileRunning);
    const int status = loop->Run();
    lookAgain.clear();
    {
      std::lock_guard lock(m);
      finished = true;
    }
    cv.notify_all();
    watchdog.join();
    return status;
  }

  // Calls step again on the main thread a millisecond from now, for a
  // watch that waits for the drive. Looking again at once (DeferAction)
  // keeps the main thread busy meanwhile and starves the simulator and the
  // program's own threads: two such tests on two cores took 20 s for what
  // one alone does in 1.
  void LookAgain(std::function<void()>& step) {
    std::unique_ptr<TMxTimer>& timer = lookAgain[&step];
    if (!timer) {
      timer = std::make_unique<TMxTimer>();
      timer->OnTimer = [this, &step] { loop->PostToMain([&step] { step(); }); };
    }
    timer->Start(1, false);
  }

  // The text of a line as the debug log shows it, "[0000] ***INFO: ...".
  bool HasDebugLine(const std::string& line) {
    return std::find(debugSink.lines.begin(), debugSink.lines.end(), line) != debugSink.lines.end();
  }

  static inline int counter = 0;
  std::filesystem::path dir;
  std::unique_ptr<THeadlessMainLoop> loop;
  RecordingNotifier notifier;
  RecordingShell shell;
  THeadlessLogWindowFactory logWindows;
  RecordingDebugSink debugSink;
  std::unique_ptr<TMainForm> form;
  std::map<const std::function<void()>*, std::unique_ptr<TMxTimer>> lookAgain;
};
