/*
 * Implements each pattern class's Put, which fills a record from the arguments and appends it to
 * the actor, and its static Request and Response, which the shared template calls. Request lays
 * out the fields after the command byte, and Response reads the fields after the status. Addresses
 * and words take the widths of the drive description of the record's service. Put throws on
 * out-of-range counts and on requests longer than a talk message, and Response runs only when the
 * answer's status is zero.
 */
#include "talk/TalkPatterns.h"

namespace {

// Writes AddressSize bytes, low byte first. For example, 0x1234 with AddressSize 2 appends 0x34
// and then 0x12.
void AppendAddress(std::string& request, const TDriveDescription& d, uint32_t address) {
  AppendLittleEndian(request, address, d.AddressSize);
}
void AppendWord(std::string& request, const TDriveDescription& d, uint32_t word) {
  AppendLittleEndian(request, word, d.WordSize);
}
// Advances position past the field, so successive calls walk the answer's fields in order.
uint32_t ReadField(std::string_view fields, size_t& position, size_t width) {
  const auto value = static_cast<uint32_t>(ReadLittleEndian(fields, position, width));
  position += width;
  return value;
}
// `count` bytes from the answer; those it lacks are zero.
void ReadBytes(TRecordBytes<255>& target, std::string_view fields, uint32_t count) {
  // Takes at most count bytes and pads a short answer with zeros. For example, count 4 with a
  // 2-byte answer "ab" gives "ab\0\0", so Get returns exactly the count asked for.
  const std::string bytes = std::string(fields.substr(0, count)) + std::string(count - std::min<size_t>(count, fields.size()), '\0');
  target.Assign(bytes);
}

}  // namespace

// Login.
void TLoginPattern::Put(TTalkActor& actor, std::string_view text, uint32_t userValue) const {
  TLoginRecord r = NewRecord(userValue);
  // The login text is at most 16 bytes, the size of the record's text field.
  r.Text.Assign(text.substr(0, 16));
  PutRecord(actor, r);
}
// GetRecord throws when the record under the cursor was not put by this pattern instance.
TDriveDescription TLoginPattern::Get(TTalkActor& actor) const { return GetRecord(actor).Description; }
void TLoginPattern::Request(const TLoginRecord& r, const TDriveDescription&, std::string& request) {
  request += r.Text.View();
}
void TLoginPattern::Response(TLoginRecord& r, const TDriveDescription&, std::string_view fields) {
  // The two zero bytes stand where the command byte and status were, so the decoder sees the
  // fields at the offsets they have in a whole answer.
  r.Description = DecodeLoginAnswer(std::string(2, '\0') + std::string(fields));
}

// Words.
void TGetWordPattern::Put(TTalkActor& actor, uint32_t address, uint32_t userValue) const {
  TWordRecord r = NewRecord(userValue);
  r.Address = address;
  PutRecord(actor, r);
}
void TGetWordPattern::Request(const TWordRecord& r, const TDriveDescription& d, std::string& request) {
  AppendAddress(request, d, r.Address);
}
void TGetWordPattern::Response(TWordRecord& r, const TDriveDescription& d, std::string_view fields) {
  size_t at = 0;
  // The answer holds one word of WordSize bytes.
  r.Value = ReadField(fields, at, d.WordSize);
}

void TSetWordPattern::Put(TTalkActor& actor, uint32_t address, uint32_t value, uint32_t userValue) const {
  TWordRecord r = NewRecord(userValue);
  r.Address = address;
  r.Value = value;
  PutRecord(actor, r);
}
void TSetWordPattern::Request(const TWordRecord& r, const TDriveDescription& d, std::string& request) {
  AppendAddress(request, d, r.Address);
  AppendWord(request, d, r.Value);
}

