// Decoding the reader script's records: the overwritten records, the time
// text, the captions a value selects and their placeholders, duplicates.
#include <gtest/gtest.h>

#include "messages/MessageDecoder.h"
#include "script/ObjectText.h"
#include "script/RefObj.h"
#include "script/SLArray.h"
#include "script/SLDictionary.h"
#include "script/SLRef.h"

namespace {

// Turns script object text into an object held by a TSLRef.
TSLRef<TSLObject> Parse(const std::string& text) { return TSLRef<TSLObject>(TSLObjectText().TextToObject(text)); }

// There are three sources. "Axis fault" (ID 16) has check children that name each set bit, "I/O"
// (ID 32) has a first radio array that picks one caption by value, and there is "Clock" (ID 3).
// The I/O source's second radio array, after the type 9 entry, is never used, as its caption says.
std::vector<TMessageSource> Sources() {
  TSLRef<TSLObject> array = Parse(
      "[A [D /Name 'Fault' /Caption 'Axis fault' /SourceID 16 /MsgArr [A [D /MSGType 6 /CheckChildArray [A "
      "[D /Value 1 /Caption 'Overcurrent' ] [D /Value 2 /Caption 'Overvoltage' ] "
      "[D /Value 4 /Caption 'Undervoltage' ] ] ] ] ] "
      "[D /Caption 'I/O' /SourceID 32 /MsgArr [A [D /MSGType 4 /RadioChildArray [A "
      "[D /Value 1 /Caption 'Input #0,0,DEC,0,0# changed' ] [D /Value 2 /Caption 'Word #1,0,HEX,0,0#' ] "
      "[D /Value 3 /Caption 'Scaled #0,0,SCALED,0,0# here' ] ] ] [D /MSGType 9 ] "
      "[D /MSGType 4 /RadioChildArray [A [D /Value 1 /Caption 'never reached' ] ] ] ] ] "
      "[D /Caption 'Clock' /SourceID 3 /MsgArr [A [D /MSGType 4 /RadioChildArray [A [D /Value 0 /Caption 'Step' ] ] ] ] ] ]");
  std::vector<TMessageSource> sources;
  // Each array entry is a dictionary that one TMessageSource is built from, in array order.
  for (TSLObject* entry : dynamic_cast<TSLArray&>(*array).Entries())
    sources.emplace_back(dynamic_cast<TSLDictionary&>(*entry));
  return sources;
}

std::string Record(int id, int value, int64_t ms, std::vector<int> ext = {0, 0, 0, 0}) {
  // The time goes in as two 16-bit halves: 100000 ms gives TimeLow 34464 and TimeHigh 1. Bits from
  // 32 up are dropped, and the epoch passed to DecodeMessages supplies them.
  return "[D /ID " + std::to_string(id) + " /MsgValue " + std::to_string(value) + " /TimeLow " +
         std::to_string(ms & 0xFFFF) + " /TimeHigh " + std::to_string((ms >> 16) & 0xFFFF) + " /ExtArray [A " +
         std::to_string(ext[0]) + " " + std::to_string(ext[1]) + " " + std::to_string(ext[2]) + " " +
         std::to_string(ext[3]) + " ] ] ";
}

std::vector<std::string> Texts(const TMessageList& list) {
  std::vector<std::string> texts;
  // Rows in the same form as the expectations: time, source and text.
  for (const TMessage& m : list.Messages()) texts.push_back(m.Time + " | " + m.Source + " | " + m.Text);
  return texts;
}

TEST(MessageDecoder, TimeText) {
  // 45296789 ms is 12 h (43200000) + 34 min (2040000) + 56 s (56000) + 789 ms; the hours take six
  // digits.
  EXPECT_EQ(FormatMessageTime(45296789), "000012:34:56.789");
  EXPECT_EQ(FormatMessageTime(0), "000000:00:00.000");
  // 2^32 + 1 = 4294967297 ms: 1193 h leave 167297 ms, which is 2 min 47 s 297 ms.
  EXPECT_EQ(FormatMessageTime((uint64_t{1} << 32) + 1), "001193:02:47.297");
}

TEST(MessageDecoder, OverwrittenRecords) {
  // The cases fit positions counted in bytes, with 16-byte records in a 1024-byte ring. 32 - 0 is
  // two records, and 1008 to 16 across the end at 1024 is also 32 bytes.
  const auto skip = [](int64_t next, int64_t count, int64_t after) {
    return OverwrittenRecords({1024, 16, next, count, after});
  };
  EXPECT_EQ(skip(0, 64, 0), 0);
  EXPECT_EQ(skip(0, 64, 32), 2);     // full ring, two records written during the read
  EXPECT_EQ(skip(1008, 64, 16), 2);  // the same across the ring's end
  EXPECT_EQ(skip(160, 10, 192), 0);  // a ring not yet full loses nothing
}

TEST(MessageDecoder, PlaceholdersFillInOrStayEmpty) {
  // A placeholder's first field picks the ext entry. DEC writes it in decimal, and HEX writes "$"
  // and four hex digits (0x2A gives "$002A"). SCALED, an index beyond ext, a non-number index and
  // an unclosed placeholder all leave the text empty there.
  const std::vector<int64_t> ext = {7, 0x2A, 0, 0};
  EXPECT_EQ(ExpandCaption("Input #0,0,DEC,0,0# changed", ext), "Input 7 changed");
  EXPECT_EQ(ExpandCaption("Word #1,0,HEX,0,0#", ext), "Word $002A");
  EXPECT_EQ(ExpandCaption("Scaled #0,0,SCALED,0,0# here", ext), "Scaled  here");
  EXPECT_EQ(ExpandCaption("Beyond #9,0,DEC,0,0# end", ext), "Beyond  end");
  EXPECT_EQ(ExpandCaption("Not a number #x,0,DEC,0,0#!", ext), "Not a number !");
  EXPECT_EQ(ExpandCaption("Open #0,0,DEC", ext), "Open ");
}

TEST(MessageDecoder, NewestFirstWithChosenCaptions) {
  const std::vector<TMessageSource> sources = Sources();
  // The ID 99 record has no source and is left out, so 4 of 5 are decoded. Value 5 sets bits 1 and
  // 4, giving Overcurrent and Undervoltage joined by ", ".
  TSLRef<TSLObject> records = Parse("[A " + Record(16, 5, 1000) + Record(99, 1, 1500) + Record(32, 1, 2000, {3, 0, 0, 0}) +
                                    Record(32, 2, 2500, {0, 0x1234, 0, 0}) + Record(32, 3, 3000) + "]");
  TMessageList list;
  uint64_t epoch = 0;
  // The third and fifth positions are equal, so nothing counts as overwritten. The result is the
  // number of messages added.
  EXPECT_EQ(DecodeMessages(dynamic_cast<TSLArray&>(*records), {1024, 16, 80, 5, 80}, sources, epoch, list), 4u);
  EXPECT_EQ(Texts(list), (std::vector<std::string>{
                             "000000:00:03.000 | I/O | Scaled  here",
                             "000000:00:02.500 | I/O | Word $1234",
                             "000000:00:02.000 | I/O | Input 3 changed",
                             "000000:00:01.000 | Axis fault | Overcurrent, Undervoltage",
                         }));
  // The same records again add nothing.
  EXPECT_EQ(DecodeMessages(dynamic_cast<TSLArray&>(*records), {1024, 16, 80, 5, 80}, sources, epoch, list), 0u);
  EXPECT_EQ(list.Count(), 4u);
}

TEST(MessageDecoder, SkipsOverwrittenAndStepsTheEpochBack) {
  const std::vector<TMessageSource> sources = Sources();
  std::string text = "[A ";
  // Records i = 0 to 61 at 100 + i ms with channel i. The two oldest are the overwritten ones, so
  // the oldest listed is channel 2.
  for (int i = 0; i < 62; ++i) text += Record(32, 1, 100 + i, {i, 0, 0, 0});
  text += Record(3, 0, 5) + Record(16, 1, 10) + "]";  // the epoch stepped, then a fault
  TSLRef<TSLObject> records = Parse(text);
  TMessageList list;
  uint64_t epoch = 1;
  // Epoch 1 applies to the newest records: the fault at 10 ms reads 2^32 + 10 ms (.306) and the
  // Clock record at 5 ms reads .301. Records older than the Clock record step back to epoch 0, so
  // i = 61 reads 161 ms, and the epoch is left at 0.
  DecodeMessages(dynamic_cast<TSLArray&>(*records), {1024, 16, 0, 64, 32}, sources, epoch, list);
  ASSERT_EQ(list.Count(), 62u);  // 64 records, 2 overwritten
  EXPECT_EQ(list.Messages()[0].Time, "001193:02:47.306");
  EXPECT_EQ(list.Messages()[1].Time, "001193:02:47.301");
  EXPECT_EQ(list.Messages()[1].Source, "Clock");
  EXPECT_EQ(list.Messages()[2].Time, "000000:00:00.161");
  EXPECT_EQ(list.Messages().back().Text, "Input 2 changed");
  EXPECT_EQ(epoch, 0u);
  // Index 62 equals the count and throws.
  EXPECT_THROW(list.At(62, "TMessagesService"), std::exception);
}

}  // namespace
