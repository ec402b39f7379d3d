#pragma once
// The wire form of a message between two processes: a header of ASCII
// decimal digits (body length 8, source node 5, destination node 5, tag 3,
// zero-padded, no separators) and the body, scrambled by an exclusive-or
// with a key stream that alternates two fixed bytes. Domains do not travel:
// the receiving link stamps its own.
//
// The header is read strictly, since anyone who can connect can write it:
// only digits, nodes up to 65535, tags up to 255 and bodies up to 16 MiB.
// Anything else is malformed, and is found as early as the bytes allow (a
// first byte that is no digit is enough), so a link can close at once.
// A frame is complete at 21 + L bytes, also with an empty body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TMxMessage;

class TMxRemoteMessageConverter {
 public:
  static constexpr size_t kHeaderSize = 21;
  static constexpr uint32_t kMaxBody = 16u << 20;
  static constexpr uint8_t kFirstKey = 0x5A;   // body bytes 1, 3, 5, ...
  static constexpr uint8_t kSecondKey = 0xC3;  // body bytes 2, 4, 6, ...

  enum class TResult : uint8_t { Incomplete, Frame, Malformed };

  // Appends the frame of the message to out. Raises for a body above
  // kMaxBody, which the other side would refuse.
  void Encode(const TMxMessage& message, std::string& out) const;

  // Takes the frame that starts at text[offset]: Frame moves offset past it
  // and hands a message from the process's pool (domains 0); Incomplete
  // leaves everything as it is; Malformed says why in error.
  TResult TakeFrame(std::string_view text, size_t& offset, TMxMessage*& message, std::string& error) const;

  // Scrambles or descrambles (the same operation) bytes that start at body
  // position `position` (0-based).
  static void Scramble(char* bytes, size_t size, size_t position = 0);
};
