/*
 * Decodes a message ring's records into display messages. It works out how many records the drive
 * overwrote during the read, computes each record's time stamp with the running epoch, and picks
 * the captions of the matching source's check or radio choices. Placeholders in those captions are
 * expanded from the record's ExtArray. The message list drops any message whose time, source and
 * text are already held.
 */
#include "messages/MessageDecoder.h"

#include <cinttypes>
#include <cstdio>
#include <unordered_map>

#include "devices/modules/DictEntries.h"
#include "runtime/Exception.h"
#include "script/SLArray.h"
#include "script/SLDictionary.h"

namespace {

// The record ID that moves the epoch back one step.
constexpr int64_t kEpochStepId = 3;

// The fields are joined with a separator character, so different splits of the same text cannot
// produce equal keys.
std::string Key(const TMessage& m) { return m.Time + '\x1f' + m.Source + '\x1f' + m.Text; }

// Splits at each comma and trims spaces at both ends: " 2 ,x, HEX" gives "2", "x", "HEX". Empty
// text gives one empty field.
std::vector<std::string> Fields(const std::string& text) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
    fields.push_back(text.substr(start, comma - start));
  fields.push_back(text.substr(start));
  for (std::string& f : fields) {
    while (!f.empty() && f.front() == ' ') f.erase(f.begin());
    while (!f.empty() && f.back() == ' ') f.pop_back();
  }
  return fields;
}

// The value a placeholder stands for; empty when it names none.
std::string Placeholder(const std::string& text, const std::vector<int64_t>& ext) {
  const std::vector<std::string> fields = Fields(text);
  if (fields.size() < 3 || fields[0].empty()) return {};
  char* end = nullptr;
  const long long index = std::strtoll(fields[0].c_str(), &end, 10);
  // The index must be all digits (so "2x" names nothing) and must lie inside ext.
  if (*end != '\0' || index < 0 || static_cast<size_t>(index) >= ext.size()) return {};
  const int64_t value = ext[static_cast<size_t>(index)];
  char out[32];
  if (fields[2] == "DEC") {
    std::snprintf(out, sizeof out, "%" PRId64, value);
    return out;
  }
  if (fields[2] == "HEX") {
    // Formats the unsigned bit pattern: 255 gives "$00FF", -1 gives "$FFFFFFFFFFFFFFFF".
    std::snprintf(out, sizeof out, "$%04" PRIX64, static_cast<uint64_t>(value));
    return out;
  }
  return {};
}

std::vector<int64_t> ExtValues(const TSLDictionary& record) {
  std::vector<int64_t> ext;
  if (const auto* array = devconfig::Entry<TSLArray>(&record, "ExtArray"))
    for (TSLObject* object : array->Entries()) {
      const auto* number = dynamic_cast<const TSLNumber*>(object);
      // An entry that is not a number counts as 0, so the later entries keep their indices.
      ext.push_back(number != nullptr ? number->GetInteger() : 0);
    }
  return ext;
}

}  // namespace

// Example: BufferSize 100, MsgSize 10, PtrToNextMsg 90, PtrAfterRead 20. Then moved is -70 + 100 =
// 30, so 3 records were written during the read. With NumberOfMsg 9, 3 + 9 - 10 gives 2
// overwritten. A negative result counts as none.
int64_t OverwrittenRecords(const TRingPointers& ring) {
  if (ring.PtrAfterRead == ring.PtrToNextMsg) return 0;
  int64_t moved = ring.PtrAfterRead - ring.PtrToNextMsg;
  if (moved < 0) moved += ring.BufferSize;
  const int64_t skip = moved / ring.MsgSize + ring.NumberOfMsg - ring.BufferSize / ring.MsgSize;
  return skip < 0 ? 0 : skip;
}

