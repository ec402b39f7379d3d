/*
 * Searches the drive's information blocks with a state machine run on its own task. ReadInfoNodes
 * arms kFind and raises signal_. Step sends one batch through the pooled actor, whose completion
 * raises signal_ again, and resumes on the next wake with sent_ showing that answers are in. kFind
 * locates the block at or after cursor_, kRead reads it in chunks, and TakeNode stores it and
 * moves cursor_ one address step past it. kDone returns to kIdle and calls onDone, and any
 * exception in a step also ends in kDone.
 */
#include "talk/InfoNodeList.h"

#include <algorithm>
#include <exception>

#include "app/log/DebugLog.h"
#include "runtime/Exception.h"
#include "talk/BasicTalkPatterns.h"
#include "talk/TalkClient.h"

TInfoNodeItem::TInfoNodeItem(std::string data) : data_(std::move(data)) {
  // Fields that lie past the stored bytes read as zero, or as an empty text.
  if (data_.size() < kMinSize) throw Exception("TInfoNodeItem.Create: node data error");
}

uint16_t TInfoNodeItem::NodeType() const { return static_cast<uint16_t>(ReadLittleEndian(data_, 4, 2)); }
std::string TInfoNodeItem::Text1() const { return TextAt(13); }
uint32_t TInfoNodeItem::StartAddress() const { return static_cast<uint32_t>(ReadLittleEndian(data_, 28, 4)); }
std::string TInfoNodeItem::Text2() const { return TextAt(29); }
uint16_t TInfoNodeItem::Version() const { return static_cast<uint16_t>(ReadLittleEndian(data_, 44, 2)); }
uint16_t TInfoNodeItem::SubVersion() const { return static_cast<uint16_t>(ReadLittleEndian(data_, 46, 2)); }
std::string TInfoNodeItem::Text3() const { return TextAt(49); }

std::string TInfoNodeItem::TextAt(size_t position) const {
  if (position > data_.size()) return {};
  // Position is 1-based: TextAt(13) takes the 0-based bytes 12 to 27, then cuts at the first NUL
  // (or keeps all 16 bytes when there is none).
  std::string text = data_.substr(position - 1, 16);
  return text.substr(0, text.find('\0'));
}

TInfoNodeList::TInfoNodeList(TTalkClient* client)
    : actor_(client, kClassName, [this] { signal_.SetState(true); }), task_(MakeTask()) {
  task_->OnExecute = [this](TMxTask& task) { Step(task); };
  task_->Start();
}

TInfoNodeList::~TInfoNodeList() {
  task_.reset();
}

void TInfoNodeList::Fail(const char* operation, const std::string& reason) const {
  throw Exception(std::string(kClassName) + "." + operation + ": " + reason);
}

void TInfoNodeList::ReadInfoNodes(TBasicTalkPatterns& talk, uint8_t infoType,
                                  std::function<void(TInfoNodeList&)> onDone) {
  // A new search may start only from kIdle.
  if (state_ != kIdle) Fail("ReadInfoNodes", "not ready");
  if (!talk.FindInfo.Service().Online()) Fail("ReadInfoNodes", "not on-line");
  talk_ = &talk;
  infoType_ = infoType;
  onDone_ = std::move(onDone);
  items_.clear();
  cursor_ = 0;
  sent_ = false;
  state_ = kFind;
  // Raising the signal wakes the task so that Step begins the kFind state.
  signal_.SetState(true);
}

void TInfoNodeList::Wait(TMxTask& task) {
  signal_.SetState(false);
  task.WaitFor(signal_, kMxInfinite);
}

void TInfoNodeList::Send(TMxTask& task, const std::function<void()>& put) {
  actor_->Clear();
  put();
  sent_ = true;
  // The signal is cleared before Execute, so a completion that arrives at once is not wiped out
  // afterwards.
  signal_.SetState(false);
  actor_->Execute();
  task.WaitFor(signal_, kMxInfinite);
}