// Blocks.
void TGetBlockPattern::Put(TTalkActor& actor, uint32_t address, uint32_t count, uint32_t userValue) const {
  // The count travels in one byte and the record holds 255 bytes, hence 1 to 255.
  if (count < 1 || count > 255) Fail("Put", "count out of range");
  TBlockRecord r = NewRecord(userValue);
  r.Address = address;
  // Only the count is set here. Request sends it, and Response reads that many bytes back into
  // Data.
  r.Data.Count = count;
  PutRecord(actor, r);
}
uint32_t TGetBlockPattern::GetMaxSize() const {
  if (!Service().Online()) Fail("GetMaxSize", "service is not online");
  const TDriveDescription& d = Description();
  // Subtracts the answer's command and status bytes, then rounds down to whole words. For example,
  // MaxMessage 64 and WordSize 4 give 62 / 4 * 4 = 60.
  return (d.MaxMessage - 2u) / d.WordSize * d.WordSize;
}
void TGetBlockPattern::Request(const TBlockRecord& r, const TDriveDescription& d, std::string& request) {
  AppendAddress(request, d, r.Address);
  AppendLittleEndian(request, r.Data.Count, 1);
}
void TGetBlockPattern::Response(TBlockRecord& r, const TDriveDescription&, std::string_view fields) {
  ReadBytes(r.Data, fields, r.Data.Count);
}

void TSetBlockPattern::Put(TTalkActor& actor, uint32_t address, std::string_view data, uint32_t userValue) const {
  // Refuses instead of letting Assign cut the data. PutRecord then also counts the command byte
  // and the address against the 255-byte limit.
  if (data.size() > 255) Fail("Put", "request too long");
  TBlockRecord r = NewRecord(userValue);
  r.Address = address;
  r.Data.Assign(data);
  PutRecord(actor, r);
}
uint32_t TSetBlockPattern::GetMaxSize() const {
  if (!Service().Online()) Fail("GetMaxSize", "service is not online");
  const TDriveDescription& d = Description();
  // Subtracts the command byte and the address, then rounds down to whole words. For example,
  // MaxMessage 64, AddressSize 4 and WordSize 2 give 59 / 2 * 2 = 58.
  return (d.MaxMessage - d.AddressSize - 1u) / d.WordSize * d.WordSize;
}
void TSetBlockPattern::Request(const TBlockRecord& r, const TDriveDescription& d, std::string& request) {
  AppendAddress(request, d, r.Address);
  // The data follows the address directly, with no count byte.
  request += r.Data.View();
}

// Address actions.
void TAddrActionPattern::Put(TTalkActor& actor, uint32_t address, uint32_t userValue) const {
  TAddressRecord r = NewRecord(userValue);
  r.Address = address;
  PutRecord(actor, r);
}
void TAddrActionPattern::Request(const TAddressRecord& r, const TDriveDescription& d, std::string& request) {
  AppendAddress(request, d, r.Address);
}

// Texts.
void TGetStringPattern::Put(TTalkActor& actor, uint32_t address, uint32_t count, uint32_t userValue) const {
  if (count < 1 || count > 255) Fail("Put", "count out of range");
  TBlockRecord r = NewRecord(userValue);
  r.Address = address;
  r.Data.Count = count;
  PutRecord(actor, r);
}
void TGetStringPattern::Request(const TBlockRecord& r, const TDriveDescription& d, std::string& request) {
  AppendAddress(request, d, r.Address);
  // The 0x34 layout puts a zero byte between the address and the count.
  request.push_back('\0');
  AppendLittleEndian(request, r.Data.Count, 1);
}
void TGetStringPattern::Response(TBlockRecord& r, const TDriveDescription&, std::string_view fields) {
  ReadBytes(r.Data, fields, r.Data.Count);
}

void TSetStringPattern::Put(TTalkActor& actor, uint32_t address, std::string_view text, uint32_t length,
                            uint32_t userValue) const {
  TBlockRecord r = NewRecord(userValue);
  r.Address = address;
  // The text is cut to length and then to 255 by Assign, with no error. Length 0 sends only the
  // address and the terminator.
  r.Data.Assign(text.substr(0, length));
  PutRecord(actor, r);
}
void TSetStringPattern::Request(const TBlockRecord& r, const TDriveDescription& d, std::string& request) {
  AppendAddress(request, d, r.Address);
  // Room keeps the request within kMaxRequest, counting the terminator. For example, a command
  // byte and a 4-byte address make 5 bytes, so room is 249 and the whole request is at most 255
  // bytes.
  const size_t room = request.size() < TTalkPattern::kMaxRequest ? TTalkPattern::kMaxRequest - 1 - request.size() : 0;
  request += r.Data.View().substr(0, room);
  request.push_back('\0');
}

