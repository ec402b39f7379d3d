#pragma once
// The waiting side of an asynchronous host method. A method starts its
// operation, then Begin makes the calling context wait and remembers it; the
// operation's completion calls Complete, which continues that context only
// if it still waits for this very operation. A completion that comes late
// (the wait timed out and the script went on, the run was aborted, the task
// or the instance is gone) goes nowhere.
//
// Main thread only (the GUI thread that runs the script tasks). A completion
// that arrives on another thread must be handed to the main thread first.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "script/SLContext.h"
#include "script/SLRef.h"

class TSLObject;
class TScriptTaskManager;

class THostWait {
 public:
  THostWait() = default;
  // Forgets a pending wait: completions of callbacks made by Guard never run.
  ~THostWait();
  THostWait(const THostWait&) = delete;
  THostWait& operator=(const THostWait&) = delete;

  // Makes the context wait (raises when it already waits) and remembers it
  // with a new generation; a wait begun before is forgotten.
  void Begin(TContextInterface& context, int64_t timeoutMs = kSLInfiniteWait);
  // Runs start (which sets the operation going) and then Begin, unless the
  // operation completed inside start already: then the context does not
  // wait at all. A failure of start is raised and nothing waits.
  void Start(TContextInterface& context, const std::function<void()>& start, int64_t timeoutMs = kSLInfiniteWait);
  // Continues the remembered context when it still waits for this operation
  // and forgets it; answers whether it continued. Never throws.
  bool Complete(intptr_t argument = 0) noexcept;
  // Forgets the remembered context without continuing it.
  void Cancel() noexcept;
  // A wait was begun and neither completed nor cancelled.
  bool Pending() const { return context_ != nullptr; }

  // How a completion finds out whether the task that ran the context still
  // lives and still has it (start-up sets it; without one, a waiting
  // context is held until its wait ends).
  static void SetTaskManagerLookup(std::function<TScriptTaskManager*()> lookup);

  // Wraps a completion callback: it runs only while this object lives and
  // never throws (a failure inside is logged as a debug error). The wrapper
  // takes any arguments and hands them on.
  template <typename F>
  auto Guard(F callback) const {
    return [alive = std::weak_ptr<const bool>(alive_), callback = std::move(callback)](auto&&... args) mutable {
      if (alive.expired()) return;
      try {
        callback(std::forward<decltype(args)>(args)...);
      } catch (const std::exception& e) {
        LogFailure(e.what());
      } catch (...) {
        LogFailure("unknown error");
      }
    };
  }

 private:
  static void LogFailure(const char* what) noexcept;
  // Whether the remembered context still waits at the token that began it.
  bool StillWaiting() const;

  // Whether context_ may be touched: its task (by ID) still holds it, or it
  // is held here.
  bool ContextAlive() const;

  // Not held when a script task owns the context: the instance lives in the
  // context's dictionaries, and holding the context from here would keep
  // both alive for ever after an abort. The task's ID tells whether it is
  // still there. A context without a task is held while the wait lasts.
  TSLContext* context_ = nullptr;
  TSLRef<TSLContext> held_;
  uint32_t taskID_ = 0;
  uint64_t generation_ = 0;
  bool starting_ = false;
  bool completedWhileStarting_ = false;
  void* ownerTask_ = nullptr;
  const void* tokenizer_ = nullptr;
  const TSLObject* token_ = nullptr;
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};
