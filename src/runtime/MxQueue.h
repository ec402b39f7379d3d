#pragma once
// A message queue that a task can wait on: the mailbox of a component. Its
// node (after LogOn) gives it an address; messages delivered there are
// appended in arrival order, and each message wakes at most one waiting task,
// the longest-waiting first. Tasks of different schedulers and threads
// exchange work through queues: any thread may put or send, the owning task
// takes messages out in its step.
//
// A queue is created logged off and owned by its component, which logs it on
// once and destroys it with itself. A queue that is never logged on still
// works as a private mailbox through PutMessage.
//
// Lock order: the queue's list lock, then its task-control lock. The hooks
// of a waiting task (OnResume, OnTimeout) run under the control lock, on a
// timeout without the list lock, so they must not call back into the queue.
#include <cstdint>
#include <memory>
#include <mutex>

#include "runtime/MxMessageDispatcher.h"
#include "runtime/MxTaskControl.h"

class TMxMessage;

class TMxQueue : public TMxTaskControl {
 public:
  TMxQueue() = default;
  // Logs off, releases waiting tasks with result 3 and returns the messages
  // still queued to their pools.
  ~TMxQueue() override;

  // Creates the queue's node and logs it on to the process's dispatcher with
  // that domain (0: an ordinary local node with a new node number).
  TMxMessageNode* LogOn(uint8_t domain = 0);
  TMxMessageNode* LogOn(TMxMessageDispatcher& dispatcher, uint8_t domain = 0);
  // Frees the node, which logs it off.
  void LogOff();

  // Appends a message the caller holds; raises "PutMessage Error" for a
  // message that is queued somewhere or back in its pool.
  void PutMessage(TMxMessage* message);
  // The oldest message, now held by the caller, or none.
  TMxMessage* GetMessage();
  // Sends through the queue's node, so replies come back here. As with
  // TMxMessageNode::Send, a held message is gone afterwards even when the
  // send fails (it goes back to its pool before the error is raised).
  void SendMessage(TMxMessage* message);

  // Grants at once while a message is queued; a poll wait is refused with
  // result 2; otherwise the task waits for the next message.
  void Wait(TMxTask& task, int32_t timeout) override;

  uint32_t Count() const;
  TMxMessageNode* Node() const { return node_.get(); }

 private:
  mutable std::recursive_mutex listLock_;
  TMxMessage* first_ = nullptr;
  TMxMessage* last_ = nullptr;
  uint32_t count_ = 0;
  // Set under the list lock whenever a task starts waiting; cleared only by
  // PutMessage, under both locks, once it finds nobody waiting. Tasks leave
  // the wait list on timeouts without the list lock, so it may stay set a
  // while longer than needed, never too short: most puts skip the control
  // lock this way.
  bool mayHaveWaiters_ = false;
  std::unique_ptr<TMxMessageNode> node_;
};
