/*
 * Builds the header that opens every record and checks it on reading back, so a client reads only
 * records its own pattern instance put.
 */
#include "talk/TalkPattern.h"

TTalkRecordHeader TTalkPattern::NewHeader(uint32_t userValue) const {
  const uint8_t id = *Class().Id;
  // Unregistered, the record could not be told apart from another class's.
  if (id == 0) Fail("Put", "pattern class is not registered");
  TTalkRecordHeader header;
  header.PatternId = id;
  header.Command = command_;
  header.Service = &service_;
  header.Result = 0;
  header.UserValue = userValue;
  return header;
}

void TTalkPattern::CheckHeader(TTalkActor& actor) const {
  TTalkRecordHeader header;
  // A cursor at or past the last record means there is nothing to check.
  if (actor.GetIndex() >= actor.GetCount()) Fail("Get", "error in record header");
  actor.GetData(sizeof header, &header);
  if (header.PatternId != *Class().Id || header.Command != command_ || header.Service != &service_)
    Fail("Get", "error in record header");
}
