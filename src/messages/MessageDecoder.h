#pragma once
// Turning the reader script's raw records into the messages the view lists:
// which records the drive overwrote while they were read, the time stamp
// text, the source's captions chosen by the record's value with their
// placeholders filled in, and dropping what is already kept.
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "messages/MessageSource.h"

class TSLArray;

struct TMessage {
  std::string Source;  // the source's caption
  std::string Time;    // "hhhhhh:mm:ss.mmm"
  std::string Text;
};

// Where the ring stood before and after the reader script read it.
struct TRingPointers {
  int64_t BufferSize = 0;
  int64_t MsgSize = 0;
  int64_t PtrToNextMsg = 0;
  int64_t NumberOfMsg = 0;
  int64_t PtrAfterRead = 0;
};

// How many of the oldest records the drive overwrote during the read.
// MsgSize must not be 0.
int64_t OverwrittenRecords(const TRingPointers& ring);

// Milliseconds as hours (at least six digits), minutes, seconds and
// milliseconds: 45296789 gives "000012:34:56.789".
std::string FormatMessageTime(uint64_t milliseconds);

// The caption with each "#index,_,format,_,_#" replaced by the ExtArray
// value at index: "DEC" decimal, "HEX" "$" and at least four hex digits,
// anything else (and a placeholder that names no value) nothing.
std::string ExpandCaption(const std::string& caption, const std::vector<int64_t>& ext);

// The decoded messages in the order they were added, each kept once.
class TMessageList {
 public:
  // False (and nothing kept) when a message of the same time, source and
  // text is already there.
  bool Add(TMessage message);
  void Clear();
  size_t Count() const { return messages_.size(); }
  // Raises "<owner>.MsgAtIndex: Index out of bound." outside the range.
  const TMessage& At(size_t index, const char* owner) const;
  const std::vector<TMessage>& Messages() const { return messages_; }

 private:
  std::vector<TMessage> messages_;
  std::unordered_set<std::string> keys_;
};

// Decodes the reader's "MsgArray" (oldest first) newest first into list,
// skipping the overwritten records; epoch steps back at every ID 3 record.
// Returns the number of messages added.
size_t DecodeMessages(const TSLArray& records, const TRingPointers& ring, const std::vector<TMessageSource>& sources,
                      uint64_t& epoch, TMessageList& list);
