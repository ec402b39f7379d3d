/*
 * Declares a record layout and a pattern class for each request shape of the drive protocol. Each
 * class derives from TTalkPatternOf with itself and its record, so the template finds the class's
 * static Request, Response and kClassName. Put fills the record's request fields; Response fills
 * its answer fields, and Get reads them back. Several commands can share one class through
 * separate instances, and several classes can share one record.
 */
#pragma once
// The pattern classes of the drive protocol, one per kind of request and
// answer layout. Their transaction ids come from their registration order
// (TTalkClient::RegisterStandardPatterns). "A" is an address of the drive's
// AddressSize bytes, "W" a data word of its WordSize bytes, little-endian.
#include <cstdint>
#include <string>
#include <string_view>

#include "talk/TalkPattern.h"

// 0x01: C, text (0 to 16 bytes) → the drive description.
struct TLoginRecord {
  // CheckHeader reads a header's worth of bytes at the cursor, so every record in this file must
  // begin with Header.
  TTalkRecordHeader Header;
  // The login text is cut to 16 bytes by Put.
  TRecordBytes<16> Text;
  // The decoded drive description, which stays zeroed until a successful answer.
  TDriveDescription Description;
};
class TLoginPattern : public TTalkPatternOf<TLoginPattern, TLoginRecord> {
 public:
  static constexpr const char* kClassName = "TLoginPattern";
  using TTalkPatternOf::TTalkPatternOf;
  // Throws when the pattern class is not registered, because NewHeader needs a nonzero id.
  void Put(TTalkActor& actor, std::string_view text, uint32_t userValue = 0) const;
  TDriveDescription Get(TTalkActor& actor) const;
  static void Request(const TLoginRecord& r, const TDriveDescription& d, std::string& request);
  static void Response(TLoginRecord& r, const TDriveDescription& d, std::string_view fields);
};

// 0x10: C, A → W.
struct TWordRecord {
  TTalkRecordHeader Header;
  // The word's address, sent as AddressSize bytes.
  uint32_t Address;
  // The value read in the answer, or for TSetWordPattern the value sent.
  uint32_t Value;
};
// Sharing a record with TSetWordPattern does not share the id: each class instantiates the
// template separately, so each has its own id.
class TGetWordPattern : public TTalkPatternOf<TGetWordPattern, TWordRecord> {
 public:
  static constexpr const char* kClassName = "TGetWordPattern";
  using TTalkPatternOf::TTalkPatternOf;
  void Put(TTalkActor& actor, uint32_t address, uint32_t userValue = 0) const;
  TWordRecord Get(TTalkActor& actor) const { return GetRecord(actor); }
  // Reads only the value. Like Get, it throws for another pattern's record.
  uint32_t GetValue(TTalkActor& actor) const { return GetRecord(actor).Value; }
  static void Request(const TWordRecord& r, const TDriveDescription& d, std::string& request);
  static void Response(TWordRecord& r, const TDriveDescription& d, std::string_view fields);
};

// 0x11, 0x12: C, A, W.
class TSetWordPattern : public TTalkPatternOf<TSetWordPattern, TWordRecord> {
 public:
  static constexpr const char* kClassName = "TSetWordPattern";
  using TTalkPatternOf::TTalkPatternOf;
  void Put(TTalkActor& actor, uint32_t address, uint32_t value, uint32_t userValue = 0) const;
  static void Request(const TWordRecord& r, const TDriveDescription& d, std::string& request);
  // The answer carries only the status, which the template stores in Header.Result.
  static void Response(TWordRecord&, const TDriveDescription&, std::string_view) {}
};

struct TBlockRecord {
  TTalkRecordHeader Header;
  uint32_t Address;
  // For reads, Count is the requested number until the answer fills the bytes. For writes, Data
  // holds the data sent.
  TRecordBytes<255> Data;
};

// 0x30: C, A, count → count bytes.
class TGetBlockPattern : public TTalkPatternOf<TGetBlockPattern, TBlockRecord> {
 public:
  static constexpr const char* kClassName = "TGetBlockPattern";
  using TTalkPatternOf::TTalkPatternOf;
  void Put(TTalkActor& actor, uint32_t address, uint32_t count, uint32_t userValue = 0) const;
  // Returns Count bytes, zero-padded where the answer was short.
  std::string Get(TTalkActor& actor) const { return std::string(GetRecord(actor).Data.View()); }
  // The largest count, in whole words, whose answer fits a message.
  uint32_t GetMaxSize() const;
  static void Request(const TBlockRecord& r, const TDriveDescription& d, std::string& request);
  static void Response(TBlockRecord& r, const TDriveDescription& d, std::string_view fields);
};

