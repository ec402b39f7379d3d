// Decoding 4,096 drive messages as the reader script leaves them: with the
// duplicate check into an empty list, and again into the list that already
// holds them all (every one a duplicate), the case of reading twice.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Stats.h"
#include "messages/MessageDecoder.h"
#include "script/ObjectText.h"
#include "script/SLArray.h"
#include "script/SLDictionary.h"
#include "script/SLRef.h"

namespace {

constexpr int kMessages = 4096;
constexpr double kGoalMs = 100;

// There are three sources with SourceID 16, 32 and 5. Sources 16 and 5 have MSGType 6 with a
// CheckChildArray; source 32 has MSGType 4 with a RadioChildArray.
std::vector<TMessageSource> Sources() {
  TSLRef<TSLObject> array(TSLObjectText().TextToObject(
      "[A [D /Caption 'Axis fault' /SourceID 16 /MsgArr [A [D /MSGType 6 /CheckChildArray [A "
      "[D /Value 1 /Caption 'Overcurrent' ] [D /Value 2 /Caption 'Overvoltage' ] [D /Value 4 /Caption 'Undervoltage' ] "
      "[D /Value 8 /Caption 'Overtemperature' ] [D /Value 16 /Caption 'Following error #0,0,DEC,0,0#' ] ] ] ] ] "
      "[D /Caption 'I/O' /SourceID 32 /MsgArr [A [D /MSGType 4 /RadioChildArray [A "
      "[D /Value 1 /Caption 'Input changed, channel #0,0,DEC,0,0#' ] "
      "[D /Value 2 /Caption 'Output short circuit, channel #0,0,DEC,0,0#' ] ] ] ] ] "
      "[D /Caption 'Parameters' /SourceID 5 /MsgArr [A [D /MSGType 6 /CheckChildArray [A "
      "[D /Value 65535 /Caption 'Parameter written, UPID #0,0,HEX,0,0#' ] ] ] ] ] ]"));
  std::vector<TMessageSource> sources;
  for (TSLObject* entry : dynamic_cast<TSLArray&>(*array).Entries())
    sources.emplace_back(dynamic_cast<TSLDictionary&>(*entry));
  return sources;
}

// The records cycle through the source IDs 16, 32 and 5. Their values are 1 + i % 31 for 16, 1 or
// 2 for 32, and i itself for 5.
TSLRef<TSLObject> Records() {
  std::string text = "[A ";
  const int ids[] = {16, 32, 5};
  for (int i = 0; i < kMessages; ++i) {
    const int id = ids[i % 3];
    const int value = id == 16 ? 1 + i % 31 : id == 32 ? 1 + i % 2 : i;
    // The time is split into 16-bit halves. For i = 4095, ms = 152,515, so TimeHigh is 2 and
    // TimeLow is 152,515 − 131,072 = 21,443.
    const int64_t ms = 1000 + int64_t{i} * 37;
    text += "[D /ID " + std::to_string(id) + " /MsgValue " + std::to_string(value) + " /TimeLow " +
            std::to_string(ms & 0xFFFF) + " /TimeHigh " + std::to_string(ms >> 16) + " /ExtArray [A " +
            std::to_string(i % 100) + " 0 0 0 ] ] ";
  }
  return TSLRef<TSLObject>(TSLObjectText().TextToObject(text + "]"));
}

}  // namespace

int main() {
  const std::vector<TMessageSource> sources = Sources();
  const TSLRef<TSLObject> records = Records();
  const auto& array = dynamic_cast<const TSLArray&>(*records);
  const TRingPointers ring{kMessages * 16, 16, 0, kMessages, 0};
  std::vector<double> fresh, again;
  size_t added = 0, addedAgain = 0;
  // Each of the 7 runs starts from a new, empty list; added and addedAgain keep the counts of the
  // last run.
  for (int run = 0; run < 7; ++run) {
    TMessageList list;
    uint64_t epoch = 0;
    auto start = std::chrono::steady_clock::now();
    added = DecodeMessages(array, ring, sources, epoch, list);
    fresh.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    // The epoch is set back to 0 so the second decode starts from the same epoch as the first.
    epoch = 0;
    start = std::chrono::steady_clock::now();
    // Every record is already in the list, so the check expects nothing new to be kept.
    addedAgain = DecodeMessages(array, ring, sources, epoch, list);
    again.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  const bench::Summary f = bench::Summarize(fresh), a = bench::Summarize(again);
  // The goal needs all 4,096 kept on the first decode, none on the second, and both slowest runs
  // under 100 ms.
  const bool met = added == kMessages && addedAgain == 0 && f.max < kGoalMs && a.max < kGoalMs;
  std::printf("messages: decoding %d records with the duplicate check (%zu kept, %zu kept again)\n", kMessages, added,
              addedAgain);
  std::printf("  into an empty list: median %.2f ms  max %.2f ms  (goal < %.0f ms)\n", f.median, f.max, kGoalMs);
  std::printf("  again, all duplicates: median %.2f ms  max %.2f ms  (goal < %.0f ms)  %s\n", a.median, a.max, kGoalMs,
              bench::Verdict(met));
  return met ? 0 : 1;
}
