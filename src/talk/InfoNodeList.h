#pragma once
// Finds and reads every information block of one type on the drive (the
// module service learns the firmware modules this way): repeated searches,
// each starting one address step after the block found before, every block
// read in full. A search always ends with OnDone, keeping what it found
// before a drive error.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/MxTask.h"
#include "runtime/MxTaskControl.h"
#include "talk/TalkClient.h"

struct TBasicTalkPatterns;

// One information block: its raw bytes (at least 34) and the fields in them.
class TInfoNodeItem {
 public:
  static constexpr size_t kMinSize = 34;
  // Raises "TInfoNodeItem.Create: node data error" below kMinSize bytes.
  explicit TInfoNodeItem(std::string data);

  const std::string& Data() const { return data_; }
  uint16_t NodeType() const;
  std::string Text1() const;
  uint32_t StartAddress() const;
  std::string Text2() const;
  uint16_t Version() const;
  uint16_t SubVersion() const;
  std::string Text3() const;

 private:
  // Up to 16 characters from the 1-based position, cut before a 0x00.
  std::string TextAt(size_t position) const;

  std::string data_;
};

class TInfoNodeList {
 public:
  static constexpr const char* kClassName = "TInfoNodeList";
  // A drive cannot hold more; a search that finds more is going in circles.
  static constexpr size_t kMaxNodes = 256;
  enum : uint8_t { kIdle = 0, kFind = 1, kRead = 2, kDone = 3 };

  explicit TInfoNodeList(TTalkClient* client = nullptr);
  ~TInfoNodeList();
  TInfoNodeList(const TInfoNodeList&) = delete;
  TInfoNodeList& operator=(const TInfoNodeList&) = delete;

  // Raises ".ReadInfoNodes: not ready" while a search runs and
  // ".ReadInfoNodes: not on-line" before the drive description is known.
  void ReadInfoNodes(TBasicTalkPatterns& talk, uint8_t infoType, std::function<void(TInfoNodeList&)> onDone);

  size_t Count() const { return items_.size(); }
  const TInfoNodeItem& Item(size_t index) const { return items_.at(index); }
  uint8_t State() const { return state_; }

 private:
  [[noreturn]] void Fail(const char* operation, const std::string& reason) const;
  void Step(TMxTask& task);
  void Wait(TMxTask& task);
  void Send(TMxTask& task, const std::function<void()>& put);
  bool Found();
  void ReadCurrentNode();
  void TakeNode();

  TPooledActor actor_;
  TBasicTalkPatterns* talk_ = nullptr;
  std::vector<TInfoNodeItem> items_;
  std::function<void(TInfoNodeList&)> onDone_;
  uint8_t infoType_ = 0;
  uint32_t cursor_ = 0;
  uint32_t nodeAddress_ = 0;
  uint16_t nodeSize_ = 0;
  uint8_t state_ = kIdle;
  bool sent_ = false;  // a batch of the current state is under way
  TMxSignal signal_;
  TMxTaskPtr task_;
};
