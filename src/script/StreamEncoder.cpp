/*
 * Writes objects as object text into a growing byte buffer, which is flushed in chunks to a char
 * stream or returned whole as a string. The interface writes scalars and idents with a trailing
 * blank and sends composites to WriteComposite. WriteComposite numbers each composite on its first
 * appearance, writes later appearances as "@n", and recurses through the composite's contents up
 * to kSLMaxNesting. Callers reserve room, write into the returned pointer, then commit.
 */
#include "script/StreamEncoder.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "runtime/Exception.h"
#include "script/CharStream.h"
#include "script/Composite.h"
#include "script/NameSyntax.h"
#include "script/NumberText.h"

// TStreamEncoderInterface

void TStreamEncoderInterface::WriteInteger(int64_t value) {
  // 24 bytes hold the longest int64, "-9223372036854775808" at 20 characters, plus the blank.
  char* out = encoder_.Reserve(24);
  out = std::to_chars(out, out + 24, value).ptr;
  *out++ = ' ';
  encoder_.Commit(out);
}

void TStreamEncoderInterface::WriteReal(double value) {
  if (!std::isfinite(value)) throw Exception("cannot encode non-finite real");
  char* out = encoder_.Reserve(sltext::kObjectTextRealMaxLength + 1);
  out = sltext::WriteObjectTextReal(out, value);
  *out++ = ' ';
  encoder_.Commit(out);
}

void TStreamEncoderInterface::WriteString(std::string_view text) {
  // Every byte at most doubles, plus the quotes and the blank.
  char* out = encoder_.Reserve(2 * text.size() + 3);
  *out++ = '\'';
  for (const char c : text) {
    // Carriage return, line feed, quote and "@" become "@n", "@l", "@'" and "@@", so "it's" is
    // written as "'it@'s' ".
    switch (c) {
      case '\r': *out++ = '@'; *out++ = 'n'; break;
      case '\n': *out++ = '@'; *out++ = 'l'; break;
      case '\'': *out++ = '@'; *out++ = '\''; break;
      case '@': *out++ = '@'; *out++ = '@'; break;
      default: *out++ = c;
    }
  }
  *out++ = '\'';
  *out++ = ' ';
  encoder_.Commit(out);
}

void TStreamEncoderInterface::WriteBoolean(bool value) { encoder_.Append(value ? "#1 " : "#0 "); }

void TStreamEncoderInterface::WriteIdent(std::string_view name, bool executable) {
  // With composite false, "." and ":" may separate name segments.
  encoder_.CheckIdent(name, false);
  char* out = encoder_.Reserve(name.size() + 2);
  // A literal name is written with a leading "/"; an executable one is written bare.
  if (!executable) *out++ = '/';
  out = std::copy(name.begin(), name.end(), out);
  *out++ = ' ';
  encoder_.Commit(out);
}

void TStreamEncoderInterface::WriteObject(TSLObject* object) {
  if (!object) {
    // Nil is written as "@0 ", which is the decoder's nil pointer index.
    encoder_.Append("@0 ");
    return;
  }
  if (TSLComposite* composite = object->AsComposite())
    encoder_.WriteComposite(*composite);
  else
    object->Encode(*this);
}

// TSLStreamEncoder

char* TSLStreamEncoder::Reserve(size_t count) {
  // In stream mode, the text so far is flushed first to free the whole buffer. The buffer grows
  // only if the request still does not fit.
  if (out_.size() - used_ < count) {
    // Whole chunks go to the stream; text for a string only grows.
    if (stream_ && used_ > 0) {
      stream_->WriteBytes(std::string_view(out_.data(), used_));
      used_ = 0;
    }
    // Growth at least doubles the buffer, or fits count plus a chunk when that is larger.
    if (out_.size() - used_ < count) out_.resize(std::max(2 * out_.size(), used_ + count + kChunkSize));
  }
  return out_.data() + used_;
}

void TSLStreamEncoder::Append(std::string_view text) {
  char* out = Reserve(text.size());
  std::memcpy(out, text.data(), text.size());
  // Append moves used_ itself; writers using Reserve directly must commit.
  used_ += text.size();
}

void TSLStreamEncoder::CheckIdent(std::string_view name, bool composite) const {
  bool valid = !name.empty();
  bool segmentStart = true;
  // Each segment must start with a name-start character. "a.b" passes as an ident but fails as a
  // composite name, and "a." fails because it ends on a separator.
  for (size_t i = 0; i < name.size() && valid; ++i) {
    const char c = name[i];
    if (segmentStart) {
      valid = slsyntax::IsNameStart(static_cast<unsigned char>(c));
      segmentStart = false;
    } else if (c == '.' || c == ':') {
      valid = !composite;
      segmentStart = true;
    } else {
      valid = slsyntax::IsNameChar(static_cast<unsigned char>(c));
    }
  }
  if (!valid || segmentStart)
    throw Exception(std::string(ClassName()) + ".CheckIdent: illegal ident '" + std::string(name) + "'");
}

void TSLStreamEncoder::WriteComposite(TSLComposite& composite) {
  const int32_t mark = composite.GetEncoderMark();
  // The mark lives on the composite and can remain from an earlier run. It counts only if this
  // run's table at that index holds this same composite.
  if (mark > 0 && static_cast<size_t>(mark) < composites_.size() &&
      composites_[static_cast<size_t>(mark)] == &composite) {
    char* out = Reserve(16);
    *out++ = '@';
    out = std::to_chars(out, out + 12, mark).ptr;
    *out++ = ' ';
    Commit(out);
    return;
  }
  if (depth_ >= kSLMaxNesting)
    throw Exception(std::string(ClassName()) + ".WriteObject: nesting too deep");
  const std::string& name = composite.GetName();
  if (!name.empty()) CheckIdent(name, true);
  // Marks follow the order of first writing, starting at 1, so a composite that holds itself as
  // its only item is written as "[<type> @1 ] ".
  composite.SetEncoderMark(static_cast<int32_t>(composites_.size()));
  composites_.push_back(&composite);
  char* out = Reserve(name.size() + 4);
  *out++ = '[';
  *out++ = composite.GetCompositeType();
  if (!name.empty()) {
    *out++ = ':';
    out = std::copy(name.begin(), name.end(), out);
  }
  *out++ = ' ';
  Commit(out);
  ++depth_;
  composite.EncodeContents(interface_);
  --depth_;
  Append("] ");
}

void TSLStreamEncoder::Run(TSLObject* object) {
  // Slot 0 stays nil so that no composite gets mark 0.
  composites_.assign(1, nullptr);
  used_ = 0;
  depth_ = 0;
  try {
    interface_.WriteObject(object);
  } catch (...) {
    // On failure, bytes already flushed to a stream remain written; the buffer and the table are
    // dropped.
    composites_.clear();
    used_ = 0;
    stream_ = nullptr;
    throw;
  }
  composites_.clear();
}

void TSLStreamEncoder::Encode(TSLCharStream& stream, TSLObject* object) {
  stream_ = &stream;
  Run(object);
  // Cleared before the final write, which sends whatever Run left in the buffer.
  stream_ = nullptr;
  const size_t rest = used_;
  used_ = 0;
  stream.WriteBytes(std::string_view(out_.data(), rest));
}

std::string TSLStreamEncoder::EncodeToText(TSLObject* object) {
  stream_ = nullptr;
  Run(object);
  // A text of its own size: the buffer has room for a whole chunk, and a
  // caller converting a million values keeps a million texts.
  std::string text(out_.data(), used_);
  used_ = 0;
  return text;
}