// 0x31, 0x32: C, A, data.
class TSetBlockPattern : public TTalkPatternOf<TSetBlockPattern, TBlockRecord> {
 public:
  static constexpr const char* kClassName = "TSetBlockPattern";
  using TTalkPatternOf::TTalkPatternOf;
  void Put(TTalkActor& actor, uint32_t address, std::string_view data, uint32_t userValue = 0) const;
  // The largest data length, in whole words, whose request fits a message. It throws when the
  // service is not online.
  uint32_t GetMaxSize() const;
  static void Request(const TBlockRecord& r, const TDriveDescription& d, std::string& request);
  static void Response(TBlockRecord&, const TDriveDescription&, std::string_view) {}
};

// 0x02, 0x21, 0x22: C alone.
struct TSimpleRecord {
  // A bare header: the request is the command byte alone.
  TTalkRecordHeader Header;
};
class TSimplePattern : public TTalkPatternOf<TSimplePattern, TSimpleRecord> {
 public:
  static constexpr const char* kClassName = "TSimplePattern";
  using TTalkPatternOf::TTalkPatternOf;
  void Put(TTalkActor& actor, uint32_t userValue = 0) const { PutRecord(actor, NewRecord(userValue)); }
  static void Request(const TSimpleRecord&, const TDriveDescription&, std::string&) {}
  static void Response(TSimpleRecord&, const TDriveDescription&, std::string_view) {}
};

// 0x20, 0x23: C, A.
struct TAddressRecord {
  TTalkRecordHeader Header;
  // Sent as AddressSize bytes.
  uint32_t Address;
};
class TAddrActionPattern : public TTalkPatternOf<TAddrActionPattern, TAddressRecord> {
 public:
  static constexpr const char* kClassName = "TAddrActionPattern";
  using TTalkPatternOf::TTalkPatternOf;
  void Put(TTalkActor& actor, uint32_t address, uint32_t userValue = 0) const;
  static void Request(const TAddressRecord& r, const TDriveDescription& d, std::string& request);
  static void Response(TAddressRecord&, const TDriveDescription&, std::string_view) {}
};

// 0x34: C, A, 0x00, count → count bytes.
class TGetStringPattern : public TTalkPatternOf<TGetStringPattern, TBlockRecord> {
 public:
  static constexpr const char* kClassName = "TGetStringPattern";
  using TTalkPatternOf::TTalkPatternOf;
  void Put(TTalkActor& actor, uint32_t address, uint32_t count, uint32_t userValue = 0) const;
  // Returns exactly the requested count, including any zero terminator and padding the drive's
  // bytes contain.
  std::string Get(TTalkActor& actor) const { return std::string(GetRecord(actor).Data.View()); }
  static void Request(const TBlockRecord& r, const TDriveDescription& d, std::string& request);
  static void Response(TBlockRecord& r, const TDriveDescription& d, std::string_view fields);
};

// 0x35: C, A, text, 0x00; the text is cut so that the request fits.
class TSetStringPattern : public TTalkPatternOf<TSetStringPattern, TBlockRecord> {
 public:
  static constexpr const char* kClassName = "TSetStringPattern";
  using TTalkPatternOf::TTalkPatternOf;
  // The text is cut to length, then to 255 by the record, then to the room left in the request.
  void Put(TTalkActor& actor, uint32_t address, std::string_view text, uint32_t length, uint32_t userValue = 0) const;
  static void Request(const TBlockRecord& r, const TDriveDescription& d, std::string& request);
  static void Response(TBlockRecord&, const TDriveDescription&, std::string_view) {}
};

// Any command: C, request bytes → every byte after the status.
struct TCustomRecord {
  TTalkRecordHeader Header;
  // Sent unchanged after the command byte.
  TRecordBytes<255> RequestBytes;
  // Filled with every byte after the status, at most 255.
  TRecordBytes<255> ResponseBytes;
};
class TCustomPattern : public TTalkPatternOf<TCustomPattern, TCustomRecord> {
 public:
  static constexpr const char* kClassName = "TCustomPattern";
  using TTalkPatternOf::TTalkPatternOf;
  void Put(TTalkActor& actor, std::string_view requestBytes, uint32_t userValue = 0) const;
  std::string Get(TTalkActor& actor) const { return std::string(GetRecord(actor).ResponseBytes.View()); }
  static void Request(const TCustomRecord& r, const TDriveDescription& d, std::string& request);
  static void Response(TCustomRecord& r, const TDriveDescription& d, std::string_view fields);
};

