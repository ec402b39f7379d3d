/*
 * Implements the out-of-line parts of the lookahead stream: source ownership, the failing ReadChar
 * and TakeRun, the general path of TakeWhile. The fields last_, lastEndedLine_, hasLast_ and line_
 * must end up exactly as Next followed by Accept would leave them, so that UnreadChar and the line
 * count stay consistent.
 */
#include "script/LookaheadStream.h"

#include "runtime/Exception.h"

TSLLookaheadStream::TSLLookaheadStream(bool autoRelease, TSLCharStream* source)
    : TSLObject(autoRelease) {
  if (source) SetSource(source);
}

TSLLookaheadStream::~TSLLookaheadStream() {
  if (source_) source_->Release();
}

void TSLLookaheadStream::SetSource(TSLCharStream* source) {
  // The new source is retained before the old one is released, so setting the same source again
  // does not free it.
  if (source) source->Retain();
  if (source_) source_->Release();
  source_ = source;
  pushedBack_ = false;
  lastWasEnd_ = false;
  lastEndedLine_ = false;
  hasLast_ = false;
  last_ = 0;
  line_ = 1;
}

uint8_t TSLLookaheadStream::ReadChar() {
  if (pushedBack_) return static_cast<uint8_t>(Next());
  const uint8_t byte = source_->ReadChar();
  Accept(byte);
  return byte;
}

void TSLLookaheadStream::RefuseUnread() const {
  throw Exception(std::string(ClassName()) + ".UnreadChar: Only one character can be unread!");
}

void TSLLookaheadStream::TakeRun(const bool* set, std::string* out) {
  if (pushedBack_) {
    // A pushed-back byte outside the set simply stays pushed back.
    if (!set[last_]) return;
    pushedBack_ = false;
    if (lastEndedLine_) ++line_;
    if (out) out->push_back(static_cast<char>(last_));
  }
  for (;;) {
    const uint8_t* begin = source_->ReadyBegin();
    const uint8_t* end = source_->ReadyEnd();
    if (begin == end) {
      // Nothing buffered: one byte the ordinary way, which may refill.
      const int byte = Next();
      if (byte < 0) return;
      if (!set[byte]) {
        // Next has already consumed the outside byte, so it is pushed back here rather than left
        // unread as on the fast path.
        UnreadChar();
        return;
      }
      if (out) out->push_back(static_cast<char>(byte));
      continue;
    }
    const uint8_t* stop = begin;
    uint8_t previous = last_;
    bool endedLine = lastEndedLine_;
    int32_t lines = 0;
    if (set[10] || set[13]) {
      while (stop != end && set[*stop]) {
        // A CR followed by LF counts once: for "\r\n", the CR ends a line, and the LF sees
        // previous 13, so it does not.
        endedLine = *stop == 13 || (*stop == 10 && previous != 13);
        lines += endedLine;
        previous = *stop++;
      }
    } else {
      while (stop != end && set[*stop]) ++stop;
      // The set holds neither CR nor LF, so no line can end inside this run.
      if (stop != begin) {
        previous = stop[-1];
        endedLine = false;
      }
    }
    if (stop != begin) {
      if (out) out->append(reinterpret_cast<const char*>(begin), static_cast<size_t>(stop - begin));
      source_->SkipReady(static_cast<size_t>(stop - begin));
      line_ += lines;
      hasLast_ = true;
      lastWasEnd_ = false;
      lastEndedLine_ = endedLine;
      last_ = previous;
    }
    // The run stops only at a ready byte outside the set; otherwise the buffer was used up, and
    // the loop continues through Next, which may refill it.
    if (stop != end) return;
  }
}
