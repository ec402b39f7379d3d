#pragma once
// What the script language core knows of the script debugger: a task's
// debugger is reached through the task, and the core announces the sources
// a debugged context loads later, without depending on the host layer that
// implements the debugger.
#include <cstdint>
#include <string>

class TSLContextImplementation;
class TSLObject;
class TScriptTaskInterface;

class TScriptDebuggerInterface {
 public:
  virtual ~TScriptDebuggerInterface() = default;

  virtual TSLContextImplementation* GetContext() const = 0;
  virtual void SetContext(TSLContextImplementation* context) = 0;
  virtual TScriptTaskInterface* GetTask() const = 0;
  virtual void SetTask(TScriptTaskInterface* task) = 0;
  virtual const std::string& GetMessage() const = 0;
  virtual void ShowMessage(const std::string& text) = 0;
  // Forgets all sources.
  virtual void Reset() = 0;
  // A source not known yet. data is the collection last read from it (may be
  // nullptr): the debugger keeps it alive to search it for breakpoints; for a
  // known source a non-null data replaces the one kept.
  virtual void AddSource(const std::string& name, uint16_t storageID, TSLObject* data) = 0;
  virtual void ShowStacks() = 0;
  virtual void RunStarted() = 0;
  virtual void ScriptEnded() = 0;
  virtual void Stopped() = 0;
  virtual void ShowPosition(uint16_t storageID, int32_t start, int32_t length) = 0;
  virtual void PositionDone() = 0;
  virtual void EnableCommands() = 0;
  virtual void StepStarted() = 0;
};
