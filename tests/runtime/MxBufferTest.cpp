/*
 * Checks TMxBuffer and TMxBufferPointer. TMxBuffer keeps its bytes in 128-byte segments, linked by
 * next and drawn from a TMxBufferSegmentPool. TMxBufferPointer is a cursor that reads those bytes
 * in order across segment boundaries. The pool counts the segments it created and those on its
 * free list. Clear and destruction put a buffer's segments on that list, and later appends reuse
 * them before creating new ones.
 */
#include <gtest/gtest.h>

#include <string>

#include "runtime/MxBuffer.h"
#include "tests/runtime/TaskTestKit.h"

namespace {

// Byte i is i * 7 + 3 cut to eight bits. Because 7 is odd, 256 consecutive positions all differ,
// so a byte read from the wrong place shows.
uint8_t Pattern(uint32_t i) { return static_cast<uint8_t>(i * 7 + 3); }

void Fill(TMxBuffer& buffer, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) buffer.Append(Pattern(i));
}

TEST(Buffer, GrowsOneSegmentPer128BytesAndGivesThemAllBack) {
  TMxBufferSegmentPool pool;
  {
    TMxBuffer buffer(pool);
    Fill(buffer, 128);
    EXPECT_EQ(pool.Created(), 1u) << "128 bytes fill exactly one segment";
    EXPECT_EQ(buffer.First()->next, nullptr);
    buffer.Append(0xAB);
    EXPECT_EQ(pool.Created(), 2u) << "the 129th byte takes a second one";
    EXPECT_EQ(buffer.First()->next->data[0], 0xAB);
    EXPECT_EQ(buffer.Length(), 129u);

    buffer.Clear();
    EXPECT_EQ(buffer.Length(), 0u);
    EXPECT_EQ(pool.FreeCount(), 2u);
    Fill(buffer, 256);
    EXPECT_EQ(pool.Created(), 2u) << "a cleared buffer grows from the free segments";
    EXPECT_EQ(pool.FreeCount(), 0u);
  }
  EXPECT_EQ(pool.FreeCount(), 2u) << "a destroyed buffer returns its segments";
}

TEST(Buffer, BulkAppendMatchesByteAppendAcrossSegments) {
  TMxBufferSegmentPool pool;
  std::string text;
  for (uint32_t i = 0; i < 400; ++i) text.push_back(static_cast<char>(Pattern(i)));
  TMxBuffer bytewise(pool), bulk(pool);
  Fill(bytewise, 5);
  bulk.Append(text.substr(0, 5));  // start inside a segment, then cross three boundaries
  for (uint32_t i = 5; i < 400; ++i) bytewise.Append(Pattern(i));
  bulk.Append(std::string_view(text).substr(5));
  std::string a, b;
  bytewise.CopyTo(a);
  bulk.CopyTo(b);
  EXPECT_EQ(a, text);
  EXPECT_EQ(b, text);
  // Each buffer holds 400 bytes, which takes four segments because 3 * 128 = 384 falls short. The
  // two buffers together created eight.
  EXPECT_EQ(pool.Created(), 8u);
}

TEST(BufferPointer, ReadsEveryByteAcrossSegmentBoundaries) {
  TMxBufferSegmentPool pool;
  TMxBuffer buffer(pool);
  Fill(buffer, 300);
  TMxBufferPointer cursor(buffer);
  for (uint32_t i = 0; i < 300; ++i) {
    ASSERT_FALSE(cursor.EndOfBuffer()) << i;
    ASSERT_EQ(cursor.GetByte(), Pattern(i)) << i;
    // Position 128 is the first byte of the second segment.
    if (i == 128) {
      EXPECT_EQ(cursor.GetByte(), Pattern(128)) << "GetByte alone does not move";
    }
    cursor.Increment();
  }
  EXPECT_TRUE(cursor.EndOfBuffer());
  cursor.Increment();
  EXPECT_EQ(cursor.Position(), 300u) << "Increment at the end does nothing";
}

TEST(BufferPointer, FindsItsSegmentAfterSkippingOrAfterTheBufferWasRefilled) {
  TMxBufferSegmentPool pool;
  TMxBuffer buffer(pool);
  Fill(buffer, 300);
  TMxBufferPointer cursor(buffer);
  // Skipping two segments without reading any byte of them.
  for (int i = 0; i < 260; ++i) cursor.Increment();
  // 260 = 2 * 128 + 4, byte 4 of the third segment.
  EXPECT_EQ(cursor.GetByte(), Pattern(260));

  // The buffer is cleared and filled with other bytes under the cursor: its
  // old segments are back in the pool, the cursor reads the new content.
  buffer.Clear();
  TMxBuffer other(pool);
  other.Append(1);  // so the refill gets the old segments in other places
  for (uint32_t i = 0; i < 300; ++i) buffer.Append(static_cast<uint8_t>(i));
  // The cursor keeps position 260 and finds it in the refilled segments, where byte 260 now holds
  // 260 cut to eight bits, which is 4.
  EXPECT_EQ(cursor.GetByte(), static_cast<uint8_t>(260));
  // Init restarts the cursor at position 0 of the given buffer.
  cursor.Init(&buffer);
  EXPECT_EQ(cursor.GetByte(), 0);
}

TEST(BufferPointer, MisuseRaisesTheCursorErrors) {
  TMxBufferSegmentPool pool;
  TMxBuffer empty(pool);
  TMxBufferPointer none;
  TMxBufferPointer atEnd(empty);
  const struct {
    std::function<void()> call;
    const char* text;
  } cases[] = {
      {[&] { none.GetByte(); }, "TMxBufferPointer.GetByte: Invalid Buffer"},
      {[&] { none.Increment(); }, "TMxBufferPointer.Increment: Invalid Buffer"},
      {[&] { none.EndOfBuffer(); }, "TMxBufferPointer.EndOfBuffer: Invalid Buffer"},
      {[&] { atEnd.GetByte(); }, "TMxBufferPointer.GetByte: Read at End of Buffer"},
  };
  for (const auto& c : cases) EXPECT_EQ(RaisedText(c.call), c.text);
  // On an empty buffer EndOfBuffer answers without raising; only reading there is refused.
  EXPECT_TRUE(atEnd.EndOfBuffer());
}

TEST(BufferSegmentPool, CreatingTheProcessPoolTwiceIsRefused) {
  // Creating the pool also makes it the process's pool, reached through
  // mxruntime::BufferSegmentPool, until it is destroyed.
  auto pool = MxCreateBufferSegmentPool();
  EXPECT_EQ(mxruntime::BufferSegmentPool(), pool.get());
  EXPECT_EQ(RaisedText([] { MxCreateBufferSegmentPool(); }), "MxCreateBufferSegmentPool: pool already exists");
  pool.reset();
  EXPECT_EQ(mxruntime::BufferSegmentPool(), nullptr) << "a destroyed pool is no longer reachable";
}

}  // namespace
