/*
 * Turns object text into values one token at a time. Each Scan reads from the decoder's lookahead
 * stream and either consumes a whole token, acting on it through the decoder (pushing a value or a
 * reference, or opening or closing a composite), or puts back the single byte it read and returns
 * false. Byte classes are built at compile time into 256-entry tables, which TakeWhile uses to
 * copy or skip runs of bytes. When debug information is requested, each value gets a TElmDbgInfo
 * spanning from the position recorded before the token to the current one. Malformed tokens throw
 * Exception; numbers that parse out of range throw EConvertError.
 */
#include "script/Scanners.h"

#include <limits>

#include "runtime/Exception.h"
#include "script/LookaheadStream.h"
#include "script/NameSyntax.h"
#include "script/NumberText.h"
#include "script/Scalars.h"
#include "script/ScriptErrors.h"

namespace {

// Byte 0 counts as whitespace; the end of the text is negative and so never does.
constexpr bool IsWhitespace(int c) { return c == 0 || c == 8 || c == 9 || c == 10 || c == 13 || c == 32; }
using slsyntax::IsDigit;
using slsyntax::IsNameChar;
using slsyntax::IsNameStart;
constexpr bool IsHexDigit(int c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
// Valid only for hex digits: the mask clears the lowercase bit, so 'c' (0x63) becomes 'C' (0x43)
// and gives 12.
int HexValue(int c) { return IsDigit(c) ? c - '0' : (c & 0xDF) - 'A' + 10; }

// A set of bytes for TSLLookaheadStream::TakeWhile.
struct ByteSet {
  bool contains[256] = {};
};
// Evaluated at compile time for bytes 0 to 255 only; a negative end-of-text value is never looked
// up.
constexpr ByteSet SetOf(bool (*member)(int)) {
  ByteSet set;
  for (int c = 0; c < 256; ++c) set.contains[c] = member(c);
  return set;
}
constexpr ByteSet kWhitespace = SetOf(IsWhitespace);
constexpr ByteSet kDigits = SetOf(IsDigit);
constexpr ByteSet kHexDigits = SetOf(IsHexDigit);
constexpr ByteSet kNameChars = SetOf(IsNameChar);
// A comment runs to the first CR or LF, whichever comes first.
constexpr ByteSet kCommentChars = SetOf([](int c) { return c != 13 && c != 10; });
// Inside a string only the quote and the escape byte "@" interrupt a run.
constexpr ByteSet kPlainStringChars = SetOf([](int c) { return c != '\'' && c != '@'; });

// The byte as it appears in a message ("" at the end of the text).
std::string Shown(int c) { return c < 0 ? std::string() : std::string(1, static_cast<char>(c)); }

// A negative c means the end of the text, where nothing was read and so nothing is put back.
void Unread(TSLLookaheadStream& stream, int c) {
  if (c >= 0) stream.UnreadChar();
}

std::unique_ptr<TDbgInfo> TokenInfo(TSLLookaheadStream& stream, int64_t start) {
  // The offset and length are narrowed to 32 bits; the start is the position before the token's
  // first byte.
  return std::make_unique<TElmDbgInfo>(static_cast<int32_t>(start),
                                       static_cast<int32_t>(stream.GetPosition() - start),
                                       stream.GetLine(), stream.GetStorageID());
}

void Deliver(TDecoderInterface& decoder, TSLObject* value, bool withDebugInfo, int64_t start) {
  if (withDebugInfo) value->SetDbgInfo(TokenInfo(decoder.GetStream(), start));
  decoder.PushObject(value);
}

// A string read so far, as the string errors show it.
std::string Excerpt(const std::string& text) {
  // Text longer than 10 bytes is cut to its first 10 bytes followed by "...".
  return text.size() > 10 ? text.substr(0, 10) + "..." : text;
}

}  // namespace

bool TSLWhitespaceScanner::Scan(TDecoderInterface& decoder, bool) {
  TSLLookaheadStream& stream = decoder.GetStream();
  int c = stream.Next();
  if (!IsWhitespace(c)) {
    Unread(stream, c);
    return false;
  }
  // The first byte is already consumed, and passing nullptr drops the rest of the run.
  stream.TakeWhile(kWhitespace.contains, nullptr);
  return true;
}

bool TSLCommentScanner::Scan(TDecoderInterface& decoder, bool) {
  TSLLookaheadStream& stream = decoder.GetStream();
  int c = stream.Next();
  if (c != '%') {
    Unread(stream, c);
    return false;
  }
  stream.TakeWhile(kCommentChars.contains, nullptr);
  // Consumes only one of CR or LF, so in a CR LF pair the LF is left for the whitespace scanner;
  // at the end of the text the read finds nothing.
  stream.Next();  // the line end, if any, belongs to the comment
  return true;
}

bool TSLNumberScanner::Scan(TDecoderInterface& decoder, bool withDebugInfo) {
  TSLLookaheadStream& stream = decoder.GetStream();
  const int64_t start = withDebugInfo ? stream.GetPosition() : 0;
  // valid says whether the text read so far is a complete number, and real whether ParseReal or
  // ParseInteger is used for it.
  enum class State { kSign, kInteger, kFraction, kExponent, kHex } state;
  bool valid = false;
  bool real = false;
  int c = stream.Next();
  if (c == '$') {
    state = State::kHex;
  } else if (c == '+' || c == '-') {
    state = State::kSign;
  } else if (IsDigit(c)) {
    state = State::kInteger;
    valid = true;
  } else {
    Unread(stream, c);
    return false;
  }
  // text_ is reused between calls; assign discards the previous token and starts with the first
  // byte.
  text_.assign(1, static_cast<char>(c));
  // Each state reads one byte past its run into c; when the loop goes on, c is appended, otherwise
  // it is put back after the loop. "-1.5e+3 " runs through kSign, kInteger, kFraction and
  // kExponent three times, then stops at the space, giving "-1.5e+3".
  for (bool more = true; more;) {
    switch (state) {
      case State::kSign:
        c = stream.Next();
        more = IsDigit(c);
        if (more) state = State::kInteger, valid = true;
        break;
      case State::kInteger:
        stream.TakeWhile(kDigits.contains, &text_);
        c = stream.Next();
        if (c == '.')
          state = State::kFraction, real = true;
        else if (c == 'E' || c == 'e')
          state = State::kExponent, real = true, valid = false;
        else
          more = false;
        break;
      case State::kFraction:
        stream.TakeWhile(kDigits.contains, &text_);
        c = stream.Next();
        if (c == 'E' || c == 'e')
          state = State::kExponent, valid = false;
        else
          more = false;
        break;
      // Digits and signs are taken one byte at a time in any order, and only the last one decides
      // valid; ParseReal then judges the whole text.
      case State::kExponent:
        c = stream.Next();
        if (IsDigit(c))
          valid = true;
        else if (c == '+' || c == '-')
          valid = false;
        else
          more = false;
        break;
      case State::kHex: {
        const size_t before = text_.size();
        stream.TakeWhile(kHexDigits.contains, &text_);
        // A "$" followed by no hexadecimal digit stays invalid and throws below.
        if (text_.size() > before) valid = true;
        c = stream.Next();
        more = false;
        break;
      }
    }
    if (more) text_.push_back(static_cast<char>(c));
  }
  Unread(stream, c);
  // Incomplete forms such as "1e", "1e-" or "$" throw with the text read so far.
  if (!valid) {
    // A sign that starts no number stays consumed and the token is declined.
    if (state == State::kSign) return false;
    throw Exception("invalid number '" + text_ + "'");
  }
  // "1." is complete (valid stays true) and is read as a real.
  if (real) {
    const auto parsed = sltext::ParseReal(text_);
    if (parsed.status == sltext::ParseStatus::kOutOfRange)
      throw EConvertError("real '" + text_ + "' out of range");
    if (parsed.status != sltext::ParseStatus::kOk)
      throw EConvertError("invalid number '" + text_ + "'");
    Deliver(decoder, new TSLDouble(false, parsed.value), withDebugInfo, start);
  } else {
    const auto parsed = sltext::ParseInteger(text_);
    if (parsed.status == sltext::ParseStatus::kOutOfRange)
      throw EConvertError("integer '" + text_ + "' out of range");
    if (parsed.status != sltext::ParseStatus::kOk)
      throw EConvertError("invalid number '" + text_ + "'");
    Deliver(decoder, new TSLLongint(false, parsed.value), withDebugInfo, start);
  }
  return true;
}

bool TSLStringScanner::Scan(TDecoderInterface& decoder, bool withDebugInfo) {
  TSLLookaheadStream& stream = decoder.GetStream();
  const int64_t start = withDebugInfo ? stream.GetPosition() : 0;
  int c = stream.Next();
  if (c != '\'') {
    Unread(stream, c);
    return false;
  }
  std::string text;
  for (;;) {
    // Line breaks and all other bytes except the quote and "@" are copied as they are.
    stream.TakeWhile(kPlainStringChars.contains, &text);
    c = stream.Next();
    // The end of the text before the closing quote.
    if (c < 0) throw Exception("missing string termination in string '" + Excerpt(text) + "'");
    if (c == '\'') break;
    // c is the "@" of an escape.
    const int escaped = stream.Next();
    if (escaped < 0) throw Exception("missing string termination in string '" + Excerpt(text) + "'");
    if (escaped == '\'') {
      text.push_back('\'');
    } else if (escaped == 'l') {
      text.push_back('\n');
    } else if (escaped == 'n') {
      text.push_back('\r');
    } else if (IsHexDigit(escaped)) {
      const int low = stream.Next();
      if (!IsHexDigit(low))
        throw Exception("illegal escape sequence in string '" + Excerpt(text) + "@...'");
      text.push_back(static_cast<char>(HexValue(escaped) * 16 + HexValue(low)));
    } else {
      // "@@" gives "@", and "@" before a byte that starts no other escape gives that byte.
      text.push_back(static_cast<char>(escaped));
    }
  }
  Deliver(decoder, new TSLString(false, std::move(text)), withDebugInfo, start);
  return true;
}

bool TSLIdentScanner::Scan(TDecoderInterface& decoder, bool withDebugInfo) {
  TSLLookaheadStream& stream = decoder.GetStream();
  const int64_t start = withDebugInfo ? stream.GetPosition() : 0;
  int c = stream.Next();
  // The "/" is not part of the stored name.
  const bool literal = c == '/';
  if (literal) {
    c = stream.Next();
    if (!IsNameStart(c)) throw Exception("invalid ident character '" + Shown(c) + "' after '/'");
  } else if (!IsNameStart(c)) {
    Unread(stream, c);
    return false;
  }
  std::string name(1, static_cast<char>(c));
  // Runs of name bytes joined by "." or ":", each of which must be followed by a name start to
  // continue: "a.b:c" is one name.
  for (;;) {
    stream.TakeWhile(kNameChars.contains, &name);
    c = stream.Next();
    if (c != '.' && c != ':') {
      Unread(stream, c);
      break;
    }
    name.push_back(static_cast<char>(c));
    const int next = stream.Next();
    if (IsNameStart(next)) {
      name.push_back(static_cast<char>(next));
      continue;
    }
    // Only an executable name may end with a separator.
    if (literal)
      throw Exception("invalid ident character '" + Shown(next) + "' after '/" + name + "'");
    // An executable name keeps its trailing separator ("abc."), and the byte after it is put back.
    Unread(stream, next);
    break;
  }
  Deliver(decoder, new TSLIdent(false, std::move(name), !literal), withDebugInfo, start);
  return true;
}

bool TSLCompositeScanner::Scan(TDecoderInterface& decoder, bool withDebugInfo) {
  TSLLookaheadStream& stream = decoder.GetStream();
  const int64_t start = withDebugInfo ? stream.GetPosition() : 0;
  const int c = stream.Next();
  // "]" closes whichever composite the decoder has open, without debug information.
  if (c == ']') {
    decoder.CloseComposite();
    return true;
  }
  if (c != '[') {
    Unread(stream, c);
    return false;
  }
  const int type = stream.Next();
  // Only an uppercase letter is accepted as the type.
  if (type < 'A' || type > 'Z') throw Exception("invalid composite type '" + Shown(type) + "'");
  std::unique_ptr<TDbgInfo> info;
  if (withDebugInfo) {
    info = TokenInfo(stream, start);
    // The token length covers only "[" and the type letter.
    info->SetTokLength(2);
  }
  std::string name;
  // The byte after the type letter is a name's ":" or is dropped.
  if (stream.Next() == ':') {
    // "[A:foo" gives the name "foo"; the name stops at the first byte that is not a name byte, and
    // that byte is put back.
    int n = stream.Next();
    if (!IsNameStart(n)) throw Exception("invalid composite ident '" + Shown(n) + "'");
    do {
      name.push_back(static_cast<char>(n));
      n = stream.Next();
    } while (IsNameChar(n));
    Unread(stream, n);
  }
  decoder.OpenComposite(static_cast<char>(type), std::move(name), std::move(info));
  return true;
}

bool TSLBooleanScanner::Scan(TDecoderInterface& decoder, bool withDebugInfo) {
  TSLLookaheadStream& stream = decoder.GetStream();
  const int64_t start = withDebugInfo ? stream.GetPosition() : 0;
  int c = stream.Next();
  if (c != '#') {
    Unread(stream, c);
    return false;
  }
  c = stream.Next();
  // Anything else after "#", including the end of the text, throws.
  if (c != '0' && c != '1') throw Exception("invalid boolean '#" + Shown(c) + "'");
  Deliver(decoder, new TSLBoolean(false, c == '1'), withDebugInfo, start);
  return true;
}

bool TSLPointerScanner::Scan(TDecoderInterface& decoder, bool) {
  TSLLookaheadStream& stream = decoder.GetStream();
  int c = stream.Next();
  if (c != '@') {
    Unread(stream, c);
    return false;
  }
  c = stream.Next();
  if (IsDigit(c)) {
    int64_t index = 0;
    // The index is capped at the largest 32-bit value, so "@99999999999" gives 2147483647; since
    // the index never exceeds the cap before it is multiplied, index*10+9 cannot overflow 64 bits.
    const int64_t cap = std::numeric_limits<int32_t>::max();
    while (IsDigit(c)) {
      index = std::min(index * 10 + (c - '0'), cap);
      c = stream.Next();
    }
    Unread(stream, c);
    decoder.PushReference(index);
    return true;
  }
  if (IsNameStart(c)) {
    std::string name;
    // A named reference is one run of name bytes; "." and ":" end it.
    while (IsNameChar(c)) {
      name.push_back(static_cast<char>(c));
      c = stream.Next();
    }
    Unread(stream, c);
    decoder.PushNamedReference(name);
    return true;
  }
  // "@" followed by any other byte, or by the end of the text, throws.
  throw Exception("invalid pointer '@" + Shown(c) + "'");
}