// Any command.
void TCustomPattern::Put(TTalkActor& actor, std::string_view requestBytes, uint32_t userValue) const {
  // PutRecord also counts the command byte, so 255 request bytes still fail there and 254 is the
  // most that goes through.
  if (requestBytes.size() > 255) Fail("Put", "request too long");
  TCustomRecord r = NewRecord(userValue);
  r.RequestBytes.Assign(requestBytes);
  PutRecord(actor, r);
}
void TCustomPattern::Request(const TCustomRecord& r, const TDriveDescription&, std::string& request) {
  request += r.RequestBytes.View();
}
void TCustomPattern::Response(TCustomRecord& r, const TDriveDescription&, std::string_view fields) {
  // Every byte after the status, capped at 255.
  r.ResponseBytes.Assign(fields);
}

// Information blocks.
void TFindInfoPattern::Put(TTalkActor& actor, uint32_t startAddress, uint8_t infoType, uint32_t userValue) const {
  TFindInfoRecord r = NewRecord(userValue);
  r.Address = startAddress;
  r.InfoType = infoType;
  PutRecord(actor, r);
}
void TFindInfoPattern::Request(const TFindInfoRecord& r, const TDriveDescription& d, std::string& request) {
  AppendAddress(request, d, r.Address);
  // The info type goes as one byte.
  AppendLittleEndian(request, r.InfoType, 1);
}
void TFindInfoPattern::Response(TFindInfoRecord& r, const TDriveDescription& d, std::string_view fields) {
  size_t at = 0;
  // The answer gives the found address, which replaces the start address in the record, followed
  // by the type and a two-byte size.
  r.Address = ReadField(fields, at, d.AddressSize);
  r.InfoType = static_cast<uint8_t>(ReadField(fields, at, 1));
  r.InfoSize = static_cast<uint16_t>(ReadField(fields, at, 2));
}

// Status.
void TGetStatusPattern::Put(TTalkActor& actor, uint8_t code, uint32_t userValue) const {
  TStatusRecord r = NewRecord(userValue);
  r.Code = code;
  PutRecord(actor, r);
}
void TGetStatusPattern::Request(const TStatusRecord& r, const TDriveDescription&, std::string& request) {
  // The status code goes as one byte, with no address.
  AppendLittleEndian(request, r.Code, 1);
}
void TGetStatusPattern::Response(TStatusRecord& r, const TDriveDescription& d, std::string_view fields) {
  size_t at = 0;
  r.Value = ReadField(fields, at, d.WordSize);
}

// Bits of a word.
void TSetBitPattern::Put(TTalkActor& actor, uint32_t address, uint32_t mask, uint32_t value,
                         uint32_t userValue) const {
  TSetBitRecord r = NewRecord(userValue);
  r.Address = address;
  r.Mask = mask;
  r.Value = value;
  PutRecord(actor, r);
}
void TSetBitPattern::Request(const TSetBitRecord& r, const TDriveDescription& d, std::string& request) {
  AppendAddress(request, d, r.Address);
  // The mask goes before the value on the wire.
  AppendWord(request, d, r.Mask);
  AppendWord(request, d, r.Value);
}

// Instance commands.
void TInstancePattern::Put(TTalkActor& actor, uint8_t instance, uint32_t userValue) const {
  TInstanceRecord r = NewRecord(userValue);
  // The sub-code comes from the instance, so each 0x89 sub-command is a separate instance of this
  // one class.
  r.SubCode = subCode_;
  r.Instance = instance;
  PutRecord(actor, r);
}
void TInstancePattern::Request(const TInstanceRecord& r, const TDriveDescription&, std::string& request) {
  AppendLittleEndian(request, r.SubCode, 1);
  AppendLittleEndian(request, r.Instance, 1);
}

// Copy RAM to flash.
void TCopyBlockPattern::Put(TTalkActor& actor, uint32_t firstAddress, uint32_t secondAddress, uint16_t length,
                            uint32_t userValue) const {
  TCopyBlockRecord r = NewRecord(userValue);
  r.FirstAddress = firstAddress;
  r.SecondAddress = secondAddress;
  r.Length = length;
  PutRecord(actor, r);
}
void TCopyBlockPattern::Request(const TCopyBlockRecord& r, const TDriveDescription& d, std::string& request) {
  AppendAddress(request, d, r.FirstAddress);
  AppendAddress(request, d, r.SecondAddress);
  // Each address takes AddressSize bytes, and the length takes two.
  AppendLittleEndian(request, r.Length, 2);
}
