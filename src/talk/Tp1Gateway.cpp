/*
 * Turns talk requests into TP1 transactions and drives them byte by byte under one lock. Request
 * stores the request, starts response_ with the command byte and calls Translate, which either
 * answers at once or sends a header. Feed passes each received byte to FeedByte, whose linkState_
 * moves through the header acknowledgement (1), the data bytes and their sum (2 to 4), the chunk
 * acknowledgement and sum of block writes (5 and 6) and the final acknowledgement (7). Finish,
 * ReadNextWord, SendNextChunk and FinishBlockWrite carry multi-step commands forward; finished
 * commands end in PostResponse or Fail, which clear busy_.
 */
#include "talk/Tp1Gateway.h"

#include <exception>

#include "runtime/Exception.h"

namespace {

uint8_t Sum(std::string_view bytes) {
  uint8_t sum = 0;
  // The sum wraps modulo 256: bytes 0xF0 and 0x20 give 0x10.
  for (const char c : bytes) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
  return sum;
}

// The index is one-based: At(r, 2) is r[1], the first byte after the command.
uint8_t At(std::string_view s, size_t oneBased) { return static_cast<uint8_t>(s[oneBased - 1]); }

}  // namespace

const std::string& TTp1Gateway::Identification() {
  static const std::string id = [] {
    // The explicit length of 7 is needed because the literal contains a zero byte.
    std::string s("\x01\x00\x20\x03\x02\x02\xFF", 7);
    s.append(11, '\0');
    s.append("TALK 1.0 GateWay");
    return s;
  }();
  return id;
}

bool TTp1Gateway::Busy() const {
  std::lock_guard lock(lock_);
  return busy_;
}

uint8_t TTp1Gateway::LinkState() const {
  std::lock_guard lock(lock_);
  return linkState_;
}

void TTp1Gateway::Reset() {
  std::lock_guard lock(lock_);
  busy_ = false;
  linkState_ = 0;
}

void TTp1Gateway::Request(std::string_view request) {
  std::lock_guard lock(lock_);
  // An empty request gets no response, since the response is built on the command byte.
  if (request.empty()) return;
  try {
    if (busy_) {
      // The previous request never finished: bring the drive's receiver back
      // to idle before the new header.
      busy_ = false;
      linkState_ = 0;
      if (SendLine) SendLine(std::string(256, '\x55'));
      if (Warning) Warning("Tp1Driver: protocol state error");
    }
    request_ = std::string(request);
    // Command() reads response_[0], and PostPending relies on response_ holding only this byte.
    response_ = std::string(1, request[0]);
    busy_ = true;
    Translate();
  } catch (const std::exception&) {
    // A refused write or a malformed request fails this request, and the
    // line is idle for the next one.
    linkState_ = 0;
    response_ = std::string(1, request[0]);
    Fail();
  }
}

void TTp1Gateway::Translate() {
  const std::string_view r = request_;
  const auto needs = [&](size_t n) {
    if (r.size() < n) throw Exception("TTp1Gateway: request too short");
  };
  // The address is three bytes, low first: 0x34, 0x12, 0x05 gives 0x051234. The value is two
  // bytes, low first: 0x10, 0x27 gives 0x2710.
  const auto address = [&] { return At(r, 2) | (At(r, 3) << 8) | (static_cast<uint32_t>(At(r, 4)) << 16); };
  const auto value = [&] { return static_cast<uint16_t>(At(r, 5) | (At(r, 6) << 8)); };
  switch (Command()) {
    case 0x01:
      response_ = Identification();
      PostResponse();
      break;
    case 0x10:
      needs(4);
      SendHeader(0x00, address(), 0);
      break;
    case 0x11:
      needs(6);
      SendHeader(0x04, address(), value());
      break;
    case 0x12:
      needs(6);
      // The pending answer goes out before the header, while response_ still holds only the
      // command.
      PostPending();
      SendHeader(0x06, address(), value());
      break;
    case 0x20:
      needs(4);
      PostPending();
      SendHeader(0x0C, address(), 0);
      break;
    case 0x21:
      SendHeader(0x09, 0, 0);
      break;
    case 0x22:
      SendHeader(0xFF, 0, 0);
      break;
    case 0x23:
      needs(4);
      PostPending();
      SendHeader(0x08, address(), 0);
      break;
    case 0x30:
      needs(5);
      // More than 252 bytes (rounded up to words) would not fit a response.
      if (At(r, 5) > 252) throw Exception("TTp1Gateway: block too long");
      blockCount_ = At(r, 5);
      block_.clear();
      address_ = address();
      PostPending();
      ReadNextWord();
      break;
    case 0x31:
    case 0x32:
      needs(4);
      // Everything after the three address bytes is block data; a four-byte request gives an empty
      // block, and SendNextChunk then goes straight to the final 0x99.
      block_ = std::string(r.substr(4));
      PostPending();
      SendHeader(Command() == 0x31 ? 0x14 : 0x16, address(), 0);
      break;
    default:
      break;  // not a command the gateway knows: the request stays unanswered
  }
}

