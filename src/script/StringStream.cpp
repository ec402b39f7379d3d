/*
 * Keeps the bytes in content_ and the next position in position_; a read opens a window of
 * pointers into content_, and every other operation folds that window back into position_ before
 * it reads or changes anything. The mode decides whether reads and writes are allowed, Seek
 * accepts any position from 0 to the size, and writes overwrite from the position and grow the
 * string past its end.
 */
#include "script/StringStream.h"

#include "runtime/Exception.h"

TSLStringStream::TSLStringStream(bool autoRelease) : TSLCharStream(autoRelease) { Rewrite(); }

void TSLStringStream::CollapseWindow() {
  // While readEnd_ is set, readNext_ rather than position_ holds the position, and both point into
  // content_'s buffer, so they are cleared before content_ is replaced or written.
  if (readEnd_) {
    position_ = static_cast<size_t>(readNext_ - reinterpret_cast<const uint8_t*>(content_.data()));
    readNext_ = readEnd_ = nullptr;
  }
}

void TSLStringStream::SetText(std::string text) {
  CollapseWindow();
  content_ = std::move(text);
  Open(kRead);
}

void TSLStringStream::Open(int mode) {
  CollapseWindow();
  position_ = 0;
  mode_ = mode;
}

void TSLStringStream::Rewrite() {
  CollapseWindow();
  content_.clear();
  Open(kWrite);
}

void TSLStringStream::Close() {
  CollapseWindow();
  content_.clear();
  Open(kRead);
}

int64_t TSLStringStream::GetPosition() const {
  if (readEnd_)
    return readNext_ - reinterpret_cast<const uint8_t*>(content_.data());
  return static_cast<int64_t>(position_);
}

bool TSLStringStream::IsEOF() const { return GetPosition() >= static_cast<int64_t>(content_.size()); }

uint8_t TSLStringStream::ReadCharSlow() {
  CollapseWindow();
  if (mode_ != kRead && mode_ != kReadWrite)
    throw Exception(std::string(ClassName()) + ".Read: stream not in read mode");
  if (position_ >= content_.size())
    throw Exception(std::string(ClassName()) + ".Read: end of stream reached");
  const auto* data = reinterpret_cast<const uint8_t*>(content_.data());
  // For content "abc" at position 0 this returns 'a' with readNext_ at 'b' and readEnd_ one past
  // 'c'; position_ stays 0 until CollapseWindow moves it to 1 or more.
  readNext_ = data + position_ + 1;
  readEnd_ = data + content_.size();
  return data[position_];
}

void TSLStringStream::RequireWriteMode() const {
  // The operation name in this message is the one the program has always shown.
  if (mode_ != kWrite && mode_ != kReadWrite)
    throw Exception(std::string(ClassName()) + ".Read: stream not in write mode");
}

void TSLStringStream::WriteChar(uint8_t byte) {
  CollapseWindow();
  RequireWriteMode();
  if (position_ == content_.size())
    content_.push_back(static_cast<char>(byte));
  else
    content_[position_] = static_cast<char>(byte);
  ++position_;
}

void TSLStringStream::WriteBytes(std::string_view bytes) {
  CollapseWindow();
  RequireWriteMode();
  // Overwrites up to the end of the content, then appends the rest: "abcd" at position 2 written
  // with "xyz" gives overlap 2, then "abxy", then "abxyz", with position 5.
  const size_t overlap = std::min(bytes.size(), content_.size() - position_);
  content_.replace(position_, overlap, bytes.data(), overlap);
  content_.append(bytes.data() + overlap, bytes.size() - overlap);
  position_ += bytes.size();
}

void TSLStringStream::Seek(int64_t position) {
  CollapseWindow();
  if (position < 0 || position > static_cast<int64_t>(content_.size()))
    throw Exception(std::string(ClassName()) + ".Seek: position not in stream range");
  position_ = static_cast<size_t>(position);
}