// 0x25: C, A, type → A, type, size (16-bit).
struct TFindInfoRecord {
  TTalkRecordHeader Header;
  // The start address on Put, and the found address after the answer.
  uint32_t Address;
  uint8_t InfoType;
  // Set only by the answer.
  uint16_t InfoSize;
};
class TFindInfoPattern : public TTalkPatternOf<TFindInfoPattern, TFindInfoRecord> {
 public:
  static constexpr const char* kClassName = "TFindInfoPattern";
  using TTalkPatternOf::TTalkPatternOf;
  void Put(TTalkActor& actor, uint32_t startAddress, uint8_t infoType, uint32_t userValue = 0) const;
  TFindInfoRecord Get(TTalkActor& actor) const { return GetRecord(actor); }
  static void Request(const TFindInfoRecord& r, const TDriveDescription& d, std::string& request);
  static void Response(TFindInfoRecord& r, const TDriveDescription& d, std::string_view fields);
};

// 0x03: C, code → W.
struct TStatusRecord {
  TTalkRecordHeader Header;
  // Selects which status the drive returns.
  uint8_t Code;
  // The status word of WordSize bytes from the answer.
  uint32_t Value;
};
class TGetStatusPattern : public TTalkPatternOf<TGetStatusPattern, TStatusRecord> {
 public:
  static constexpr const char* kClassName = "TGetStatusPattern";
  using TTalkPatternOf::TTalkPatternOf;
  void Put(TTalkActor& actor, uint8_t code, uint32_t userValue = 0) const;
  uint32_t Get(TTalkActor& actor) const { return GetRecord(actor).Value; }
  static void Request(const TStatusRecord& r, const TDriveDescription& d, std::string& request);
  static void Response(TStatusRecord& r, const TDriveDescription& d, std::string_view fields);
};

// 0x13: C, A, mask (W), value (W).
struct TSetBitRecord {
  TTalkRecordHeader Header;
  // Value sits before Mask here, but Put takes the mask first and the request sends the mask
  // first.
  uint32_t Address;
  uint32_t Value;
  uint32_t Mask;
};
class TSetBitPattern : public TTalkPatternOf<TSetBitPattern, TSetBitRecord> {
 public:
  static constexpr const char* kClassName = "TSetBitPattern";
  using TTalkPatternOf::TTalkPatternOf;
  void Put(TTalkActor& actor, uint32_t address, uint32_t mask, uint32_t value, uint32_t userValue = 0) const;
  static void Request(const TSetBitRecord& r, const TDriveDescription& d, std::string& request);
  static void Response(TSetBitRecord&, const TDriveDescription&, std::string_view) {}
};

// 0x89 with a sub-code fixed per instance: C, sub-code, instance.
struct TInstanceRecord {
  TTalkRecordHeader Header;
  // Copied from the instance's fixed sub-code at Put.
  uint8_t SubCode;
  uint8_t Instance;
};
class TInstancePattern : public TTalkPatternOf<TInstancePattern, TInstanceRecord> {
 public:
  static constexpr const char* kClassName = "TInstancePattern";
  TInstancePattern(TTalkConnection& service, uint8_t command, uint8_t subCode)
      : TTalkPatternOf(service, command), subCode_(subCode) {}
  // The sub-code this instance sends.
  uint8_t SubCode() const { return subCode_; }
  void Put(TTalkActor& actor, uint8_t instance, uint32_t userValue = 0) const;
  static void Request(const TInstanceRecord& r, const TDriveDescription& d, std::string& request);
  static void Response(TInstanceRecord&, const TDriveDescription&, std::string_view) {}

 private:
  // Fixed at construction, so each instance sends one sub-command.
  uint8_t subCode_;
};

// 0x33: C, first address, second address, length (16-bit).
struct TCopyBlockRecord {
  TTalkRecordHeader Header;
  uint32_t FirstAddress;
  uint32_t SecondAddress;
  // Sent as two bytes.
  uint16_t Length;
};
class TCopyBlockPattern : public TTalkPatternOf<TCopyBlockPattern, TCopyBlockRecord> {
 public:
  static constexpr const char* kClassName = "TCopyBlockPattern";
  using TTalkPatternOf::TTalkPatternOf;
  void Put(TTalkActor& actor, uint32_t firstAddress, uint32_t secondAddress, uint16_t length,
           uint32_t userValue = 0) const;
  static void Request(const TCopyBlockRecord& r, const TDriveDescription& d, std::string& request);
  static void Response(TCopyBlockRecord&, const TDriveDescription&, std::string_view) {}
};
