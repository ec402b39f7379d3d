#pragma once
// Text bodies of messages: commands separated by carriage returns (13), each
// followed by its parameters, every parameter preceded by a tab (9). The
// protocol server's control and transaction messages are written and read
// this way. A body of A, CR, B, TAB, 1, TAB, 2 holds the command A without
// parameters and the command B with the parameters 1 and 2.
//
// A writer or reader belongs to one task and needs no lock. Neither owns the
// message it works on: the writer's message goes to whoever sends it, the
// reader's back to its pool through ReleaseMessage.
#include <string>
#include <string_view>

#include "runtime/MxBuffer.h"

class TMxMessage;
class TMxMessagePool;

class TMessageWriter {
 public:
  // NewMessage takes messages from the process's pool.
  TMessageWriter() = default;
  explicit TMessageWriter(TMxMessagePool& pool) : pool_(&pool) {}

  // Takes a fresh message as the one being built; the previous one is left
  // to whoever holds it now.
  TMxMessage* NewMessage();
  // Builds on in a message the caller holds (a request being turned into
  // its reply, body cleared by the caller).
  void SetMessage(TMxMessage* message) { message_ = message; }
  // A carriage return first unless the body is empty, then the text.
  void PutCommand(std::string_view text);
  // A tab, then the text; needs a command before it.
  void PutParameter(std::string_view text);

  TMxMessage* Message() const { return message_; }

 private:
  TMxMessage& Target(const char* operation) const;

  TMxMessagePool* pool_ = nullptr;
  TMxMessage* message_ = nullptr;
};

class TMessageReader {
 public:
  // Reads that message from its start.
  void SetMessage(TMxMessage* message);
  // Returns the message to its pool and forgets it; nothing without one.
  void ReleaseMessage();

  // The next command: at the start the first one, otherwise the one after
  // the next carriage return. Empty at the end of the body.
  std::string GetCommand();
  // The next parameter of the current command; empty when the cursor is not
  // on a tab (no more parameters), at the start or at the end.
  std::string GetParameter();

  TMxMessage* Message() const { return message_; }

 private:
  // Bytes up to a tab, a carriage return (neither consumed) or the end.
  std::string ReadField();

  TMxMessage* message_ = nullptr;
  TMxBufferPointer cursor_;
};