void TTp1Gateway::SendHeader(uint8_t code, uint32_t address, uint16_t value) {
  // Only an idle link may start a header; the exception raised here becomes a failed response in
  // Request or Feed.
  if (linkState_ != 0) throw Exception("Tp1Trans: not in idle state");
  std::string header(7, '\0');
  header[0] = ':';
  header[1] = static_cast<char>(code);
  // The header sends the address high byte first: 0x051234 goes out as 0x05, 0x12, 0x34.
  header[2] = static_cast<char>(address >> 16);
  header[3] = static_cast<char>(address >> 8);
  header[4] = static_cast<char>(address);
  header[5] = static_cast<char>(value >> 8);
  header[6] = static_cast<char>(value);
  // The sum covers the code, address and value bytes but not the leading ':'.
  headerSum_ = Sum(std::string_view(header).substr(1));
  linkState_ = 1;
  if (SendLine) SendLine(header);
}

void TTp1Gateway::Feed(std::string_view bytes) {
  std::lock_guard lock(lock_);
  for (const char c : bytes) {
    try {
      FeedByte(static_cast<uint8_t>(c));
    } catch (const std::exception&) {
      linkState_ = 0;
      if (busy_) Fail();
    }
  }
}

void TTp1Gateway::FeedByte(uint8_t b) {
  switch (linkState_) {
    case 0:
      return;
    case 1:
      if (b == headerSum_) {
        linkState_ = 2;
        if (SendLine) SendLine("!");
      } else {
        linkState_ = 0;  // idle again, or the next header would be refused
        if (SendLine) SendLine("U");
        Fail();
      }
      return;
    case 2:
      // Data arrives high byte first, and dataSum_ adds up both bytes.
      dataHi_ = b;
      dataSum_ = b;
      linkState_ = 3;
      return;
    case 3:
      dataLo_ = b;
      dataSum_ = static_cast<uint8_t>(dataSum_ + b);
      linkState_ = 4;
      return;
    case 4:
      // The link is set idle before Finish, because Finish may send the next header, which
      // SendHeader allows only from state 0.
      linkState_ = 0;
      if (b == dataSum_)
        Finish();
      else
        Fail();
      return;
    case 5:
      if (b == 0) {
        linkState_ = 6;
      } else {
        linkState_ = 0;
        Fail();
      }
      return;
    case 6:
      if (b == chunkSum_) {
        SendNextChunk();
      } else {
        linkState_ = 0;
        Fail();
      }
      return;
    case 7:
      linkState_ = 0;
      if (b == 0)
        FinishBlockWrite();
      else
        Fail();
      return;
    default:
      linkState_ = 0;
      return;
  }
}

void TTp1Gateway::Finish() {
  switch (Command()) {
    case 0x10:
      // The response is the command, 0, then the word low byte first.
      response_ += '\0';
      response_ += static_cast<char>(dataLo_);
      response_ += static_cast<char>(dataHi_);
      PostResponse();
      break;
    case 0x11:
    case 0x12:
    case 0x20:
    case 0x21:
    case 0x22:
    case 0x23:
      response_ += '\0';
      PostResponse();
      break;
    case 0x30:
      block_ += static_cast<char>(dataLo_);
      block_ += static_cast<char>(dataHi_);
      ReadNextWord();
      break;
    case 0x31:
    case 0x32:
      // A drive answering 0x00 then 0x40 allows 64 bytes per chunk.
      chunkMax_ = static_cast<uint16_t>(dataHi_ * 256 + dataLo_);
      // A drive that takes no bytes per chunk would keep the gateway sending
      // empty chunks for ever.
      if (chunkMax_ == 0) {
        Fail();
        return;
      }
      // blockPos_ is one-based, matching the test and the substr offset in SendNextChunk.
      blockPos_ = 1;
      SendNextChunk();
      break;
    default:
      Fail();
      break;
  }
}

void TTp1Gateway::ReadNextWord() {
  // Words are read until block_ reaches blockCount_, so a count of 5 reads three words and returns
  // six bytes.
  if (block_.size() < blockCount_) {
    SendHeader(0x00, address_, 0);
    // The address moves on by one word and wraps at 24 bits.
    address_ = (address_ + 2) & 0xFFFFFF;
    return;
  }
  response_ += '\0';
  response_ += block_;
  PostResponse();
}

void TTp1Gateway::SendNextChunk() {
  if (blockPos_ <= block_.size()) {
    // k is the smaller of the bytes left and chunkMax_: a 100-byte block with chunkMax_ 64 goes
    // out as 64 and 36 bytes, then 0x99.
    const size_t k = std::min<size_t>(block_.size() - blockPos_ + 1, chunkMax_);
    const std::string_view chunk = std::string_view(block_).substr(blockPos_ - 1, k);
    chunkSum_ = Sum(chunk);
    blockPos_ += k;
    linkState_ = 5;
    std::string bytes("!");
    bytes += static_cast<char>(k);
    bytes += chunk;
    if (SendLine) SendLine(bytes);
  } else {
    linkState_ = 7;
    if (SendLine) SendLine("\x99");
  }
}

void TTp1Gateway::FinishBlockWrite() {
  switch (Command()) {
    case 0x31:
    case 0x32:
      response_ += '\0';
      break;
    case 0x30:
      response_ += '\0';
      response_ += block_;
      break;
    default:
      response_ += '\xFF';
      break;
  }
  PostResponse();
}

void TTp1Gateway::Fail() {
  // The response is rebuilt from the command byte, dropping anything already gathered.
  response_ = std::string(1, static_cast<char>(Command()));
  response_ += '\xFF';
  PostResponse();
}

void TTp1Gateway::PostResponse() {
  busy_ = false;
  if (Post) Post(response_);
}

void TTp1Gateway::PostPending() {
  // The pending answer is posted only while a request is in progress and response_ holds just the
  // command.
  if (!busy_ || response_.size() != 1) return;
  if (Post) Post(response_ + '\x01');
}
