#pragma once
// A talk pattern is one kind of drive command: how a client states it as a
// record in a talk actor (Put), how the record becomes request bytes (the
// class's BuildRequest), and how the answer goes back into the record (the
// class's ParseResponse), from where the client reads it (Get).
//
// Instances belong to a talk service and carry a command byte; one class may
// serve several commands. The talk client registers the classes, and a
// class's position there is its transaction id, kept class-wide: the actor
// finds the class of a record through that id.
//
// Records are plain structures copied in and out of the actor's buffer: the
// common header below, then the pattern's fields.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "runtime/Exception.h"
#include "talk/DriveDescription.h"
#include "talk/TalkActor.h"
#include "talk/TalkConnection.h"

struct TTalkRecordHeader {
  uint8_t PatternId = 0;
  uint8_t Command = 0;
  TTalkConnection* Service = nullptr;
  uint8_t Result = 0;  // 0, the server's result code or the drive's status
  uint32_t UserValue = 0;
};

// A pattern class as the talk client keeps it.
struct TTalkPatternClass {
  const char* Name;
  uint8_t* Id;  // the class-wide transaction id
  // Appends the record's arguments after the command byte in `request`.
  void (*BuildRequest)(TTalkActor& actor, std::string& request, size_t maxLength);
  // Stores status and data of `response` in the record under the cursor.
  void (*ParseResponse)(std::string_view response, TTalkActor& actor);
};

class TTalkPattern {
 public:
  static constexpr size_t kMaxRequest = 255;

  TTalkPattern(TTalkConnection& service, uint8_t command) : service_(service), command_(command) {}
  virtual ~TTalkPattern() = default;
  TTalkPattern(const TTalkPattern&) = delete;
  TTalkPattern& operator=(const TTalkPattern&) = delete;

  virtual const TTalkPatternClass& Class() const = 0;
  const char* ClassName() const { return Class().Name; }
  TTalkConnection& Service() const { return service_; }
  uint8_t Command() const { return command_; }

 protected:
  // The drive description the request is laid out by.
  const TDriveDescription& Description() const { return service_.Description(); }
  TTalkRecordHeader NewHeader(uint32_t userValue) const;
  void CheckHeader(TTalkActor& actor) const;
  [[noreturn]] void Fail(const std::string& operation, const std::string& reason) const {
    throw Exception(std::string(ClassName()) + "." + operation + ": " + reason);
  }

 private:
  TTalkConnection& service_;
  uint8_t command_;
};

// The machinery every pattern class shares: its class-wide id, Put and Get of
// its record with the header check, and the request and response walks,
// which only ask the class for its fields (Request and Response).
template <class Derived, class Record>
class TTalkPatternOf : public TTalkPattern {
 public:
  using TTalkPattern::TTalkPattern;

  static void SetId(uint8_t id) { id_ = id; }
  static uint8_t GetId() { return id_; }
  static const TTalkPatternClass& PatternClass() {
    static const TTalkPatternClass cls{Derived::kClassName, &id_, &Build, &Parse};
    return cls;
  }
  const TTalkPatternClass& Class() const override { return PatternClass(); }

 protected:
  Record NewRecord(uint32_t userValue) const {
    Record record{};
    record.Header = NewHeader(userValue);
    return record;
  }
  // Appends the record; refuses one whose request would not fit a talk
  // message instead of letting it be cut on the way to the drive.
  void PutRecord(TTalkActor& actor, const Record& record) const {
    std::string request(1, static_cast<char>(record.Header.Command));
    Derived::Request(record, Description(), request);
    if (request.size() > kMaxRequest) Fail("Put", "request too long");
    actor.PutData(sizeof record, &record);
  }
  Record GetRecord(TTalkActor& actor) const {
    CheckHeader(actor);
    Record record;
    actor.GetData(sizeof record, &record);
    return record;
  }

 private:
  static const TDriveDescription& DescriptionOf(const Record& record) {
    if (record.Header.Service == nullptr)
      throw Exception(std::string(Derived::kClassName) + ".BuildRequest: record without service");
    return record.Header.Service->Description();
  }

  static void Build(TTalkActor& actor, std::string& request, size_t maxLength) {
    Record record;
    actor.GetData(sizeof record, &record);
    std::string whole = request;
    Derived::Request(record, DescriptionOf(record), whole);
    request = whole.substr(0, maxLength);
  }
  static void Parse(std::string_view response, TTalkActor& actor) {
    Record record;
    actor.GetData(sizeof record, &record);
    record.Header.Result = static_cast<uint8_t>(ReadLittleEndian(response, 1, 1));
    if (record.Header.Result == 0) Derived::Response(record, DescriptionOf(record), Fields(response));
    actor.SetData(sizeof record, &record);
  }

  // What follows the command byte and the status.
  static std::string_view Fields(std::string_view response) {
    return response.size() < 2 ? std::string_view() : response.substr(2);
  }

  static inline uint8_t id_ = 0;
};

// Fixed-size byte fields of records.
template <size_t N>
struct TRecordBytes {
  char Bytes[N];
  uint32_t Count;

  std::string_view View() const { return {Bytes, Count}; }
  void Assign(std::string_view data) {
    Count = static_cast<uint32_t>(data.size() < N ? data.size() : N);
    std::memcpy(Bytes, data.data(), Count);
  }
};

