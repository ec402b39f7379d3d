#pragma once
// The talk client, one per process: the registry of pattern classes, whose
// position gives each class its transaction id, and the pool of idle talk
// actors. It also knows where the talk server listens (its transaction node
// and domain; the control node follows the transaction node), so that
// actors and talk services address it without asking anyone else.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "talk/TalkActor.h"

struct TTalkPatternClass;

class TTalkClient {
 public:
  static constexpr const char* kClassName = "TTalkClient";
  // Ids travel as one byte and 0 ends a transaction list: 1 to 255.
  static constexpr size_t kMaxPatterns = 255;

  TTalkClient() = default;
  ~TTalkClient();
  TTalkClient(const TTalkClient&) = delete;
  TTalkClient& operator=(const TTalkClient&) = delete;

  void RegisterTalkPattern(const TTalkPatternClass& patternClass);
  // The classes of the protocol in start-up order, which fixes their ids.
  void RegisterStandardPatterns();
  const TTalkPatternClass& GetTalkPattern(unsigned id) const;
  size_t PatternCount() const { return patterns_.size(); }

  // The most recently returned idle actor, or a new one.
  std::unique_ptr<TTalkActor> GetActor();
  // Clears the actor (which raises while it is busy) and keeps it.
  void ReturnActor(std::unique_ptr<TTalkActor> actor);
  size_t PoolSize() const { return pool_.size(); }

  void SetServerAddress(uint16_t transactionNode, uint8_t domain) {
    transactionNode_ = transactionNode;
    domain_ = domain;
  }
  uint16_t TransactionNode() const { return transactionNode_; }
  uint16_t ControlNode() const { return static_cast<uint16_t>(transactionNode_ + 1); }
  uint8_t ServerDomain() const { return domain_; }

 private:
  std::vector<const TTalkPatternClass*> patterns_;
  std::vector<std::unique_ptr<TTalkActor>> pool_;
  uint16_t transactionNode_ = 0;
  uint8_t domain_ = 0;
};

// The process's talk client (start-up creates and installs it); none before.
TTalkClient* ProgramTalkClient();
void SetProgramTalkClient(TTalkClient* client);

// The talk client given, else the program's; raises "<owner>.Create: no talk
// client" without either.
TTalkClient& RequireTalkClient(TTalkClient* client, const char* owner);

// An actor borrowed from the talk client for its holder's whole life, its
// completion going to the holder. Given back when the holder goes, unless a
// batch is still under way: a busy actor cannot be pooled and goes too.
class TPooledActor {
 public:
  TPooledActor(TTalkClient* client, const char* owner, std::function<void()> onDone);
  ~TPooledActor();
  TPooledActor(const TPooledActor&) = delete;
  TPooledActor& operator=(const TPooledActor&) = delete;

  TTalkActor& operator*() const { return *actor_; }
  TTalkActor* operator->() const { return actor_.get(); }
  TTalkClient& Client() const { return client_; }

 private:
  TTalkClient& client_;
  std::unique_ptr<TTalkActor> actor_;
};
