/*
 * Each test gets a scheduler it steps by hand, a scratch directory named after the process id and
 * served by a file plugin, and a task manager plus factory wired into storage, so CreateScriptTask
 * yields managed tasks. Tasks from NewTask are kept in owned_ and deleted at TearDown. Give
 * supplies the block and, the first time only, a context. StepUntil and StepFor drive the
 * scheduler the tasks run on. TearDown undoes SetUp in reverse, so the main scheduler stays set
 * until the base fixture has finished.
 */
#pragma once
// Script tasks against a main scheduler the test steps by hand, a file
// plugin over a scratch directory, and the process's task manager and
// factory.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "runtime/MxRuntime.h"
#include "runtime/MxScheduler.h"
#include "script/FileStorage.h"
#include "script/SLArray.h"
#include "script/host/ScriptTask.h"
#include "script/host/ScriptTaskManager.h"
#include "tests/script/InterpTestKit.h"

class ScriptTaskTest : public InterpTest {
 protected:
  void SetUp() override {
    mxruntime::SetMainScheduler(&scheduler_);
    dir_ = std::filesystem::temp_directory_path() / ("dv-tasks-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    Storage().RegisterPlugin(std::make_unique<TFileStoragePlugin>(Storage()), true);
    tasks_.emplace(Storage());
    // The factory holds a pointer to tasks_, so tasks_ is built first and reset after the factory.
    factory_.emplace(Storage(), &*tasks_);
    Storage().SetScriptTaskFactory(&*factory_);
  }
  void TearDown() override {
    // The second drain runs after the deletions, so the pool is empty when the factory and manager
    // are reset.
    ScriptTest::manager_.DrainPool();
    for (TScriptTaskInterface* task : owned_) delete task;
    owned_.clear();
    ScriptTest::manager_.DrainPool();
    // Storage must stop handing out the factory before the factory is destroyed.
    Storage().SetScriptTaskFactory(nullptr);
    factory_.reset();
    tasks_.reset();
    std::filesystem::remove_all(dir_);
    InterpTest::TearDown();
    mxruntime::SetMainScheduler(nullptr);
  }

  // A task the fixture frees at the end, with script as its block.
  TScriptTask& NewTask(const std::string& script, bool withDebugInfo = true) {
    auto* task = static_cast<TScriptTask*>(Storage().CreateScriptTask());
    owned_.push_back(task);
    // An empty script leaves the task with no block and no context, which the misuse test relies
    // on.
    if (!script.empty()) Give(*task, script, withDebugInfo);
    return *task;
  }
  void Give(TScriptTaskInterface& task, const std::string& script, bool withDebugInfo = true) {
    TSLRef<TSLObject> block(Storage().DecodeStored("[B " + script + "\n]", 0, withDebugInfo));
    task.SetBlock(dynamic_cast<TSLBlock*>(block.get()));
    // A context is made only on the first Give, so a later Give swaps the block but keeps the
    // context and its dictionary.
    if (task.GetContext() == nullptr) task.SetContext(Storage().CreateContext(withDebugInfo).get());
  }
  // Use this when a test deletes a task itself, so TearDown does not delete it a second time.
  void Forget(TScriptTaskInterface* task) { std::erase(owned_, task); }

  // Steps the scheduler until done() or the time is up; answers done().
  bool StepUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      // When nothing is ready, sleep 1 ms so timed waits can come due without spinning; Step runs
      // either way.
      if (scheduler_.ReadyCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      scheduler_.Step();
    }
    return true;
  }
  void StepFor(int milliseconds) {
    // The predicate is never true, so this always steps for the full time.
    StepUntil([] { return false; }, milliseconds);
  }
  std::string WriteScript(const std::string& name, const std::string& text) {
    const std::filesystem::path file = dir_ / name;
    std::ofstream(file) << text;
    return file.string();
  }
  std::string Dir() const { return dir_.string(); }

  TMxScheduler scheduler_;
  std::optional<TScriptTaskManager> tasks_;
  std::optional<TScriptTaskFactory> factory_;
  std::vector<TScriptTaskInterface*> owned_;
  std::filesystem::path dir_;
};
