#pragma once
// The decoder's view of a character stream: one byte of push-back and the
// line count for error messages. A line ends at CR, at LF, or at CR LF
// (counted once), so files written on any platform report the same lines.
#include <cstdint>
#include <string>

#include "script/CharStream.h"
#include "script/SLObject.h"

class TSLLookaheadStream : public TSLObject {
 public:
  explicit TSLLookaheadStream(bool autoRelease, TSLCharStream* source = nullptr);
  const char* ClassName() const override { return "TSLLookaheadStream"; }

  // Retains the new source, releases the old; clears the push-back and
  // starts again at line 1.
  void SetSource(TSLCharStream* source);
  TSLCharStream* GetSource() const { return source_; }

  // Fails at the end with the source's message.
  uint8_t ReadChar();
  // The next byte, or -1 at the end.
  int Next() {
    if (pushedBack_) {
      pushedBack_ = false;
      if (lastEndedLine_) ++line_;
      return last_;
    }
    const int byte = source_->TryReadChar();
    if (byte < 0) {
      lastWasEnd_ = true;
      return -1;
    }
    Accept(static_cast<uint8_t>(byte));
    return byte;
  }
  // Pushes back the last byte read (nothing after the end was met); a second
  // push-back fails with "<class>.UnreadChar: Only one character can be unread!".
  void UnreadChar() {
    if (lastWasEnd_) return;
    if (pushedBack_ || !hasLast_) RefuseUnread();
    pushedBack_ = true;
    if (lastEndedLine_) --line_;
  }
  // Takes the bytes that belong to the set (a 256-entry table) up to the
  // first that does not, which stays unread, and appends them to out (unless
  // out is nullptr); the same as Next byte by byte, in bulk, except that the
  // first byte outside the set is left in the stream rather than pushed back.
  void TakeWhile(const bool* set, std::string* out) {
    if (!pushedBack_) {
      const uint8_t* begin = source_->ReadyBegin();
      const uint8_t* end = source_->ReadyEnd();
      // Most runs between tokens are empty.
      if (begin != end && !set[*begin]) return;
      // A run without line ends that ends inside the ready bytes, in full.
      if (!set[10] && !set[13]) {
        const uint8_t* stop = begin;
        while (stop != end && set[*stop]) ++stop;
        if (stop != end) {
          if (out) out->append(reinterpret_cast<const char*>(begin), static_cast<size_t>(stop - begin));
          source_->SkipReady(static_cast<size_t>(stop - begin));
          last_ = stop[-1];
          lastEndedLine_ = false;
          hasLast_ = true;
          lastWasEnd_ = false;
          return;
        }
      }
    }
    TakeRun(set, out);
  }
  // The next byte without taking it, or -1 at the end.
  int Peek() {
    if (pushedBack_) return last_;
    const uint8_t* ready = source_->ReadyBegin();
    if (ready != source_->ReadyEnd()) return *ready;
    const int byte = Next();
    UnreadChar();
    return byte;
  }
  bool AtEnd() const {
    return !pushedBack_ && source_->ReadyBegin() == source_->ReadyEnd() && source_->IsEOF();
  }

  // Counted from the position offset.
  int64_t GetPosition() const {
    return source_->GetPosition() - positionOffset_ - (pushedBack_ ? 1 : 0);
  }
  // Archive entries count positions from the start of their object text.
  void SetPositionOffset(int64_t offset) { positionOffset_ = offset; }
  int32_t GetLine() const { return line_; }
  uint16_t GetStorageID() const { return source_->GetStorageID(); }

 protected:
  ~TSLLookaheadStream() override;

 private:
  [[noreturn]] void RefuseUnread() const;
  void TakeRun(const bool* set, std::string* out);
  void Accept(uint8_t byte) {
    lastWasEnd_ = false;
    hasLast_ = true;
    lastEndedLine_ = byte == 13 || (byte == 10 && last_ != 13);
    last_ = byte;
    if (lastEndedLine_) ++line_;
  }

  TSLCharStream* source_ = nullptr;
  bool pushedBack_ = false;
  bool lastWasEnd_ = false;
  bool lastEndedLine_ = false;
  bool hasLast_ = false;
  uint8_t last_ = 0;
  int32_t line_ = 1;
  int64_t positionOffset_ = 0;
};
