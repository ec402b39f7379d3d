#pragma once
// The events a trigger waits for, by code (a bit set the recorder ORs):
// edges and comparisons for numbers, edges and levels for a Bool16 bit.
#include <cstdint>
#include <string>
#include <vector>

struct TTrigEvent {
  uint8_t Code;
  const char* Text;
};

// What the settings dialog offers for a variable of this type code: the
// numeric list for SInt16, UInt16 and SInt32, the Bool16 list for Bool16,
// nothing otherwise.
const std::vector<TTrigEvent>& TrigEventsFor(uint8_t varType);
// The event's text in that list, "" when it is not there.
std::string TrigEventText(uint8_t code, uint8_t varType);