void TInfoNodeList::Step(TMxTask& task) {
  for (;;) {
    try {
      switch (state_) {
        case kFind:
          if (!sent_) {
            // Step returns here; the next wake finds sent_ true and evaluates the answer.
            Send(task, [&] { talk_->FindInfo.Put(*actor_, cursor_, infoType_); });
            return;
          }
          sent_ = false;
          state_ = Found() ? kRead : kDone;
          continue;
        case kRead:
          if (!sent_) {
            // A block of size zero, or one that is not a whole number of words, is skipped by
            // moving the cursor just past it.
            if (nodeSize_ == 0 || nodeSize_ % talk_->ReadBlock.Service().Description().WordSize != 0) {
              DebugError(std::string(kClassName) + ".ReadCurrentNode: node size error");
              cursor_ = nodeAddress_ + talk_->ReadBlock.Service().Description().AddressStep;
              state_ = kFind;
              continue;
            }
            Send(task, [&] { ReadCurrentNode(); });
            return;
          }
          sent_ = false;
          TakeNode();
          state_ = kFind;
          continue;
        case kDone: {
          state_ = kIdle;
          // The state becomes kIdle and signal_ is cleared before onDone runs, so a ReadInfoNodes
          // called from onDone finds the list ready and its raised signal stays set.
          Wait(task);
          // Last: the receiver may start the next search or free the list.
          if (auto onDone = onDone_) {
            try {
              onDone(*this);
            } catch (const std::exception& e) {
              DebugError(std::string(kClassName) + ".ReadInfoNodes: " + e.what());
            }
          }
          return;
        }
        default:
          Wait(task);
          return;
      }
    } catch (const std::exception& e) {
      // The search ends, but always with its completion.
      DebugError(std::string(kClassName) + ": " + e.what());
      // Clearing sent_ and looping lets kDone run at once and deliver the completion.
      sent_ = false;
      state_ = kDone;
    }
  }
}

// The found block; false when the search is over: a drive error (none
// left), an answer before the cursor, or more blocks than a drive holds.
bool TInfoNodeList::Found() {
  actor_->Reset();
  // An error answer means no block is left, which ends the search with what was already found.
  if (actor_->GetError() != 0) return false;
  const TFindInfoRecord found = talk_->FindInfo.Get(*actor_);
  // An address below the cursor means the search wrapped around; kMaxNodes stops a search that
  // never ends.
  if (found.Address < cursor_ || items_.size() >= kMaxNodes) return false;
  nodeAddress_ = found.Address;
  nodeSize_ = found.InfoSize;
  return true;
}

void TInfoNodeList::ReadCurrentNode() {
  const TDriveDescription& d = talk_->ReadBlock.Service().Description();
  const uint32_t chunkMax = talk_->ReadBlock.GetMaxSize();
  uint32_t address = nodeAddress_;
  for (uint32_t remaining = nodeSize_; remaining > 0;) {
    // Example: a node size of 40, a chunk maximum of 32, word size 2 and step 1 give reads of 32
    // bytes at A and 8 bytes at A+16.
    const uint32_t chunk = std::min(chunkMax, remaining);
    talk_->ReadBlock.Put(*actor_, address, chunk);
    address += chunk / d.WordSize * d.AddressStep;
    remaining -= chunk;
  }
}

void TInfoNodeList::TakeNode() {
  std::string data;
  bool failed = false;
  // All chunk answers are joined in order. An error in any chunk drops the block, but the cursor
  // still moves past it, so the search goes on.
  for (actor_->Reset(); actor_->GetIndex() < actor_->GetCount(); actor_->Next()) {
    if (actor_->GetError() != 0) failed = true;
    data += talk_->ReadBlock.Get(*actor_);
  }
  cursor_ = nodeAddress_ + talk_->ReadBlock.Service().Description().AddressStep;
  if (failed) {
    DebugError("Error reading file info block");
    return;
  }
  // A block that yields no bytes is dropped without a log entry.
  if (data.empty()) return;
  if (data.size() < TInfoNodeItem::kMinSize) {
    DebugError(std::string(kClassName) + ".Create: node data error");
    return;
  }
  items_.emplace_back(std::move(data));
}