std::string FormatMessageTime(uint64_t ms) {
  char text[48];
  // The hours are not wrapped, so they grow past six digits as needed.
  std::snprintf(text, sizeof text, "%06" PRIu64 ":%02u:%02u.%03u", ms / 3600000, static_cast<unsigned>(ms / 60000 % 60),
                static_cast<unsigned>(ms / 1000 % 60), static_cast<unsigned>(ms % 1000));
  return text;
}

std::string ExpandCaption(const std::string& caption, const std::vector<int64_t>& ext) {
  std::string out;
  size_t at = 0;
  // With ext {5}, "T=#0,a,DEC,b,c# s" gives "T=5 s".
  for (size_t open; (open = caption.find('#', at)) != std::string::npos;) {
    out.append(caption, at, open - at);
    const size_t close = caption.find('#', open + 1);
    // A lone "#" drops the rest of the caption.
    if (close == std::string::npos) return out;  // an unfinished placeholder names nothing
    out += Placeholder(caption.substr(open + 1, close - open - 1), ext);
    at = close + 1;
  }
  out.append(caption, at, std::string::npos);
  return out;
}

bool TMessageList::Add(TMessage message) {
  // The set refuses a key it already holds, so a duplicate is neither counted nor stored.
  if (!keys_.insert(Key(message)).second) return false;
  messages_.push_back(std::move(message));
  return true;
}

void TMessageList::Clear() {
  messages_.clear();
  keys_.clear();
}

const TMessage& TMessageList::At(size_t index, const char* owner) const {
  if (index >= messages_.size()) throw Exception(std::string(owner) + ".MsgAtIndex: Index out of bound.");
  return messages_[index];
}

size_t DecodeMessages(const TSLArray& records, const TRingPointers& ring, const std::vector<TMessageSource>& sources,
                      uint64_t& epoch, TMessageList& list) {
  std::unordered_map<int64_t, const TMessageSource*> byId;
  // With two sources of the same SourceID, emplace keeps the first.
  for (const TMessageSource& s : sources) byId.emplace(s.SourceID, &s);
  const int64_t skip = OverwrittenRecords(ring);
  size_t added = 0;
  // Walks from the newest record down to index skip, so the skip oldest records are never decoded.
  for (int64_t i = records.GetCount() - 1; i >= skip; --i) {
    const auto* record = dynamic_cast<const TSLDictionary*>(records.GetObjAtIndex(static_cast<int>(i)));
    if (record == nullptr) continue;
    const int64_t id = devconfig::Integer(record, "ID", -1);
    // The 16-bit halves make the low word, and the epoch supplies the bits from 32 up. For
    // example, low 1000 and high 2 in epoch 1 give 1000 + 131072 + 4294967296.
    const uint64_t ms = static_cast<uint64_t>(devconfig::Integer(record, "TimeLow") +
                                              devconfig::Integer(record, "TimeHigh") * 65536) +
                        (epoch << 32);
    // Older records belong to the previous epoch, whether or not anybody
    // shows this record.
    if (id == kEpochStepId && epoch > 0) --epoch;
    const auto found = byId.find(id);
    if (found == byId.end()) continue;
    const int64_t value = devconfig::Integer(record, "MsgValue");
    const std::vector<int64_t> ext = ExtValues(*record);
    TMessage message{found->second->Caption, FormatMessageTime(ms), {}};
    for (const TMessageDefinition& d : found->second->Definitions()) {
      // Definitions are read only up to the first that is neither check nor radio.
      if (d.Type != TMessageDefinition::kCheck && d.Type != TMessageDefinition::kRadio) break;
      for (const TMessageChoice& choice : d.Choices) {
        // A check choice is chosen when any of its bits is set in the value; a radio choice is
        // chosen when it equals the value. Several chosen captions are joined with ", ".
        const bool chosen = d.Type == TMessageDefinition::kCheck ? (choice.Value & value) != 0 : choice.Value == value;
        if (!chosen) continue;
        if (!message.Text.empty()) message.Text += ", ";
        message.Text += ExpandCaption(choice.Caption, ext);
      }
    }
    if (list.Add(std::move(message))) ++added;
  }
  return added;
}
