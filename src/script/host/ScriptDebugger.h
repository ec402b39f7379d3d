#pragma once
// The script debugger of one task: it keeps the debugger model up to date
// as the task runs and turns the window's commands into the task's run
// states. The window is a port (IScrView): Qt in the windowed program, none
// without windows (a debugged task then runs without stopping).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "script/ScriptDebuggerInterface.h"
#include "script/host/ScrModel.h"

class TStorageManager;
class TScriptDebugger;

// The debugger window: told every change of the model it shows.
class IScrView {
 public:
  virtual ~IScrView() = default;
  virtual void ModelChanged(TScrModel& model, uint8_t code) = 0;
  // The debugger is going (its task was freed). True when the window stays
  // on its own, showing how the run ended until the user closes it, and
  // frees itself then; false when the debugger is to free it.
  virtual bool DebuggerGone() { return false; }
};

// Makes the window of a new debugger; the debugger owns it.
using TScrViewFactory = std::function<std::unique_ptr<IScrView>(TScriptDebugger& debugger)>;

class TScriptDebugger final : public TScriptDebuggerInterface {
 public:
  // The storage manager names the sources by their storage IDs.
  TScriptDebugger(TStorageManager& storage, const TScrViewFactory& viewFactory);
  ~TScriptDebugger() override;
  TScriptDebugger(const TScriptDebugger&) = delete;
  TScriptDebugger& operator=(const TScriptDebugger&) = delete;

  TSLContextImplementation* GetContext() const override { return model_.Context(); }
  void SetContext(TSLContextImplementation* context) override { model_.SetContext(context); }
  TScriptTaskInterface* GetTask() const override { return model_.Task(); }
  void SetTask(TScriptTaskInterface* task) override { model_.SetTask(task); }
  const std::string& GetMessage() const override { return model_.Message(); }
  void ShowMessage(const std::string& text) override;
  void Reset() override;
  void AddSource(const std::string& name, uint16_t storageID, TSLObject* data) override;
  void ShowStacks() override { model_.ChangeIfNew(scShowStacks); }
  void RunStarted() override { model_.ChangeIfNew(scRunStarted); }
  void ScriptEnded() override { model_.ChangeIfNew(scScriptEnded); }
  void Stopped() override { model_.ChangeIfNew(scStopped); }
  void ShowPosition(uint16_t storageID, int32_t start, int32_t length) override;
  void PositionDone() override { model_.PositionDone(); }
  void EnableCommands() override { model_.ChangeIfNew(scEnableCommands); }
  void StepStarted() override { model_.ChangeIfNew(scStepStarted); }

  TScrModel& Model() { return model_; }
  IScrView* View() const { return view_.get(); }

  // The window's commands; each is ignored while the commands are disabled
  // (the task is not stopped under the debugger).
  void StepInto();
  void StepOver();
  void Run();
  void ToggleBreak(uint16_t storageID, int32_t position) { model_.ToggleBreak(storageID, position); }
  // Breakpoints by source (storage ID or name) and line; see TScrModel.
  bool SetBreakAtLine(uint16_t storageID, int32_t line) { return model_.SetBreakAtLine(storageID, line); }
  bool SetBreakAtLine(const std::string& storageName, int32_t line) { return model_.SetBreakAtLine(storageName, line); }
  bool ClearBreakAtLine(uint16_t storageID, int32_t line) { return model_.ClearBreakAtLine(storageID, line); }
  bool ClearBreakAtLine(const std::string& storageName, int32_t line) {
    return model_.ClearBreakAtLine(storageName, line);
  }
  // Closing the window aborts the task.
  void WindowClosed();

 private:
  void Command(uint8_t runState);

  TStorageManager& storage_;
  TScrModel model_;
  std::unique_ptr<IScrView> view_;
};
