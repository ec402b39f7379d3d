/*
 * Turns messages into framed, scrambled bytes and back. Encode writes the zero-padded decimal
 * header through PutDigits and scrambles the body in place. TakeFrame checks the header field by
 * field against kFields, then descrambles the body into a fresh message in fixed-size pieces.
 * Scramble is its own inverse.
 */
#include "runtime/MxRemoteMessageConverter.h"

#include <algorithm>

#include "runtime/Exception.h"
#include "runtime/MxMessage.h"

namespace {

// One header field: its offset and width in the header, the largest value accepted, and the name
// used in error texts.
struct THeaderField {
  size_t at, width;
  uint32_t limit;
  const char* name;
};
constexpr THeaderField kFields[] = {
    {0, 8, TMxRemoteMessageConverter::kMaxBody, "body length"},
    {8, 5, 0xFFFF, "source node"},
    {13, 5, 0xFFFF, "destination node"},
    {18, 3, 0xFF, "tag"},
};

void PutDigits(std::string& out, uint32_t value, size_t width) {
  char digits[8];
  // Fills from the right with exactly width digits, so 42 with width 5 gives 00042, and any higher
  // digits are dropped.
  for (size_t i = width; i-- > 0; value /= 10) digits[i] = static_cast<char>('0' + value % 10);
  out.append(digits, width);
}

}  // namespace

void TMxRemoteMessageConverter::Scramble(char* bytes, size_t size, size_t position) {
  for (size_t i = 0; i < size; ++i, ++position)
    bytes[i] = static_cast<char>(static_cast<uint8_t>(bytes[i]) ^ (position % 2 == 0 ? kFirstKey : kSecondKey));
}

void TMxRemoteMessageConverter::Encode(const TMxMessage& message, std::string& out) const {
  const uint32_t length = message.Length();
  if (length > kMaxBody)
    throw Exception("TMxRemoteMessageConverter.Encode: body of " + std::to_string(length) + " bytes is too long");
  out.reserve(out.size() + kHeaderSize + length);
  PutDigits(out, length, 8);
  PutDigits(out, message.SourceNode, 5);
  PutDigits(out, message.DestNode, 5);
  PutDigits(out, message.Tag, 3);
  const size_t body = out.size();
  message.Body().CopyTo(out);
  Scramble(out.data() + body, length);
}

TMxRemoteMessageConverter::TResult TMxRemoteMessageConverter::TakeFrame(std::string_view text, size_t& offset,
                                                                       TMxMessage*& message,
                                                                       std::string& error) const {
  // An offset past the end reads as an empty rest, which comes out Incomplete.
  const std::string_view rest = text.substr(std::min(offset, text.size()));
  uint32_t values[4] = {};
  for (size_t f = 0; f < 4; ++f) {
    const THeaderField& field = kFields[f];
    // Digits are checked only as far as bytes have arrived, so a frame starting 12x is Malformed
    // after three bytes.
    for (size_t i = field.at; i < field.at + field.width && i < rest.size(); ++i) {
      const char c = rest[i];
      if (c < '0' || c > '9') {
        error = std::string("the ") + field.name + " holds a byte that is no digit";
        return TResult::Malformed;
      }
      values[f] = values[f] * 10 + static_cast<uint32_t>(c - '0');
    }
    if (rest.size() < field.at + field.width) return TResult::Incomplete;
    if (values[f] > field.limit) {
      error = std::string("the ") + field.name + " " + std::to_string(values[f]) + " is above " +
              std::to_string(field.limit);
      return TResult::Malformed;
    }
  }
  const uint32_t length = values[0];
  // An empty body is complete at exactly 21 bytes. A message is taken from the pool only once the
  // whole frame is there, so Incomplete never holds one.
  if (rest.size() < kHeaderSize + length) return TResult::Incomplete;
  message = MxGetMessage();
  message->SourceNode = static_cast<uint16_t>(values[1]);
  message->DestNode = static_cast<uint16_t>(values[2]);
  message->Tag = static_cast<uint8_t>(values[3]);
  // Descrambled a piece at a time: no second copy of a large body.
  char piece[512];
  for (uint32_t done = 0; done < length;) {
    const uint32_t n = std::min<uint32_t>(sizeof piece, length - done);
    std::copy_n(rest.data() + kHeaderSize + done, n, piece);
    // done is the piece's body position, so the alternating key stays in step across piece
    // boundaries.
    Scramble(piece, n, done);
    message->Append(std::string_view(piece, n));
    done += n;
  }
  offset += kHeaderSize + length;
  return TResult::Frame;
}
