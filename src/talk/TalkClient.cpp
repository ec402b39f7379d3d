/*
 * Keeps the process-wide pointer to the installed talk client, a registry of pattern classes whose
 * 1-based position becomes each class's id, and a LIFO pool of idle actors. TPooledActor ties one
 * pooled actor to its holder: construction resolves the client (given or program's), borrows an
 * actor and routes its completion to the holder's callback, and destruction drops that callback
 * and pools the actor only if it is idle.
 */
#include "talk/TalkClient.h"

#include <atomic>

#include "runtime/Exception.h"
#include "talk/TalkPatterns.h"

namespace {

// Acquire/release ordering lets another thread that reads the pointer see the client fully built.
std::atomic<TTalkClient*> programClient{nullptr};

std::string Prefix(const char* operation) { return std::string(TTalkClient::kClassName) + "." + operation + ": "; }

}  // namespace

TTalkClient* ProgramTalkClient() { return programClient.load(std::memory_order_acquire); }
void SetProgramTalkClient(TTalkClient* client) { programClient.store(client, std::memory_order_release); }

TTalkClient::~TTalkClient() {
  // Cleared only while it still points here, so destroying some other client leaves the installed
  // one alone.
  if (ProgramTalkClient() == this) SetProgramTalkClient(nullptr);
}

void TTalkClient::RegisterTalkPattern(const TTalkPatternClass& patternClass) {
  if (patterns_.size() >= kMaxPatterns) throw Exception(Prefix("RegisterTalkPattern") + "pattern list is full");
  for (const TTalkPatternClass* known : patterns_)
    if (known == &patternClass)
      throw Exception(Prefix("RegisterTalkPattern") + patternClass.Name + " is already registerd");
  // The id written back is the new list size: the first class registered gets 1 and the fifteenth
  // 15, which GetTalkPattern undoes with id - 1.
  patterns_.push_back(&patternClass);
  *patternClass.Id = static_cast<uint8_t>(patterns_.size());
}

void TTalkClient::RegisterStandardPatterns() {
  // This order fixes the ids, from TLoginPattern as 1 to TCopyBlockPattern as 15; a second call
  // raises on the already registered first class.
  for (const TTalkPatternClass* cls :
       {&TLoginPattern::PatternClass(), &TGetWordPattern::PatternClass(), &TSetWordPattern::PatternClass(),
        &TGetBlockPattern::PatternClass(), &TSetBlockPattern::PatternClass(), &TSimplePattern::PatternClass(),
        &TAddrActionPattern::PatternClass(), &TGetStringPattern::PatternClass(), &TSetStringPattern::PatternClass(),
        &TCustomPattern::PatternClass(), &TFindInfoPattern::PatternClass(), &TGetStatusPattern::PatternClass(),
        &TSetBitPattern::PatternClass(), &TInstancePattern::PatternClass(), &TCopyBlockPattern::PatternClass()})
    RegisterTalkPattern(*cls);
}

const TTalkPatternClass& TTalkClient::GetTalkPattern(unsigned id) const {
  // With 15 classes registered, ids 0 and 16 both raise.
  if (id == 0 || id > patterns_.size())
    throw Exception(Prefix("GetTalkPattern") + "no pattern with id " + std::to_string(id));
  return *patterns_[id - 1];
}

std::unique_ptr<TTalkActor> TTalkClient::GetActor() {
  if (pool_.empty()) return std::make_unique<TTalkActorImplementation>(*this);
  std::unique_ptr<TTalkActor> actor = std::move(pool_.back());
  pool_.pop_back();
  // Drops the previous borrower's callback so a completion cannot reach the old holder.
  actor->OnDone = nullptr;
  return actor;
}

void TTalkClient::ReturnActor(std::unique_ptr<TTalkActor> actor) {
  if (actor == nullptr) return;
  // Only the class GetActor creates goes into the pool; any other actor raises and is destroyed
  // with the parameter.
  if (dynamic_cast<TTalkActorImplementation*>(actor.get()) == nullptr) throw Exception("wrong actor class type");
  actor->Clear();
  actor->OnDone = nullptr;
  pool_.push_back(std::move(actor));
}

TTalkClient& RequireTalkClient(TTalkClient* client, const char* owner) {
  if (client == nullptr) client = ProgramTalkClient();
  if (client == nullptr) throw Exception(std::string(owner) + ".Create: no talk client");
  return *client;
}

TPooledActor::TPooledActor(TTalkClient* client, const char* owner, std::function<void()> onDone)
    : client_(RequireTalkClient(client, owner)), actor_(client_.GetActor()) {
  // Adapts the holder's plain callback to the actor's signature, taking ownership of it.
  actor_->OnDone = [done = std::move(onDone)](TTalkActor&) { done(); };
}

TPooledActor::~TPooledActor() {
  // Cleared first so a completion arriving after the holder is gone calls nothing.
  actor_->OnDone = nullptr;
  // A busy actor is not pooled and is destroyed with the holder's unique_ptr.
  if (!actor_->IsBusy()) client_.ReturnActor(std::move(actor_));
}
