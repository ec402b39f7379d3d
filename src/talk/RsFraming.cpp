/*
 * Builds the three-byte header of an outgoing frame and runs the receive state machine that parses
 * incoming frames from whatever chunks the port delivers. Feed keeps its state, expected length,
 * checksum and partial body across calls, so a frame may arrive split over any number of chunks,
 * and each whole body whose sum matches goes to OnFrame.
 */
#include "talk/RsFraming.h"

uint8_t RsChecksum(std::string_view bytes) {
  uint8_t sum = 0;
  for (const char c : bytes) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
  return sum;
}

std::string RsFrameHeader(std::string_view body) {
  std::string header(3, '\0');
  header[0] = static_cast<char>(kRsStartByte);
  header[1] = static_cast<char>(body.size());
  header[2] = static_cast<char>(RsChecksum(body));
  return header;
}

void TRsReceiver::Reset() {
  state_ = 0;
  body_.clear();
}

uint8_t TRsReceiver::Feed(std::string_view chunk) {
  size_t i = 0;
  while (i < chunk.size()) {
    const auto b = static_cast<uint8_t>(chunk[i]);
    switch (state_) {
      case 0:
        if (b == kRsStartByte) state_ = 1;
        ++i;
        break;
      case 1:
        length_ = b;
        state_ = 2;
        ++i;
        break;
      case 2:
        checksum_ = b;
        body_.clear();
        // An empty frame ends with its checksum byte and is dropped.
        state_ = length_ == 0 ? 0 : 3;
        ++i;
        break;
      default: {
        const size_t take = std::min<size_t>(chunk.size() - i, length_ - body_.size());
        body_.append(chunk.substr(i, take));
        i += take;
        if (body_.size() < length_) break;
        state_ = 0;
        if (RsChecksum(body_) == checksum_) {
          if (OnFrame) OnFrame(body_);
        } else if (OnChecksumError) {
          OnChecksumError();
        }
        break;
      }
    }
  }
  // In the body state it asks for exactly the bytes still missing: length 10 with 4 received gives
  // 6. Otherwise it asks for 1, one hunt or header byte at a time.
  return state_ == 3 ? static_cast<uint8_t>(length_ - body_.size()) : 1;
}
