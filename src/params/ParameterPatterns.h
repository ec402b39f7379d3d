#pragma once
// The patterns a parameter's transactions go out through: parameter read
// (0x88) and write (0x89) of the parameter service, and the text read and
// write of the talk service for directories that keep a text in the drive.
#include "talk/TalkPatterns.h"

class TParameterPatterns {
 public:
  static constexpr uint8_t kRead = 0x88;
  static constexpr uint8_t kWrite = 0x89;

  TParameterPatterns(TTalkConnection& connection, const TGetStringPattern& readText,
                     const TSetStringPattern& writeText)
      : Read(connection, kRead), Write(connection, kWrite), ReadText(readText), WriteText(writeText) {}

  TCustomPattern Read;
  TCustomPattern Write;
  const TGetStringPattern& ReadText;
  const TSetStringPattern& WriteText;
};
